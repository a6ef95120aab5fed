#include "store/DictationList.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "DictationTestUser.h"
#include "platform/WallClock.h"
#include "store/DictationFiles.h"
#include "store/DictationRecord.h"
#include "store/ProfileValues.h"

namespace {

using store::DateOrder;
using testing_support::DictationTestUser;
using testing_support::WriteFile;

TEST(DictationList, LengthsAreWholeMinutesAndSeconds) {
    const std::pair<int64_t, const char*> cases[] = {
        {900000, "01:30"}, {36000000, "60:00"}, {9000, "00:00"},         {9999999, "16:39"},
        {0, "00:00"},      {-5, "00:00"},       {6000000000, "10000:00"}};
    for (const auto& [ticks, text] : cases) {
        SCOPED_TRACE(ticks);
        EXPECT_EQ(store::FormatListLength(ticks), text);
    }
}

TEST(DictationList, LengthComesFromTheAudioHeader) {
    DictationTestUser t;
    struct Case {
        uint32_t rate;
        int64_t frames;
        const char* text;
    };
    const Case cases[] = {
        {1000, 90000, "01:30"}, {8000, 7200, "00:00"}, {11025, 11025 * 61, "01:01"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const int32_t n = store::CreateDictation(t.User());
        DictationTestUser::WriteWave(t.Current(store::DictationBaseName(n) + ".wav"), c.rate,
                                     c.frames);
        const auto row = store::ReadDictationListing(
            t.Current(store::DictationBaseName(n) + ".dat"), DateOrder::kDayMonthYear);
        EXPECT_EQ(row.lengthText, c.text);
    }
    EXPECT_EQ(store::AudioLengthTicks(t.Current("missing.wav")), 0);
}

TEST(DictationList, DuplicateNumbersListOnceAndDamagedFilesListEmpty) {
    DictationTestUser t;
    WriteFile(t.Current("00000001.dat"), "[file]\nname=One\nnumber=1\ndate=1181030950\n");
    WriteFile(t.Current("00000009.dat"), "[file]\nname=Copy of one\nnumber=1\n");
    WriteFile(t.Current("00000004.dat"), std::string("\0\1\2binary", 9));
    WriteFile(t.Current("00000004.txt"), std::string("\xff\x01z", 3));
    WriteFile(t.Current(".00000005.dat.tmp123"), "[file]\nnumber=5\n");
    WriteFile(t.Current("notes.txt"), "not a dictation");

    auto rows = store::ListDictations(t.Current(), DateOrder::kDayMonthYear);
    std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.number < b.number; });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].number, 1);
    EXPECT_EQ(rows[0].dateText, "05/06/07");
    EXPECT_EQ(rows[0].timeText, "08:09:10");
    EXPECT_EQ(rows[0].priority, "Normal");

    EXPECT_EQ(rows[1].number, 4) << "a damaged info file keeps the number of its file name";
    EXPECT_EQ(rows[1].name, "");
    EXPECT_EQ(rows[1].dateText, "");
    EXPECT_EQ(rows[1].timeText, "");
    EXPECT_EQ(rows[1].lengthText, "00:00");
    EXPECT_EQ(rows[1].notesPreview, "\xff z");
}

// Audio whose info file was deleted, or whose info file names another dictation's number
// (so that dictation hides it), gets its info file back and is listed: no recording is ever
// invisible. What the info file held stays.
TEST(DictationList, AudioWithoutAnInfoFileOfItsOwnIsListedAgain) {
    DictationTestUser t;
    WriteFile(t.Current("00000001.dat"), "[file]\nname=One\nnumber=1\n");
    DictationTestUser::WriteWave(t.Current("00000001.wav"), 8000, 8000);
    DictationTestUser::WriteWave(t.Current("00000002.wav"), 8000, 16000);  // info deleted
    WriteFile(t.Current("00000003.dat"), "[file]\nname=Three\nnumber=1\npriority=High\n");
    DictationTestUser::WriteWave(t.Current("00000003.wav"), 8000, 8000);
    const platform::Stamp recorded = platform::LocalStampNow();

    auto rows = store::ListDictations(t.Current(), DateOrder::kDayMonthYear);
    std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.number < b.number; });
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].number, 2);
    EXPECT_EQ(rows[1].name, "Recovered recording 2");
    EXPECT_EQ(rows[1].lengthText, "00:02");
    EXPECT_NEAR(rows[1].date, recorded, 5) << "the audio's time";
    EXPECT_EQ(rows[2].number, 3);
    EXPECT_EQ(rows[2].name, "Three");
    EXPECT_EQ(rows[2].priority, "High");
    EXPECT_EQ(store::ReadInt(t.Current("00000003.dat"), "file", "number", 0), 3);
    EXPECT_EQ(store::ReadText(t.Current("00000002.dat"), "file", "name"), "Recovered recording 2");

    // Listed again, nothing changes.
    EXPECT_EQ(store::ListDictations(t.Current(), DateOrder::kDayMonthYear).size(), 3u);
}

TEST(DictationList, NotesPreviewIsTheFirst127Bytes) {
    DictationTestUser t;
    const int32_t n = store::CreateDictation(t.User());
    ASSERT_TRUE(store::SaveNotes(t.User(), n, std::string(200, 'n')));
    const auto rows = store::ListDictations(t.Current(), DateOrder::kDayMonthYear);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].notesPreview, std::string(127, 'n'));
}

TEST(DateOrder, FromTheLocalesShortDateFormat) {
    const std::pair<const char*, DateOrder> cases[] = {
        {"%m/%d/%y", DateOrder::kMonthDayYear}, {"%d/%m/%Y", DateOrder::kDayMonthYear},
        {"%d.%m.%Y", DateOrder::kDayMonthYear}, {"%Y-%m-%d", DateOrder::kYearMonthDay},
        {"%F", DateOrder::kYearMonthDay},       {"%D", DateOrder::kMonthDayYear},
        {"%e %b %Y", DateOrder::kDayMonthYear}, {"", DateOrder::kMonthDayYear}};
    for (const auto& [format, order] : cases) {
        SCOPED_TRACE(format);
        EXPECT_EQ(store::DateOrderOf(format), order);
    }
    const platform::Stamp stamp = 1181030950;  // 5 June 2007 08:09:10
    EXPECT_EQ(store::FormatListDate(stamp, DateOrder::kMonthDayYear), "06/05/07");
    EXPECT_EQ(store::FormatListDate(stamp, DateOrder::kDayMonthYear), "05/06/07");
    EXPECT_EQ(store::FormatListDate(stamp, DateOrder::kYearMonthDay), "07/06/05");
    EXPECT_EQ(store::FormatListDate(0, DateOrder::kYearMonthDay), "");
}

}  // namespace
