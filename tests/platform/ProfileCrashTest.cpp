#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

#include "platform/ProfileDocument.h"
#include "platform/ProfileFile.h"
#include "support/TestFolder.h"

namespace {

namespace profile = platform::profile;
using testing_support::ReadFile;
using testing_support::TestFolder;

// One version of the file: three keys that must always agree with each other, and enough
// text that a torn write would show.
void WriteVersion(const std::string& file, int version) {
    const std::string v = std::to_string(version);
    const bool ok = profile::Edit(file, [&](platform::ProfileDocument& doc) {
        doc.Set("file", "first", v);
        doc.Set("file", "filler", std::string(4000, static_cast<char>('a' + version % 26)));
        doc.Set("file", "last", v);
        return true;
    });
    if (!ok) ::_exit(3);
}

// A writer process is killed at random moments; the file it was replacing must always be
// whole: one complete version, old or new.
TEST(ProfileCrashSafety, KilledWriterNeverLeavesATornFile) {
    TestFolder folder;
    const std::string file = folder.Path("settings.ini");
    WriteVersion(file, 0);
    std::mt19937 random(12345);
    for (int round = 0; round < 25; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Say so once the first version is in, then keep replacing the file.
            WriteVersion(file, round * 100000 + 1);
            if (::write(ready[1], "r", 1) != 1) ::_exit(4);
            for (int version = 2;; ++version) WriteVersion(file, round * 100000 + version);
        }
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        ::close(ready[1]);
        ::usleep(static_cast<useconds_t>(random() % 4000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed on its own";

        const auto doc = platform::ProfileDocument::Parse(ReadFile(file));
        const auto first = doc.Get("file", "first");
        const auto last = doc.Get("file", "last");
        const auto filler = doc.Get("file", "filler");
        ASSERT_TRUE(first && last && filler) << "round " << round;
        EXPECT_EQ(*first, *last);
        const int version = std::stoi(*first);
        EXPECT_EQ(*filler, std::string(4000, static_cast<char>('a' + version % 26)));
        EXPECT_GE(version, round * 100000 + 1) << "the first version was on disk before the kill";
    }
}

}  // namespace
