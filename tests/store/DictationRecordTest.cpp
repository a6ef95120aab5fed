#include "store/DictationRecord.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "DictationTestUser.h"
#include "platform/WallClock.h"
#include "store/DictationFiles.h"
#include "store/DictationList.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"
#include "store/StorageError.h"
#include "support/StorageFaults.h"

namespace {

using testing_support::DictationTestUser;
using testing_support::ReadFile;
using testing_support::WriteFile;

const store::DateOrder kDayFirst = store::DateOrder::kDayMonthYear;

TEST(DictationRecord, FirstNewDictationIsNumberOne) {
    DictationTestUser t;
    const int before = platform::LocalStampNow();
    ASSERT_EQ(store::CreateDictation(t.User()), 1);
    EXPECT_EQ(store::ReadInt(t.User().userFile, store::user_dat::kNextNumber), 2);
    const std::string info = t.Current("00000001.dat");
    EXPECT_EQ(store::ReadText(info, "file", "name"), "Dictation 001");
    EXPECT_EQ(store::ReadInt(info, "file", "number", 0), 1);
    EXPECT_GE(store::ReadInt(info, "file", "date", 0), before);
    EXPECT_FALSE(std::filesystem::exists(t.Current("00000001.wav")));
    EXPECT_FALSE(std::filesystem::exists(t.Current("00000001.txt")));
}

TEST(DictationRecord, NamesAndNumbers) {
    const std::pair<int32_t, const char*> names[] = {
        {1234, "Dictation 234"}, {1000, "Dictation 000"}, {7, "Dictation 007"}};
    for (const auto& [number, name] : names) EXPECT_EQ(store::DefaultDictationName(number), name);
    EXPECT_EQ(store::DictationBaseName(42), "00000042");
}

// A new dictation passes over every number a file in Current or Sent claims, by its name or
// by the "number" key of an info file.
TEST(DictationRecord, NumbersThatFilesClaimAreNotReused) {
    DictationTestUser t;
    ASSERT_TRUE(store::WriteInt(t.User().userFile, store::user_dat::kNextNumber, 5));
    WriteFile(t.Current("00000005.wav"), "audio of an earlier dictation");
    WriteFile(t.Sent("00000006.txt"), std::string("notes\0", 6));
    WriteFile(t.Current("00000012.dat"), "[file]\nnumber=7\n");  // a damaged number line
    WriteFile(t.Sent("00000020.dat"), "[file]\nnumber=8\n");
    ASSERT_EQ(store::CreateDictation(t.User()), 9);
    EXPECT_EQ(store::ReadInt(t.User().userFile, store::user_dat::kNextNumber), 10);
    EXPECT_EQ(ReadFile(t.Current("00000005.wav")), "audio of an earlier dictation");
}

TEST(DictationRecord, NoNumberIsGivenWhenItsClaimsCannotBeKnown) {
    struct Case {
        const char* what;
        std::function<void(DictationTestUser&)> spoil;
        store::NumberProblem::Kind kind;
        std::function<std::string(DictationTestUser&)> text;
    };
    const Case cases[] = {
        {"a Sent folder that cannot be read",
         [](DictationTestUser& t) {
             std::filesystem::remove_all(t.Sent());
             WriteFile(t.Sent().substr(0, t.Sent().size() - 1), "a file, not a folder");
         },
         store::NumberProblem::kUnreadable,
         [](DictationTestUser&) {
             return std::string(
                 "The folder of your sent dictations (Sent) cannot be read (Not a "
                 "directory).\n\nOrvane must see the dictations in it to give a new one a "
                 "number of its own.");
         }},
        {"numbers used up",
         [](DictationTestUser& t) {
             ASSERT_TRUE(store::WriteInt(t.User().userFile, store::user_dat::kNextNumber,
                                         store::kMaxDictationNumber));
             WriteFile(t.Current(store::DictationBaseName(store::kMaxDictationNumber) + ".wav"),
                       "the last one");
         },
         store::NumberProblem::kUsedUp,
         [](DictationTestUser&) {
             return std::string(
                 "No dictation number is free: the dictation counter is at its limit.");
         }},
        {"user.dat that cannot be written",
         [](DictationTestUser& t) { std::filesystem::create_directory(t.User().userFile); },
         store::NumberProblem::kNotStored,
         [](DictationTestUser&) {
             return std::string("Your user file (user.dat) cannot be written (Is a directory).");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DictationTestUser t;
        c.spoil(t);
        store::NumberProblem problem;
        EXPECT_EQ(store::CreateDictation(t.User(), &problem), 0);
        EXPECT_EQ(problem.kind, c.kind);
        EXPECT_EQ(store::DescribeNumberProblem(problem), c.text(t));
        EXPECT_FALSE(std::filesystem::exists(t.Current("00000001.dat")));
    }
}

TEST(DictationRecord, RenamePriorityNotesAndDelete) {
    DictationTestUser t;
    const int32_t n = store::CreateDictation(t.User());
    ASSERT_TRUE(store::RenameDictation(t.User(), n, "Letter to Smith"));
    ASSERT_TRUE(store::SetPriority(t.User(), n, store::kPriorityHigh));
    ASSERT_TRUE(store::SaveNotes(t.User(), n, "a\r\n"));
    EXPECT_EQ(ReadFile(t.Current("00000001.txt")), std::string("a\r\n\0", 4));
    EXPECT_EQ(store::LoadNotes(t.User(), n), "a\r\n");

    const auto rows = store::ListDictations(t.Current(), kDayFirst);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "Letter to Smith");
    EXPECT_EQ(rows[0].priority, "High");
    EXPECT_EQ(rows[0].notesPreview, "a  ");

    DictationTestUser::WriteWave(t.Current("00000001.wav"), 8000, 800);
    EXPECT_TRUE(store::DeleteDictation(t.User(), n));
    EXPECT_TRUE(std::filesystem::is_empty(t.Current()));
    EXPECT_TRUE(store::ListDictations(t.Current(), kDayFirst).empty());
    EXPECT_EQ(store::LoadNotes(t.User(), n), "");
}

TEST(DictationRecord, NotesEndAtTheirZeroByte) {
    DictationTestUser t;
    WriteFile(t.Current("00000002.txt"), std::string("first\0junk after", 16));
    EXPECT_EQ(store::LoadNotes(t.User(), 2), "first");
}

// Every operation that cannot store what it should says why and leaves what was stored alone.
TEST(DictationRecord, FailuresSayWhyAndKeepWhatWasStored) {
    struct Case {
        const char* name;
        bool fullDisk;  // else a read-only Current folder
        std::function<bool(const store::CurrentUserRecord&, int32_t, int*)> operation;
        const char* said;
    };
    using User = const store::CurrentUserRecord&;
    const Case cases[] = {
        {"new, read-only", false,
         [](User u, int32_t, int* e) {
             store::NumberProblem problem;
             const bool made = store::CreateDictation(u, &problem) != 0;
             *e = problem.error;
             return made;
         },
         "The dictation folder is read-only."},
        {"new, disk full", true,
         [](User u, int32_t, int* e) {
             store::NumberProblem problem;
             const bool made = store::CreateDictation(u, &problem) != 0;
             *e = problem.error;
             return made;
         },
         "The disk is full."},
        {"rename, read-only", false,
         [](User u, int32_t n, int* e) { return store::RenameDictation(u, n, "Other", e); },
         "The dictation folder is read-only."},
        {"rename, disk full", true,
         [](User u, int32_t n, int* e) { return store::RenameDictation(u, n, "Other", e); },
         "The disk is full."},
        {"priority, disk full", true,
         [](User u, int32_t n, int* e) { return store::SetPriority(u, n, "High", e); },
         "The disk is full."},
        {"notes, read-only", false,
         [](User u, int32_t n, int* e) { return store::SaveNotes(u, n, "new notes", e); },
         "The dictation folder is read-only."},
        {"notes, disk full", true,
         [](User u, int32_t n, int* e) { return store::SaveNotes(u, n, "new notes", e); },
         "The disk is full."},
        {"delete, read-only", false,
         [](User u, int32_t n, int* e) { return store::DeleteDictation(u, n, e); },
         "The dictation folder is read-only."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DictationTestUser t;
        const int32_t n = store::CreateDictation(t.User());
        ASSERT_TRUE(store::RenameDictation(t.User(), n, "Kept"));
        ASSERT_TRUE(store::SaveNotes(t.User(), n, "kept notes"));
        DictationTestUser::WriteWave(t.Current("00000001.wav"), 8000, 800);
        const std::string info = ReadFile(t.Current("00000001.dat"));
        const std::string audio = ReadFile(t.Current("00000001.wav"));
        int error = 0;
        bool done = false;
        if (c.fullDisk) {
            testing_support::FullDisk full;
            done = c.operation(t.User(), n, &error);
        } else {
            testing_support::ReadOnlyFolder locked(t.Current());
            if (!locked.Locked()) GTEST_SKIP() << "cannot make a folder read-only here";
            done = c.operation(t.User(), n, &error);
        }
        EXPECT_FALSE(done);
        EXPECT_EQ(store::StorageErrorText(error), c.said);
        EXPECT_EQ(ReadFile(t.Current("00000001.dat")), info);
        EXPECT_EQ(ReadFile(t.Current("00000001.wav")), audio);
        EXPECT_EQ(store::LoadNotes(t.User(), n), "kept notes");
        EXPECT_FALSE(std::filesystem::exists(t.Current("00000002.dat")));
    }
}

}  // namespace
