#include "platform/WallClock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/TempFile.h"

namespace {

using platform::WallClockFields;

// Sets the process time zone for one test and puts the old one back.
class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        if (m_old)
            ::setenv("TZ", m_old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

  private:
    std::optional<std::string> m_old;
};

TEST(WallClock, StampsEncodeTheLocalWallClockAsIfUtc) {
    struct Case {
        const char* zone;
        long offsetSeconds;  // local time minus UTC
    };
    for (const Case c : {Case{"UTC0", 0}, Case{"XST-3", 3 * 3600}, Case{"YST5", -5 * 3600}}) {
        SCOPED_TRACE(c.zone);
        ScopedTimeZone zone(c.zone);
        const long before = static_cast<long>(std::time(nullptr));
        const long stamp = platform::LocalStampNow();
        const long after = static_cast<long>(std::time(nullptr));
        EXPECT_GE(stamp, before + c.offsetSeconds);
        EXPECT_LE(stamp, after + c.offsetSeconds);
        EXPECT_STREQ(std::getenv("TZ"), c.zone) << "the process time zone must not change";
    }
}

TEST(WallClock, FieldsConvertBothWaysAndNormalise) {
    const auto stamp = platform::StampFromFields({2007, 6, 5, 8, 9, 10});
    ASSERT_TRUE(stamp);
    EXPECT_EQ(*stamp, 1181030950);
    const WallClockFields back = platform::FieldsFromStamp(*stamp);
    EXPECT_EQ(back.year, 2007);
    EXPECT_EQ(back.month, 6);
    EXPECT_EQ(back.day, 5);
    EXPECT_EQ(back.second, 10);

    const WallClockFields march =
        platform::FieldsFromStamp(*platform::StampFromFields({2005, 2, 31}));
    EXPECT_EQ(march.month, 3);
    EXPECT_EQ(march.day, 3);

    EXPECT_EQ(platform::StampFromFields({1969, 12, 31, 23, 59, 59}), -1);
    EXPECT_EQ(platform::StampFromFields({2100, 1, 1}), std::nullopt);  // past 32 bits
}

TEST(WallClock, TickCounterMovesForward) {
    const uint32_t first = platform::TickCountMs();
    ::usleep(2000);
    EXPECT_GE(static_cast<uint32_t>(platform::TickCountMs() - first), 1u);
}

TEST(TempFile, IsCreatedEmptyAndRemovedUnlessReleased) {
    std::string kept;
    {
        auto removed = platform::TempFile::Create();
        auto released = platform::TempFile::Create("tmp");
        ASSERT_TRUE(removed && released);
        EXPECT_NE(removed->Path(), released->Path());
        EXPECT_EQ(std::filesystem::path(removed->Path()).filename().string().rfind("tmp", 0), 0u);
        EXPECT_EQ(std::filesystem::file_size(removed->Path()), 0u);
        kept = released->Release();
        const std::string gone = removed->Path();
        removed.reset();
        EXPECT_FALSE(std::filesystem::exists(gone));
    }
    EXPECT_TRUE(std::filesystem::exists(kept));
    std::filesystem::remove(kept);
}

}  // namespace
