/*
 * Tests DockTransfer, which runs one tape from the portable dictaphone into a dictation file,
 * without any window. ShownView records what the transfer last told the Dock window, Collect
 * gathers the dictations handed over, and LengthTicks measures the wave file written. A transfer
 * goes through Begin, then Start with the loaded DockSettings, then the recorder's reports, and
 * ends in Done, which hands the dictation over, or Close, which deletes it. Begin takes the next
 * number, writes the info file and moves the counter on. Start opens the recorder on the card,
 * sets the mixer's line and level, and listens for the first loud sound. The silence rule that
 * asks for Done is also driven directly with hand-made level reports, and the settings' load, save
 * and line detection are checked on their own.
 */
#include "dock/DockTransfer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio/FrameTicks.h"
#include "audio/MixerControl.h"
#include "audio/WaveFile.h"
#include "dock/DockGround.h"
#include "dock/DockSettings.h"
#include "dock/DockView.h"
#include "store/DictationFiles.h"
#include "store/DictationRecord.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"
#include "support/StorageFaults.h"

namespace {

using dock::DockSettings;
using dock::DockTransfer;

// The Dock window as the transfer sees it: what it was last told to show.
class ShownView final : public dock::DockView {
  public:
    std::string status;
    bool restart = false;
    bool elapsed = false;
    bool meter = false;
    // -1 until the transfer first shows an elapsed time.
    int64_t elapsedTicks = -1;
    int levelReports = 0;
    // Counts every request, so a rule that asks twice for Done shows up as 2.
    int doneRequests = 0;

    void ShowStatus(std::string_view text) override { status = text; }
    void EnableRestart(bool enable) override { restart = enable; }
    void EnableElapsed(bool enable) override { elapsed = enable; }
    void EnableMeter(bool enable) override { meter = enable; }
    void ShowElapsed(int64_t ticks) override { elapsedTicks = ticks; }
    void ShowLevels(const audio::LevelRecord&) override { ++levelReports; }
    void RequestDone() override { ++doneRequests; }
};

// One hand-over as Done reported it: the audio file and whether it is to be sent.
struct HandedOver {
    std::string audioFile;
    bool send = false;
};

class DockTransferTest : public dock_testing::DockGround {
  protected:
    DockSettings Settings() const {
        // Read afresh from the settings file on each call. The card is passed in because the
        // default line depends on the card's line names.
        return dock::LoadDockSettings(installation.settingsFile, *card);
    }
    void BeginAndStart() {
        // 8000 matches the samples per second that DockGround's Play feeds.
        ASSERT_TRUE(transfer.Begin(installation.user, 8000));
        ASSERT_TRUE(transfer.Start(Settings()));
    }
    DockTransfer::HandOver Collect() {
        return [this](const std::string& file, bool send) { handed.push_back({file, send}); };
    }
    int64_t LengthTicks(const std::string& file) const {
        const audio::AudioSourcePtr source = audio::OpenWaveSource(file);
        // Returns -1 when the file cannot be opened as a wave file, so a missing file is told
        // apart from an empty one, which gives 0.
        return source && source->IsValid()
                   ? audio::FramesToTicks(source->GetLength(), source->SampleRate())
                   : -1;
    }

    ShownView view;
    DockTransfer transfer{recorder, view, *card, clock};
    std::vector<HandedOver> handed;
};

TEST_F(DockTransferTest, EachTransferIsANewTapeWithTheNextNumber) {
    // Starting at 12, two Begins give tapes 12 and 13 with the counter at 13 and then 14.
    ASSERT_TRUE(store::WriteInt(installation.user.userFile, store::user_dat::kNextNumber, 12));
    for (const int32_t number : {12, 13}) {
        SCOPED_TRACE(number);
        ASSERT_TRUE(transfer.Begin(installation.user, 8000));
        EXPECT_EQ(transfer.Number(), number);
        const store::DictationPaths paths =
            store::DictationPathsIn(installation.user.currentFolder, number);
        EXPECT_EQ(transfer.AudioFile(), paths.audio);
        EXPECT_EQ(store::ReadText(paths.info, "file", "name"), "Tape " + std::to_string(number));
        EXPECT_EQ(store::ReadInt(paths.info, "file", "number", 0), number);
        EXPECT_GT(store::ReadInt(paths.info, "file", "date", 0), 0);
        // The counter moves on at once, whatever becomes of the transfer.
        EXPECT_EQ(store::ReadInt(installation.user.userFile, store::user_dat::kNextNumber),
                  number + 1);
    }
    // Beginning again closed the first transfer, which was never handed over.
    EXPECT_FALSE(
        std::filesystem::exists(store::DictationPathsIn(installation.user.currentFolder, 12).info));
}

TEST_F(DockTransferTest, RecordsFromTheFirstLoudSoundAndHandsTheDictationOver) {
    BeginAndStart();
    EXPECT_EQ(view.status, dock::kListeningText);
    EXPECT_FALSE(view.restart);
    EXPECT_TRUE(view.elapsed);  // listening
    // One quiet second leaves the recorder waiting for voice, so that second is not in the file.
    Play(1.0, 0);
    EXPECT_FALSE(transfer.Recording());
    EXPECT_EQ(recorder.GetState(), audio::SoundRecorder::State::WaitingForVoice);
    Play(2.0);
    EXPECT_TRUE(transfer.Recording());
    EXPECT_EQ(view.status, dock::kRecordingText);
    EXPECT_TRUE(view.restart);
    EXPECT_TRUE(view.meter);
    // Two seconds of sound come to about 20000 ticks, that is 10000 ticks a second.
    EXPECT_NEAR(view.elapsedTicks, 20000, 1000);

    const std::string audioFile = transfer.AudioFile();
    const std::string name = "Minutes of Tuesday";
    const std::string notes = "Two speakers.\nLetters at the end.";
    // The name and notes are passed by pointer. A null pointer means the author left that field
    // alone.
    ASSERT_TRUE(transfer.Done({&name, &notes}, true, Collect()));
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].audioFile, audioFile);
    EXPECT_TRUE(handed[0].send);
    // After Done the transfer holds no dictation: Number is 0 and AudioFile is empty.
    EXPECT_EQ(transfer.Number(), 0);
    EXPECT_TRUE(transfer.AudioFile().empty());
    EXPECT_EQ(recorder.GetState(), audio::SoundRecorder::State::Stopped);
    EXPECT_FALSE(view.restart);
    // About 20000 ticks: only the loud two seconds were written, not the quiet second before them.
    EXPECT_NEAR(LengthTicks(audioFile), 20000, 1500);
    const store::DictationPaths paths = store::DictationPathsIn(installation.user.currentFolder, 1);
    EXPECT_EQ(store::ReadText(paths.info, "file", "name"), name);
    EXPECT_EQ(store::LoadNotes(installation.user, 1), notes);

    // Closing afterwards deletes nothing of a dictation handed over.
    transfer.Close();
    EXPECT_TRUE(std::filesystem::exists(paths.audio));
    EXPECT_TRUE(std::filesystem::exists(paths.info));
}

TEST_F(DockTransferTest, DoneKeepsTheTapeNameAndWritesNoNotesTheAuthorLeftAlone) {
    struct Case {
        const char* label;
        bool nameGiven;
        std::string name;
        std::string expectedName;
    };
    // A null name keeps "Tape N". An empty name that was given also keeps it, and only a typed
    // name replaces it. Each case takes the next number, 1 to 3.
    const Case cases[] = {
        {"untouched", false, "", "Tape 1"},
        {"emptied", true, "", "Tape 2"},
        {"typed", true, "Site visit", "Site visit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The same transfer begins again for each case, after the previous case's dictation was
        // already handed over.
        BeginAndStart();
        const int32_t number = transfer.Number();
        // Notes are null in every case, so no notes file may appear.
        ASSERT_TRUE(transfer.Done({c.nameGiven ? &c.name : nullptr, nullptr}, false, Collect()));
        const store::DictationPaths paths =
            store::DictationPathsIn(installation.user.currentFolder, number);
        EXPECT_EQ(store::ReadText(paths.info, "file", "name"), c.expectedName);
        EXPECT_FALSE(std::filesystem::exists(paths.notes));
        ASSERT_FALSE(handed.empty());
        EXPECT_FALSE(handed.back().send);
        // Done without any sound still hands the dictation over, with what its file holds.
        EXPECT_EQ(LengthTicks(paths.audio), 0);
    }
}

TEST_F(DockTransferTest, CancelDeletesTheDictationButTheNumberStaysUsed) {
    BeginAndStart();
    Play(1.5);
    const store::DictationPaths paths = store::DictationPathsIn(installation.user.currentFolder, 1);
    ASSERT_TRUE(std::filesystem::exists(paths.audio));
    // Close without Done deletes both files and hands nothing over.
    transfer.Close();
    EXPECT_FALSE(std::filesystem::exists(paths.audio));
    EXPECT_FALSE(std::filesystem::exists(paths.info));
    EXPECT_EQ(recorder.GetState(), audio::SoundRecorder::State::Stopped);
    EXPECT_TRUE(handed.empty());
    ASSERT_TRUE(transfer.Begin(installation.user, 8000));
    // 2, not 1: the cancelled tape's number is not reused.
    EXPECT_EQ(transfer.Number(), 2);
}

TEST_F(DockTransferTest, RestartEmptiesTheAudioFileAndListensAgain) {
    BeginAndStart();
    Play(1.5);
    ASSERT_TRUE(transfer.Recording());
    // Start while recording is the Restart. The file is emptied and the transfer listens for sound
    // again.
    ASSERT_TRUE(transfer.Start(Settings()));
    EXPECT_FALSE(transfer.Recording());
    EXPECT_FALSE(view.restart);
    EXPECT_EQ(view.status, dock::kListeningText);
    EXPECT_EQ(LengthTicks(transfer.AudioFile()), 0);
    Play(1.0);
    EXPECT_TRUE(transfer.Recording());
    ASSERT_TRUE(transfer.Done({}, false, Collect()));
    ASSERT_EQ(handed.size(), 1u);
    // About 10000 ticks for the one second after Restart. The 1.5 s before it was thrown away.
    EXPECT_NEAR(LengthTicks(handed[0].audioFile), 10000, 1500) << "only what came after Restart";
}

TEST_F(DockTransferTest, ABusyOrMissingSoundCardSaysSoAndRestartTriesAgain) {
    ASSERT_TRUE(transfer.Begin(installation.user, 8000));
    DockSettings settings = Settings();
    // Device 7 does not exist on the lined card, whose virtual side is read only at index 0.
    settings.device = 7;  // no such card
    EXPECT_FALSE(transfer.Start(settings));
    EXPECT_EQ(view.status, dock::kCannotStartText);
    EXPECT_TRUE(view.restart) << "Restart is how the author tries again";
    // A failed Start keeps the files and enables Restart.
    EXPECT_TRUE(std::filesystem::exists(transfer.AudioFile())) << "the files stay until Done";
    platform::audio::VirtualDeviceFaults busy;
    busy.busy = true;
    // A busy capture device fails Start the same way. Clearing the faults lets the next Start
    // listen normally.
    card->Virtual().Capture(0)->SetFaults(busy);
    EXPECT_FALSE(transfer.Start(Settings()));
    EXPECT_EQ(view.status, dock::kCannotStartText);
    card->Virtual().Capture(0)->SetFaults({});
    EXPECT_TRUE(transfer.Start(Settings()));
    EXPECT_EQ(view.status, dock::kListeningText);
    EXPECT_FALSE(view.restart);
}

TEST_F(DockTransferTest, AFaultDuringTheTransferIsNamedAndKeepsWhatWasRecorded) {
    BeginAndStart();
    Play(1.0);
    ASSERT_TRUE(transfer.Recording());
    // The card is unplugged.
    platform::audio::VirtualDeviceFaults unplugged;
    unplugged.fails = true;
    // The capture device fails partway through. The half second after the fault is not written, so
    // the file keeps about 10000 ticks from the loud second before it.
    card->Virtual().Capture(0)->SetFaults(unplugged);
    Play(0.5);
    EXPECT_EQ(recorder.GetState(), audio::SoundRecorder::State::Stopped);
    EXPECT_EQ(view.status, dock::kCardStoppedText);
    EXPECT_TRUE(view.restart);
    EXPECT_FALSE(transfer.Recording());
    // A fault does not ask for Done. The author decides by Restart or Done.
    EXPECT_EQ(view.doneRequests, 0);
    EXPECT_NEAR(LengthTicks(transfer.AudioFile()), 10000, 1500);

    // The disk fills up.
    card->Virtual().Capture(0)->SetFaults({});
    ASSERT_TRUE(transfer.Start(Settings()));
    Play(1.0);
    {
        // Limits the disk to the audio file's size at this moment, so the next writes fail. The
        // limit ends with the block.
        const testing_support::FullDisk full(std::filesystem::file_size(transfer.AudioFile()));
        Play(0.5);
    }
    EXPECT_EQ(recorder.GetState(), audio::SoundRecorder::State::Stopped);
    EXPECT_EQ(view.status, std::string(dock::kCannotStoreText) + "\nThe disk is full.");
    EXPECT_TRUE(view.restart);
    // Done still hands over what reached the disk, more than half a second of it.
    ASSERT_TRUE(transfer.Done({}, false, Collect()));
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_GT(LengthTicks(handed[0].audioFile), 5000);

    // A folder that does not take the file is not the sound card's fault.
    ASSERT_TRUE(transfer.Begin(installation.user, 8000));
    testing_support::ReadOnlyFolder locked(installation.user.currentFolder);
    // Where the folder cannot be made read-only the check is skipped rather than failed.
    if (!locked.Locked()) GTEST_SKIP() << "the folder cannot be made read-only here";
    EXPECT_FALSE(transfer.Start(Settings()));
    // The folder fault is reported with its own reason, not as a sound card problem.
    EXPECT_EQ(view.status, "Unable to start transfer.\nThe dictation folder is read-only.");
    EXPECT_EQ(recorder.GetState(), audio::SoundRecorder::State::Stopped);
    locked.Unlock();
}

// The automatic Done, with the recorder's reports made by hand: levels in dB at times in ms.
TEST_F(DockTransferTest, FifteenSecondsOfQuietAfterSoundAskForDone) {
    // A level report at a time in ms, with one dB level per channel.
    struct Report {
        int64_t ms;
        std::vector<int> levels;  // one per channel
    };
    struct Case {
        const char* label;
        bool voiceStarted;
        std::vector<Report> reports;
        int doneRequests;
    };
    // The activate level is -15 dB. A report louder than it is sound, and equal or quieter is
    // quiet. Done is asked once 15000 ms have passed since the last sound. For example, sound at
    // 900 and quiet at 15500 is 14600 ms, too few, while 15900 is exactly 15000. Sound at 10000
    // moves the start, so 24000 is short and 25000 asks. Reports at 15000 and 16000 still ask only
    // once.
    const Case cases[] = {
        {"quiet for 14 s", true, {{0, {0}}, {14000, {-40}}}, 0},
        {"quiet for 15 s", true, {{0, {0}}, {14000, {-40}}, {15000, {-40}}, {16000, {-40}}}, 1},
        // A report that comes late must not let the moment pass.
        {"the report at 15 s came late", true, {{0, {0}}, {14000, {-40}}, {17000, {-40}}}, 1},
        {"sound again in between",
         true,
         {{0, {0}}, {10000, {-3}}, {24000, {-40}}, {25000, {-40}}},
         1},
        {"exactly the activate level is quiet", true, {{0, {0}}, {15000, {-15}}}, 1},
        // Nothing was ever recorded: the Dock waits for the tape however long it takes.
        {"never loud", false, {{0, {-40}}, {15000, {-40}}, {600000, {-40}}}, 0},
        // Stereo: the louder of the first two channels decides.
        {"left loud", true, {{0, {0, -40}}, {14000, {-6, -40}}, {28000, {-40, -40}}}, 0},
        {"right loud", true, {{0, {-40, 0}}, {14000, {-40, -6}}, {28000, {-40, -40}}}, 0},
        {"third channel only", true, {{0, {0}}, {14000, {-40, -40, 0}}, {15000, {-40, -40, 0}}}, 1},
        {"no channels", true, {{0, {0}}, {15000, {}}}, 1},
        // Counted in milliseconds: 14.6 s of quiet that spans 15 whole seconds is not enough.
        {"sound at 0.9 s, quiet at 15.5 s", true, {{900, {0}}, {15500, {-40}}}, 0},
        {"sound at 0.9 s, quiet at 15.9 s", true, {{900, {0}}, {15900, {-40}}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ShownView shown;
        int64_t now = 0;
        // A fresh transfer for each case, with a clock that reads the case's own now, so no case
        // inherits another's last sound.
        DockTransfer rule(recorder, shown, *card, [&now] { return now; });
        rule.SetActivateLevel(-15);
        // Without VoiceStarted no sound has been recorded, so quiet never asks for Done.
        if (c.voiceStarted) rule.VoiceStarted(0);
        for (const Report& report : c.reports) {
            now = report.ms;
            audio::LevelRecord levels;
            // The channel count comes from the report's vector, so an empty vector is a report
            // with no channels, which counts as quiet.
            levels.channels = static_cast<uint8_t>(report.levels.size());
            for (size_t i = 0; i < report.levels.size(); ++i)
                levels.levels[i] = static_cast<int8_t>(report.levels[i]);
            rule.Levels(0, levels);
        }
        EXPECT_EQ(shown.doneRequests, c.doneRequests);
    }
}

TEST_F(DockTransferTest, ATapeThatStopsEndsTheTransferBySilenceThroughTheRecorder) {
    BeginAndStart();
    Play(2.0);
    ASSERT_TRUE(transfer.Recording());
    // 14 s of quiet after two loud seconds does not yet ask for Done. The next 1.5 s passes 15 s
    // and asks once.
    Play(14.0, 0);
    EXPECT_EQ(view.doneRequests, 0);
    Play(1.5, 0);
    EXPECT_EQ(view.doneRequests, 1);
    // The quiet after the tape is cut away: its sound is what remains (and 50 ms after it).
    EXPECT_TRUE(transfer.Done({}, false, Collect()));
    ASSERT_EQ(handed.size(), 1u);
    // 20000 ticks of sound plus 500, the 50 ms kept after it.
    EXPECT_NEAR(LengthTicks(handed[0].audioFile), 20000 + 500, 1000);
}

TEST_F(DockTransferTest, TheLineInputIsChosenUntilTheAuthorChoosesAnother) {
    // The last line whose name holds "LINE" in any case.
    for (const auto& [lines, expected] : std::vector<std::pair<std::vector<std::string>, int>>{
             {{"Mic", "Line", "CD", "Aux"}, 1},
             {{"Line In", "Mic", "line 2"}, 2},
             {{"Mic", "CD"}, audio::kSystemRecordMixerLine},
             {{}, audio::kSystemRecordMixerLine}}) {
        dock_testing::LinedBackend lined(lines);
        EXPECT_EQ(dock::FindLineInput(0, lined), expected);
        EXPECT_EQ(dock::LoadDockSettings(installation.settingsFile, lined).line, expected);
    }
    const DockSettings defaults = Settings();
    // With nothing stored: device 0, record volume 0 dB, activate -15 dB and auto-send off.
    EXPECT_EQ(defaults.device, 0);
    EXPECT_EQ(defaults.volumeDb, 0);
    EXPECT_EQ(defaults.activateDb, -15);
    EXPECT_FALSE(defaults.autoSend);

    // Starting sets the card's mixer to the chosen line and level.
    BeginAndStart();
    EXPECT_EQ(card->Log().selected, 1);
    EXPECT_EQ(card->Log().recordMaster, audio::MixerValueForLevel(0));
    // A new record volume goes to the mixer at once, without a new Start.
    transfer.SetRecordVolume(-6);
    EXPECT_EQ(card->Log().recordMaster, audio::MixerValueForLevel(-6));

    // What the author chose is kept, the mixer left alone (−1) included.
    const DockSettings chosen{0, -1, 6, -27, true};
    ASSERT_TRUE(dock::SaveDockSettings(installation.settingsFile, chosen));
    const DockSettings read = Settings();
    EXPECT_EQ(read.line, -1);
    EXPECT_EQ(read.volumeDb, 6);
    EXPECT_EQ(read.activateDb, -27);
    EXPECT_TRUE(read.autoSend);
    // Levels are stored as text with "dB", and auto-send as true or false.
    EXPECT_EQ(store::ReadText(installation.settingsFile, "settings", "dockactivate"), "-27dB");
    EXPECT_EQ(store::ReadText(installation.settingsFile, "settings", "dockautosend"), "true");
}

}  // namespace
