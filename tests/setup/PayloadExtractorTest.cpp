#include "setup/PayloadExtractor.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "InstallerFiles.h"
#include "setup/PayloadLayout.h"
#include "support/FileSizeLimit.h"

namespace {

using setup::PayloadExtractor;
using Outcome = PayloadExtractor::Outcome;
using testing_support::ReadFile;
using testing_support::TestFolder;
using testing_support::WriteFile;

// Writes down what the copy reports; stops it after `stopAfter` pieces when asked.
class Recorder final : public PayloadExtractor::Observer {
  public:
    void EntryStarted(std::string_view fileName) override { names.emplace_back(fileName); }
    bool Copied(uint64_t done, uint64_t total) override {
        lastDone = done;
        lastTotal = total;
        return ++pieces != stopAfter;
    }
    std::vector<std::string> names;
    uint64_t lastDone = 0;
    uint64_t lastTotal = 0;
    int pieces = 0;
    int stopAfter = -1;
};

// Files in the folder, hidden ones included, without subfolders.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (!entry.is_directory()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class PayloadExtractorTest : public ::testing::Test {
  protected:
    PayloadExtractorTest() {
        std::filesystem::create_directory(target);
        testing_support::PackInstallerFile(folder, installer, contents);
    }
    TestFolder folder;
    std::string installer = folder.Path("orvane-setup");
    std::string target = folder.Path("install/");
    std::vector<std::string> contents = testing_support::SmallInstallation();
};

TEST_F(PayloadExtractorTest, StagesEveryEntryAndCommitsThemInPlace) {
    PayloadExtractor extractor(target);
    Recorder seen;
    ASSERT_EQ(extractor.Extract(installer, seen).outcome, Outcome::kExtracted);
    // Nothing takes a real name before the commit.
    for (const std::string& name : FilesIn(target)) EXPECT_EQ(name[0], '.') << name;
    ASSERT_EQ(extractor.Commit().outcome, Outcome::kExtracted);

    const auto entries = setup::InstallEntries();
    std::vector<std::string> expectedNames;
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string path = target + std::string(entries[i].fileName);
        SCOPED_TRACE(path);
        if (contents[i].empty()) {
            // An entry of size 0 makes no file, and the next one starts where it would have.
            EXPECT_FALSE(std::filesystem::exists(path));
            continue;
        }
        expectedNames.emplace_back(entries[i].fileName);
        EXPECT_EQ(ReadFile(path), contents[i]);
    }
    EXPECT_EQ(seen.names, expectedNames);
    std::sort(expectedNames.begin(), expectedNames.end());
    EXPECT_EQ(FilesIn(target), expectedNames);
    EXPECT_EQ(seen.lastDone, seen.lastTotal);
    // The image takes three pieces of at most 4096 bytes, every other entry one.
    EXPECT_EQ(seen.pieces, static_cast<int>(expectedNames.size()) + 2);
    struct stat program {};
    struct stat manual {};
    ASSERT_EQ(::stat((target + "orvane").c_str(), &program), 0);
    ASSERT_EQ(::stat((target + "orvane.html").c_str(), &manual), 0);
    EXPECT_TRUE(program.st_mode & S_IXUSR);
    EXPECT_FALSE(manual.st_mode & S_IXUSR);
}

TEST_F(PayloadExtractorTest, DamagedInstallersLeaveAnEarlierInstallationAlone) {
    WriteFile(target + "orvane", "the earlier program");
    std::string bytes = ReadFile(installer);
    struct Case {
        const char* what;
        std::string file;
        bool copiedFirst;  // the fault shows only once everything is copied
    };
    std::string changed = bytes;
    changed[7000] = static_cast<char>(changed[7000] ^ 0x10);
    const Case cases[] = {
        {"one byte changed", changed, true},
        {"cut short", bytes.substr(0, bytes.size() / 2), false},
        {"the trailer alone", bytes.substr(bytes.size() - 36), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(folder.Path("damaged"), c.file);
        PayloadExtractor extractor(target);
        Recorder seen;
        EXPECT_EQ(extractor.Extract(folder.Path("damaged"), seen).outcome, Outcome::kDamaged);
        EXPECT_EQ(seen.lastDone != 0 && seen.lastDone == seen.lastTotal, c.copiedFirst);
        EXPECT_EQ(FilesIn(target), std::vector<std::string>{"orvane"});
        EXPECT_EQ(ReadFile(target + "orvane"), "the earlier program");
    }
}

TEST_F(PayloadExtractorTest, CancelAndFailuresRemoveWhatWasStaged) {
    {
        PayloadExtractor extractor(target);
        Recorder seen;
        seen.stopAfter = 2;
        EXPECT_EQ(extractor.Extract(installer, seen).outcome, Outcome::kCancelled);
        EXPECT_TRUE(FilesIn(target).empty());
    }
    {
        PayloadExtractor extractor(target);
        Recorder seen;
        EXPECT_EQ(extractor.Extract(folder.Path("missing"), seen).outcome, Outcome::kUnreadable);
    }
    {
        // A target below a file cannot be made: the failure names the folder.
        WriteFile(folder.Path("plain"), "x");
        PayloadExtractor extractor(folder.Path("plain/install/"));
        Recorder seen;
        const auto result = extractor.Extract(installer, seen);
        EXPECT_EQ(result.outcome, Outcome::kWriteFailed);
        EXPECT_EQ(result.path, folder.Path("plain/install"));
        EXPECT_NE(result.error, 0);
    }
    {
        // Staged files that are never committed go with the extractor.
        {
            PayloadExtractor extractor(target);
            Recorder seen;
            ASSERT_EQ(extractor.Extract(installer, seen).outcome, Outcome::kExtracted);
            EXPECT_FALSE(FilesIn(target).empty());
        }
        EXPECT_TRUE(FilesIn(target).empty());
    }
}

}  // namespace

namespace {

TEST_F(PayloadExtractorTest, AFullDiskIsReportedWithItsCause) {
    struct Report {
        Outcome outcome;
        int error;
    };
    Report report{};
    const std::function<Report()> body = [&] {
        PayloadExtractor extractor(target);
        Recorder seen;
        const auto result = extractor.Extract(installer, seen);
        return Report{result.outcome, result.error};
    };
    ASSERT_TRUE(testing_support::RunWithFileSizeLimit<Report>(1000, body, report));
    EXPECT_EQ(report.outcome, Outcome::kWriteFailed);
    EXPECT_EQ(report.error, EFBIG);
    EXPECT_TRUE(FilesIn(target).empty());
}

}  // namespace
