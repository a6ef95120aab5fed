#include "store/ProfileValues.h"

#include <gtest/gtest.h>

#include "support/TestFolder.h"

namespace {

using testing_support::ReadFile;
using testing_support::TestFolder;
using testing_support::WriteFile;

TEST(ProfileValues, IntegersParseLikeTheCConversion) {
    const std::pair<const char*, int32_t> cases[] = {
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"  -42", -42},
        {"+7", 7},
        {"- 3", 0},
        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
        {"3.9", 3},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(store::ParseInt(text), expected);
    }
}

TEST(ProfileValues, LevelsParseAndFormat) {
    const std::pair<const char*, int> parse[] = {
        {"--dB", -127}, {"-15dB", -15}, {"-200dB", -127}, {"300dB", 127},
        {"0dB", 0},     {"x1y2", 12},   {"", 0},          {"-", 0},
    };
    for (const auto& [text, expected] : parse) {
        SCOPED_TRACE(text);
        EXPECT_EQ(store::ParseLevel(text), expected);
    }
    EXPECT_EQ(store::FormatLevel(-127), "--dB");
    EXPECT_EQ(store::FormatLevel(-126), "-126dB");
    EXPECT_EQ(store::FormatLevel(0), "0dB");
    EXPECT_EQ(store::FormatLevel(12), "12dB");
}

TEST(ProfileValues, TimesOfDayParseAndFormat) {
    EXPECT_EQ(store::ParseTimeOfDay("1:2:3"), 3723u);
    EXPECT_EQ(store::ParseTimeOfDay("01:00:00:59"), 3659u);  // a third ':' is skipped
    EXPECT_EQ(store::ParseTimeOfDay("1h:30m"), 5400u);
    EXPECT_EQ(store::ParseTimeOfDay(""), 0u);
    EXPECT_EQ(store::FormatTimeOfDay(90000), "25:00:00");
    EXPECT_EQ(store::FormatTimeOfDay(3723), "01:02:03");
}

TEST(ProfileValues, StampsParseAndFormat) {
    struct Case {
        const char* text;
        platform::WallClockFields expected;
    };
    const Case cases[] = {
        {"05/06/07-08:09:10", {2007, 6, 5, 8, 9, 10}},
        {"05/06/70", {1970, 6, 5}},
        {"05/06/1999", {1999, 6, 5}},
        {"31/02/05", {2005, 3, 3}},               // normalised
        {"1.2.2003-12:00", {2003, 2, 1, 12, 0}},  // "." separators
        {"1 / 2 / 03", {2003, 2, 1}},             // blanks ignored
        {"01/01/04-7", {2004, 1, 1, 7}},
        {"/03/04", {2004, 3, 1}},  // day not given
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(store::ParseStamp(c.text), platform::StampFromFields(c.expected));
    }
    EXPECT_EQ(store::ParseStamp(""), 0);
    EXPECT_EQ(store::ParseStamp("no fields here"), 0);
    EXPECT_EQ(store::ParseStamp("99/99/99999999"), std::nullopt);
    // 5 June 2069 is beyond a signed 32-bit stamp: no value, so a reader keeps its default.
    EXPECT_EQ(store::ParseStamp("05/06/69"), std::nullopt);

    EXPECT_EQ(store::FormatStamp(0), "");
    EXPECT_EQ(store::FormatStamp(1181030950), "05/06/07-08:09:10");
}

TEST(ProfileValues, ReadersUseTheirDefaultsOnlyForMissingKeys) {
    TestFolder folder;
    const std::string file = folder.Path("settings.ini");
    WriteFile(file,
              "[s]\nint=12abc\nnoint=abc\nupper=TRUE\nyes=yes\nempty=\nlevel=--dB\n"
              "time=1:2:3\nstamp=05/06/07-08:09:10\nbadstamp=99/99/99999999\n"
              "late=05/06/69\n");
    EXPECT_EQ(store::ReadInt(file, "s", "int", 5), 12);
    EXPECT_EQ(store::ReadInt(file, "s", "noint", 5), 0);
    EXPECT_EQ(store::ReadInt(file, "s", "missing", 5), 5);
    EXPECT_TRUE(store::ReadBool(file, "s", "upper", false));
    EXPECT_FALSE(store::ReadBool(file, "s", "yes", true));
    EXPECT_FALSE(store::ReadBool(file, "s", "empty", true));
    EXPECT_TRUE(store::ReadBool(file, "s", "missing", true));
    EXPECT_EQ(store::ReadLevel(file, "s", "level", 0), -127);
    EXPECT_EQ(store::ReadLevel(file, "s", "missing", -15), -15);
    EXPECT_EQ(store::ReadLevel(file, "s", "missing", -127), -127);
    EXPECT_EQ(store::ReadTimeOfDay(file, "s", "time", 9), 3723u);
    EXPECT_EQ(store::ReadTimeOfDay(file, "s", "missing", 9), 9u);
    EXPECT_EQ(store::ReadStamp(file, "s", "stamp", 0), 1181030950);
    EXPECT_EQ(store::ReadStamp(file, "s", "badstamp", 77), 77);
    EXPECT_EQ(store::ReadStamp(file, "s", "late", 77), 77);
    EXPECT_EQ(store::ReadStamp(file, "s", "empty", 77), 0);
    EXPECT_EQ(store::ReadText(file, "s", "missing", "dflt"), "dflt");
}

TEST(ProfileValues, WritersProduceTheStoredForms) {
    TestFolder folder;
    const std::string file = folder.Path("user.dat");
    ASSERT_TRUE(store::WriteInt(file, "a", "int", -42));
    ASSERT_TRUE(store::WriteBool(file, "a", "on", true));
    ASSERT_TRUE(store::WriteBool(file, "a", "off", false));
    ASSERT_TRUE(store::WriteLevel(file, "a", "off", -127));
    ASSERT_TRUE(store::WriteLevel(file, "a", "low", -126));
    ASSERT_TRUE(store::WriteTimeOfDay(file, "a", "time", 90000));
    ASSERT_TRUE(store::WriteStamp(file, "a", "none", 0));
    ASSERT_TRUE(store::WriteStamp(file, "a", "stamp", 1181030950));
    EXPECT_EQ(ReadFile(file),
              "[a]\nint=-42\non=true\noff=--dB\nlow=-126dB\ntime=25:00:00\nnone=\n"
              "stamp=05/06/07-08:09:10\n");
}

TEST(ProfileValues, LongValuesAreCut) {
    TestFolder folder;
    const std::string file = folder.Path("f.ini");
    ASSERT_TRUE(store::WriteText(file, "a", "long", std::string(300, 'x')));
    EXPECT_EQ(store::ReadText(file, "a", "long").size(), store::kMaxValueLength);
}

TEST(ProfileValues, RemovingFromACountedListMovesLaterEntriesDown) {
    TestFolder folder;
    const std::string file = folder.Path("settings.ini");
    const store::ListKey keys{"keys", "key"};
    ASSERT_TRUE(store::WriteCount(file, keys, 3));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(store::WriteInt(file, "keys", store::EntryKey("key", i), 100 + i));
        ASSERT_TRUE(store::WriteInt(file, "keys", store::EntryKey("key", i, "mod"), 10 + i));
    }
    // Remove entry 1 of 3: entry 2 moves to 1, entry by entry, then the count drops.
    for (int i = 1; i < 2; ++i) {
        ASSERT_TRUE(store::MoveEntry(file, "keys", "key", i, i + 1));
        ASSERT_TRUE(store::MoveEntry(file, "keys", "key", i, i + 1, "mod"));
    }
    ASSERT_TRUE(store::WriteCount(file, keys, 2));
    EXPECT_EQ(store::ReadCount(file, keys), 2);
    EXPECT_EQ(store::ReadInt(file, "keys", "key0", 0), 100);
    EXPECT_EQ(store::ReadInt(file, "keys", "key1", 0), 102);
    EXPECT_EQ(store::ReadInt(file, "keys", "key1mod", 0), 12);
    EXPECT_EQ(store::ReadText(file, "keys", "key2", "gone"), "gone");
    EXPECT_EQ(store::ReadCount(file, store::ListKey{"keys", "missing"}), 0);
}

}  // namespace
