#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

#include "platform/ProfileDocument.h"
#include "platform/ProfileFile.h"
#include "support/TestFolder.h"

namespace {

using namespace std::string_literals;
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

TEST(ProfileDocument, AValueReadsTheSameAfterARewrite) {
    // Every carriage return before a line end belongs to the line end, so a rewrite (which
    // ends lines with "\n" alone) cannot change what a value reads.
    for (const char* text : {"[f]\nname=x\r\r\nn=1\n", "[f]\r\r\nname=x\r\n\r\r\nn=1"}) {
        SCOPED_TRACE(text);
        const auto doc = ProfileDocument::Parse(text);
        const auto reread = ProfileDocument::Parse(doc.Serialize());
        EXPECT_EQ(doc.Get("f", "name"), "x");
        EXPECT_EQ(reread.Get("f", "name"), "x");
        EXPECT_EQ(reread.Get("f", "n"), "1");
    }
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

TEST(ProfileDocument, EntriesAreListedAndRenamedInOnePass) {
    auto doc = ProfileDocument::Parse(
        "[q]\n; note\n  A1 = x\r y \nb=2\na1=shadowed\n[other]\na1=elsewhere\n");
    using Entry = std::pair<std::string, std::string>;
    EXPECT_EQ(doc.Entries("Q"),
              (std::vector<Entry>{{"A1", "x\r y"}, {"b", "2"}, {"a1", "shadowed"}}));
    doc.RenameKeys("q", [](std::string_view key) -> std::optional<std::string> {
        if (key == "b") return std::string();  // removed
        if (key == "A1") return "a0";
        return std::nullopt;
    });
    EXPECT_EQ(doc.Serialize(), "[q]\n; note\na0= x\r y \na1=shadowed\n[other]\na1=elsewhere\n");
    EXPECT_EQ(doc.Get("q", "a0"), "x\r y");
}

TEST(ProfileDocument, DamagedLinesAreKeptAndMatchNothing) {
    const std::string text = "[user]\nname=Alice\n;x\0\nemail=a\0b\n[set\0tings]\nnumber=41\n"s;
    const auto doc = ProfileDocument::Parse(text);
    EXPECT_EQ(doc.Get("user", "name"), "Alice");
    EXPECT_EQ(doc.Get("user", "email"), std::nullopt) << "a value with a zero byte is damaged";
    EXPECT_EQ(doc.Get("user", "number"), std::nullopt)
        << "a damaged header still ends the section before it";
    EXPECT_EQ(doc.SectionNames(), (std::vector<std::string>{"user"}));
    EXPECT_EQ(doc.Serialize(), text);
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

// A write to a damaged file changes only what it writes: every other line, readable or not,
// stays as it was.
TEST(ProfileFile, AWriteToADamagedFileKeepsEveryOtherLine) {
    TestFolder folder;
    struct Case {
        const char* what;
        std::string before;
        const char* section;
        std::optional<std::string> readBefore;  // the value of `section`/"number" before
        std::string after;                      // the file after writing number=42 there
    };
    const std::string nulLine = "[user]\nname=Alice\nemail=a@b.org\n;x\0\n[settings]\nnumber=41\n"s;
    const std::string binary =
        "\x7f"
        "ELF\0\0\x01[file]\nnumber=1\n"s;
    const std::string garbage = "\xff\xfe]]]=[[[\n==\n[\n";
    const std::string bom = "\xEF\xBB\xBF";
    const Case cases[] = {
        {"a zero byte in a comment", nulLine, "settings", "41",
         nulLine.substr(0, nulLine.size() - 3) + "42\n"},
        {"a binary file", binary, "file", std::nullopt, binary + "\n[file]\nnumber=42\n"},
        {"garbage", garbage, "file", std::nullopt, garbage + "\n[file]\nnumber=42\n"},
        {"a byte-order mark", bom + "[settings]\nnumber=41\r\n", "settings", "41",
         bom + "[settings]\nnumber=42\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = folder.Path("user.dat");
        WriteFile(file, c.before);
        EXPECT_EQ(profile::Read(file, c.section, "number"), c.readBefore);
        ASSERT_TRUE(profile::Write(file, c.section, "number", "42"));
        EXPECT_EQ(ReadFile(file), c.after);
        EXPECT_EQ(profile::Read(file, c.section, "number"), "42");
    }
}

TEST(ProfileFile, FilesThatCannotBeKeptWholeAreNotWritten) {
    TestFolder folder;
    // Too large to be a profile file: it reads as empty, and a write that would drop all of
    // it is refused and says why.
    const std::string oversized = folder.Path("oversized.dat");
    const std::string content = "[file]\nname=x\n" + std::string(profile::kMaxFileSize, 'x');
    WriteFile(oversized, content);
    EXPECT_EQ(profile::Read(oversized, "file", "name"), std::nullopt);
    EXPECT_FALSE(profile::Write(oversized, "file", "name", "fixed"));
    EXPECT_EQ(profile::LastWriteError(), EFBIG);
    EXPECT_EQ(std::filesystem::file_size(oversized), content.size());

    // A folder where a file is expected reads as empty, and cannot be written.
    std::filesystem::create_directory(folder.Path("dir.dat"));
    EXPECT_EQ(profile::Read(folder.Path("dir.dat"), "file", "name"), std::nullopt);
    EXPECT_FALSE(profile::Write(folder.Path("dir.dat"), "file", "name", "x"));
    EXPECT_NE(profile::LastWriteError(), 0);
    ASSERT_TRUE(profile::Write(folder.Path("fine.dat"), "file", "name", "x"));
    EXPECT_EQ(profile::LastWriteError(), 0);
}

// A settings file shared through a symbolic link stays shared: the link's target is replaced.
TEST(ProfileFile, WritingThroughALinkReplacesItsTarget) {
    TestFolder folder;
    std::filesystem::create_directory(folder.Path("shared"));
    WriteFile(folder.Path("shared/settings.ini"), "[settings]\nsoundin=1\n");
    struct Case {
        const char* link;
        const char* target;  // as the link names it
        const char* file;    // the file it reaches
    };
    const Case cases[] = {
        {"relative.ini", "shared/settings.ini", "shared/settings.ini"},
        {"absolute.ini", nullptr, "shared/settings.ini"},
        {"chain.ini", "relative.ini", "shared/settings.ini"},
        {"dangling.ini", "shared/new.ini", "shared/new.ini"},
    };
    int value = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        const std::string link = folder.Path(c.link);
        std::filesystem::create_symlink(c.target ? c.target : folder.Path(c.file), link);
        ASSERT_TRUE(profile::Write(link, "settings", "soundin", std::to_string(++value)));
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(profile::Read(folder.Path(c.file), "settings", "soundin"), std::to_string(value));
        EXPECT_EQ(profile::Read(link, "settings", "soundin"), std::to_string(value));
    }
    // A loop of links names no file.
    std::filesystem::create_symlink("loop-b.ini", folder.Path("loop-a.ini"));
    std::filesystem::create_symlink("loop-a.ini", folder.Path("loop-b.ini"));
    EXPECT_FALSE(profile::Write(folder.Path("loop-a.ini"), "settings", "soundin", "1"));
    EXPECT_EQ(profile::LastWriteError(), ELOOP);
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

// A writer holds no lock while its new file is made and flushed: a reader or another writer
// goes on meanwhile, and the first writer then applies its change to the newer file.
TEST(ProfileFile, AWriteInProgressHoldsNobodyUp) {
    TestFolder folder;
    const std::string file = folder.Path("bgsend.dat");
    ASSERT_TRUE(profile::Write(file, "bgsend", "count", "1"));
    std::promise<void> inside;
    std::promise<void> release;
    int calls = 0;
    auto slowWriter = std::async(std::launch::async, [&] {
        return profile::Edit(file, [&](ProfileDocument& doc) {
            if (++calls == 1) {
                inside.set_value();
                release.get_future().wait();
            }
            doc.Set("bgsend", "file0", "/a.wav");
            return true;
        });
    });
    inside.get_future().wait();
    auto other = std::async(std::launch::async, [&] {
        return profile::Read(file, "bgsend", "count") == "1" &&
               profile::Write(file, "bgsend", "count", "2");
    });
    const bool proceeded = other.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    release.set_value();
    EXPECT_TRUE(proceeded) << "the reader and second writer waited for the first writer";
    EXPECT_TRUE(other.get());
    EXPECT_TRUE(slowWriter.get());
    EXPECT_EQ(calls, 2) << "the change is made again on the newer file";
    EXPECT_EQ(ReadFile(file), "[bgsend]\ncount=2\nfile0=/a.wav\n");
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
