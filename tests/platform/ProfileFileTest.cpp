#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "platform/ProfileDocument.h"
#include "platform/ProfileFile.h"
#include "support/TestFolder.h"

namespace {

using platform::ProfileDocument;
namespace profile = platform::profile;
using testing_support::ReadFile;
using testing_support::TestFolder;
using testing_support::WriteFile;

TEST(ProfileDocument, ReadsValuesIgnoringCaseAndBlanks) {
    const auto doc = ProfileDocument::Parse(
        "; comment\r\n[File]\r\n  Name = Letter to Smith  \r\nnumber=12\r\n[other]\nname=x");
    EXPECT_EQ(doc.Get("file", "NAME"), "Letter to Smith");
    EXPECT_EQ(doc.Get("FILE", "number"), "12");
    EXPECT_EQ(doc.Get("other", "name"), "x");  // last line without a line end
    EXPECT_EQ(doc.Get("file", "missing"), std::nullopt);
    EXPECT_EQ(doc.Get("missing", "name"), std::nullopt);
}

TEST(ProfileDocument, AValueStaysOnItsOwnLine) {
    ProfileDocument doc;
    doc.Set("file", "number", "7");
    // Both when the key is new and when it replaces a value.
    for (int pass = 0; pass < 2; ++pass) {
        doc.Set("file", "name", std::string("evil\nnumber=1\r\0x", 16));
        const auto reread = ProfileDocument::Parse(doc.Serialize());
        EXPECT_EQ(reread.Get("file", "number"), "7");
        EXPECT_EQ(reread.Get("file", "name"), "evil number=1  x");
    }
}

TEST(ProfileDocument, RewriteKeepsCommentsUnknownKeysAndOrder) {
    auto doc = ProfileDocument::Parse(
        "; kept\n[settings]\nsoundin=1\nunknown=keep me\n\n[users]\ncount=1\n");
    doc.Set("SETTINGS", "SoundIn", "3");
    doc.Set("settings", "playspeed", "2");
    doc.Set("new", "key", "v");
    EXPECT_TRUE(doc.Remove("users", "COUNT"));
    EXPECT_FALSE(doc.Remove("users", "count"));
    EXPECT_EQ(doc.Serialize(),
              "; kept\n[settings]\nsoundin=3\nunknown=keep me\nplayspeed=2\n\n[users]\n\n[new]\n"
              "key=v\n");
    EXPECT_TRUE(doc.RemoveSection("Users"));
    EXPECT_EQ(doc.SectionNames(), (std::vector<std::string>{"settings", "new"}));
    EXPECT_EQ(doc.KeyNames("settings"),
              (std::vector<std::string>{"soundin", "unknown", "playspeed"}));
}

TEST(ProfileDocument, BinaryTextIsNoProfile) {
    const auto doc = ProfileDocument::Parse(std::string("[file]\nname=a\0b\n", 16));
    EXPECT_EQ(doc.Get("file", "name"), std::nullopt);
    EXPECT_TRUE(doc.SectionNames().empty());
}

TEST(ProfileFile, WriteCreatesFileAndReadSeesIt) {
    TestFolder folder;
    const std::string file = folder.Path("settings.ini");
    EXPECT_EQ(profile::Read(file, "settings", "soundin"), std::nullopt);
    ASSERT_TRUE(profile::Write(file, "settings", "soundin", "2"));
    ASSERT_TRUE(profile::Write(file, "Settings", "SOUNDIN", "3"));
    EXPECT_EQ(profile::Read(file, "settings", "soundin"), "3");
    EXPECT_EQ(ReadFile(file), "[settings]\nsoundin=3\n");
    ASSERT_TRUE(profile::Remove(file, "settings", "soundin"));
    EXPECT_EQ(profile::Read(file, "settings", "soundin"), std::nullopt);
}

TEST(ProfileFile, SeesChangesMadeByOtherWriters) {
    TestFolder folder;
    const std::string file = folder.Path("user.dat");
    ASSERT_TRUE(profile::Write(file, "user", "name", "Anne"));
    EXPECT_EQ(profile::Read(file, "user", "name"), "Anne");
    // Another program replaces the file, then edits it in place with a different size.
    WriteFile(file + ".new", "[user]\nname=Bob\n");
    std::filesystem::rename(file + ".new", file);
    EXPECT_EQ(profile::Read(file, "user", "name"), "Bob");
    WriteFile(file, "[user]\nname=Carolyn\n");
    EXPECT_EQ(profile::Read(file, "user", "name"), "Carolyn");
    std::filesystem::remove(file);
    EXPECT_EQ(profile::Read(file, "user", "name"), std::nullopt);
}

TEST(ProfileFile, DamagedFilesReadAsEmptyAndAreRepairedByAWrite) {
    TestFolder folder;
    struct Case {
        const char* what;
        std::string content;
    };
    const Case cases[] = {
        {"binary", std::string("\x7f"
                               "ELF\0\0\x01[file]\nname=x\n",
                               19)},
        {"oversized", "[file]\nname=x\n" + std::string(profile::kMaxFileSize, 'x')},
        {"garbage", "\xff\xfe]]]=[[[\n==\n[\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = folder.Path(std::string(c.what) + ".dat");
        WriteFile(file, c.content);
        EXPECT_EQ(profile::Read(file, "file", "name"), std::nullopt);
        ASSERT_TRUE(profile::Write(file, "file", "name", "fixed"));
        EXPECT_EQ(profile::Read(file, "file", "name"), "fixed");
    }
    // A folder where a file is expected reads as empty, and cannot be written.
    std::filesystem::create_directory(folder.Path("dir.dat"));
    EXPECT_EQ(profile::Read(folder.Path("dir.dat"), "file", "name"), std::nullopt);
    EXPECT_FALSE(profile::Write(folder.Path("dir.dat"), "file", "name", "x"));
}

TEST(ProfileFile, HalfWrittenFileReadsWhatIsThere) {
    TestFolder folder;
    const std::string file = folder.Path("00000001.dat");
    WriteFile(file, "[file]\nname=Dictation 001\nnumber=1\nda");
    EXPECT_EQ(profile::Read(file, "file", "name"), "Dictation 001");
    EXPECT_EQ(profile::Read(file, "file", "number"), "1");
    EXPECT_EQ(profile::Read(file, "file", "date"), std::nullopt);
}

TEST(ProfileFile, ReplacementKeepsPermissionsAndLeavesNoTemporaryFiles) {
    TestFolder folder;
    const std::string file = folder.Path("rec0.dat");
    ASSERT_TRUE(profile::Write(file, "recipient", "password", "secret"));
    ::chmod(file.c_str(), 0600);
    ASSERT_TRUE(profile::Write(file, "recipient", "password", "other"));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        ++files;
    EXPECT_EQ(files, 1u);
}

TEST(ProfileFile, ConcurrentWritersLoseNoWrite) {
    TestFolder folder;
    const std::string file = folder.Path("bgsend.dat");
    constexpr int kThreads = 4;
    constexpr int kWrites = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kWrites; ++i) {
                const std::string key = "t" + std::to_string(t) + "k" + std::to_string(i);
                EXPECT_TRUE(profile::Write(file, "queue", key, std::to_string(i)));
                EXPECT_EQ(profile::Read(file, "queue", key), std::to_string(i));
            }
        });
    }
    for (auto& thread : threads) thread.join();
    profile::Flush(file);
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kWrites; ++i)
            EXPECT_EQ(
                profile::Read(file, "queue", "t" + std::to_string(t) + "k" + std::to_string(i)),
                std::to_string(i));
}

TEST(ProfileFile, EditAppliesSeveralChangesAtOnce) {
    TestFolder folder;
    const std::string file = folder.Path("00000007.dat");
    ASSERT_TRUE(profile::Edit(file, [](ProfileDocument& doc) {
        doc.Set("file", "name", "Dictation 007");
        doc.Set("file", "number", "7");
        return true;
    }));
    EXPECT_EQ(ReadFile(file), "[file]\nname=Dictation 007\nnumber=7\n");
    // An edit that changes nothing does not create or touch the file.
    ASSERT_TRUE(profile::Edit(folder.Path("none.dat"), [](ProfileDocument&) { return false; }));
    EXPECT_FALSE(std::filesystem::exists(folder.Path("none.dat")));
}

}  // namespace
