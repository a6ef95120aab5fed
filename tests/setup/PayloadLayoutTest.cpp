#include "setup/PayloadLayout.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <numeric>
#include <random>

#include <gtest/gtest.h>

#include "InstallerFiles.h"
#include "platform/UniqueFd.h"
#include "setup/PackInstaller.h"

namespace {

using testing_support::ReadFile;
using testing_support::TestFolder;
using testing_support::WriteFile;

std::optional<setup::PayloadTrailer> TrailerOf(const std::string& path) {
    platform::UniqueFd fd(::open(path.c_str(), O_RDONLY));
    return setup::ReadPayloadTrailer(fd.Get(), setup::InstallEntries().size());
}

TEST(PayloadLayout, PackerWritesEntriesSizesChecksumAndMarkerInOrder) {
    TestFolder folder;
    const auto contents = testing_support::SmallInstallation();
    const std::string installer = folder.Path("orvane-setup");
    testing_support::PackInstallerFile(folder, installer, contents);

    const std::string bytes = ReadFile(installer);
    std::string expected;
    uint32_t sum = 0;
    for (const std::string& content : contents) {
        expected += content;
        for (const char c : content) sum += static_cast<unsigned char>(c);
    }
    for (const std::string& content : contents)
        setup::AppendLittleEndian32(expected, static_cast<uint32_t>(content.size()));
    setup::AppendLittleEndian32(expected, sum);
    expected += std::string("\xF0\xF0\x0F\x0F", 4);  // 0x0F0FF0F0, little-endian
    EXPECT_EQ(bytes, expected);
    EXPECT_NE(std::filesystem::status(installer).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::none);

    const auto trailer = TrailerOf(installer);
    ASSERT_TRUE(trailer);
    EXPECT_EQ(trailer->sizes[3], 0u);  // the empty narration takes no bytes
    EXPECT_EQ(trailer->sizes[4], contents[4].size());
    EXPECT_EQ(trailer->checksum, sum);
    EXPECT_EQ(trailer->marker, setup::kInstallerMarker);
    EXPECT_EQ(trailer->total, bytes.size() - setup::TrailerBytes(contents.size()));
}

TEST(PayloadLayout, TrailersThatDoNotFitTheFileAreRefused) {
    const size_t n = setup::InstallEntries().size();
    auto tail = [&](std::vector<uint32_t> sizes) {
        return setup::SerializePayloadTrailer(sizes, 0, setup::kInstallerMarker);
    };
    const std::vector<uint32_t> fits(n, 10);
    std::vector<uint32_t> wraps(n, 0);  // 2^32 − 1 + 11: 10 in 32 bits, far more in truth
    wraps[0] = 0xFFFFFFFF;
    wraps[1] = 11;
    struct Case {
        const char* what;
        std::string tail;
        uint64_t fileSize;
        size_t entries;
        bool accepted;
    };
    const Case cases[] = {
        {"sizes that add up to the data", tail(fits), 10 * n + 4 * (n + 2), n, true},
        {"sizes claiming more than the file holds", tail(fits), 10 * n - 1 + 4 * (n + 2), n, false},
        {"data beyond what the sizes claim", tail(fits), 10 * n + 1 + 4 * (n + 2), n, false},
        {"sizes that overflow 32 bits", tail(wraps), 10 + 4 * (n + 2), n, false},
        {"a file shorter than the trailer", tail(fits).substr(4), 4 * (n + 1), n, false},
        {"no entries", setup::SerializePayloadTrailer({}, 0, 0), 8, 0, false},
        {"more than 128 entries", tail(std::vector<uint32_t>(129, 0)), 4 * 131, 129, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(setup::ParsePayloadTrailer(c.tail, c.fileSize, c.entries).has_value(),
                  c.accepted);
    }
}

TEST(PayloadLayout, ReadingAFileChecksItsRealSize) {
    TestFolder folder;
    const std::string installer = folder.Path("orvane-setup");
    testing_support::PackInstallerFile(folder, installer, testing_support::SmallInstallation());
    ASSERT_TRUE(TrailerOf(installer));
    // A download cut short keeps no trailer at its end; one with bytes added has a gap.
    std::string bytes = ReadFile(installer);
    WriteFile(folder.Path("cut"), bytes.substr(0, bytes.size() - 100));
    WriteFile(folder.Path("padded"), bytes.substr(0, 10) + "x" + bytes.substr(10));
    EXPECT_FALSE(TrailerOf(folder.Path("cut")));
    EXPECT_FALSE(TrailerOf(folder.Path("padded")));
    EXPECT_FALSE(TrailerOf(folder.Path("")));  // a folder
}

TEST(PayloadLayout, PackerSaysWhyAndLeavesNothingBehind) {
    TestFolder folder;
    auto contents = testing_support::SmallInstallation();
    std::vector<std::string> files;
    for (size_t i = 0; i < contents.size(); ++i) {
        files.push_back(folder.Path("in" + std::to_string(i)));
        WriteFile(files.back(), contents[i]);
    }
    const std::string output = folder.Path("out/orvane-setup");
    std::filesystem::create_directory(folder.Path("out"));

    std::vector<std::string> missing = files;
    missing[2] = folder.Path("nowhere.wav");
    EXPECT_NE(setup::PackInstaller(output, missing).find("nowhere.wav cannot be read"),
              std::string::npos);
    std::vector<std::string> tooFew(files.begin(), files.end() - 1);
    EXPECT_NE(setup::PackInstaller(output, tooFew).find("not " + std::to_string(tooFew.size())),
              std::string::npos);
    EXPECT_NE(setup::PackInstaller(folder.Path("no/such/folder/x"), files), "");
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path("out")));
}

}  // namespace

namespace {

// The trailer parser takes whatever ends a downloaded file: mutated trailers and sizes never
// crash it, and whatever it accepts describes exactly the bytes in front of the trailer.
TEST(PayloadLayout, MutatedTrailersAreAcceptedOnlyWhenTheyFit) {
    const size_t n = setup::InstallEntries().size();
    std::vector<uint32_t> sizes(n);
    std::iota(sizes.begin(), sizes.end(), 100u);
    const std::string valid = setup::SerializePayloadTrailer(sizes, 12345, setup::kInstallerMarker);
    const uint64_t validSize =
        std::accumulate(sizes.begin(), sizes.end(), uint64_t{0}) + valid.size();
    std::mt19937 random(20261213);
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string tail = valid;
        const int changes = static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i)
            tail[random() % tail.size()] = static_cast<char>(random() % 256);
        if (random() % 8 == 0) tail.resize(random() % (tail.size() + 1));
        uint64_t fileSize = validSize;
        if (random() % 4 == 0) fileSize = random() % (2 * validSize + 1);
        const size_t entries = random() % 16 == 0 ? random() % 200 : n;
        const auto trailer = setup::ParsePayloadTrailer(tail, fileSize, entries);
        if (!trailer) continue;
        ++accepted;
        ASSERT_EQ(trailer->sizes.size(), entries);
        ASSERT_EQ(trailer->total + setup::TrailerBytes(entries), fileSize);
    }
    EXPECT_GT(accepted, 0);
}

}  // namespace
