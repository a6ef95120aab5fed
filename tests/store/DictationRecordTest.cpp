#include "store/DictationRecord.h"

#include <gtest/gtest.h>

#include "DictationTestUser.h"
#include "platform/WallClock.h"
#include "store/DictationFiles.h"
#include "store/DictationList.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"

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

TEST(DictationRecord, NumbersWhoseFilesExistAreNotReused) {
    DictationTestUser t;
    ASSERT_TRUE(store::WriteInt(t.User().userFile, store::user_dat::kNextNumber, 5));
    WriteFile(t.Current("00000005.wav"), "audio of an earlier dictation");
    WriteFile(t.Sent("00000006.dat"), "[file]\nnumber=6\n");
    ASSERT_EQ(store::CreateDictation(t.User()), 7);
    EXPECT_EQ(store::ReadInt(t.User().userFile, store::user_dat::kNextNumber), 8);
    EXPECT_EQ(ReadFile(t.Current("00000005.wav")), "audio of an earlier dictation");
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
    store::DeleteDictation(t.User(), n);
    EXPECT_TRUE(std::filesystem::is_empty(t.Current()));
    EXPECT_TRUE(store::ListDictations(t.Current(), kDayFirst).empty());
    EXPECT_EQ(store::LoadNotes(t.User(), n), "");
}

TEST(DictationRecord, NotesEndAtTheirZeroByte) {
    DictationTestUser t;
    WriteFile(t.Current("00000002.txt"), std::string("first\0junk after", 16));
    EXPECT_EQ(store::LoadNotes(t.User(), 2), "first");
}

}  // namespace
