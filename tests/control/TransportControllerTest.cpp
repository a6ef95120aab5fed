/*
 * Tests the transport controller against a virtual sound backend whose clock the test moves by
 * hand. It covers playback speed and position, winding, overwrite and insert recording, faults
 * from the card and the disk, the level meter and control commands. A fixture builds an
 * installation in a temporary folder, a player and a recorder on the backend, and a RecordingView
 * that notes what the transport asks the window to show or do. Time passes only when a test calls
 * Advance on the backend and pumps the main dispatcher. Positions are ticks: by the tests' labels
 * 80000 frames at 8000 Hz is 10 s and 100000 ticks.
 */
#include "control/TransportController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/ClockPlaybackWait.h"
#include "audio/FrameTicks.h"
#include "audio/InsertProgress.h"
#include "audio/SoundPlayer.h"
#include "audio/SoundRecorder.h"
#include "audio/WaveFile.h"
#include "platform/Dispatcher.h"
#include "platform/audio/virtual/VirtualAudioBackend.h"
#include "platform/audio/virtual/VirtualCaptureInput.h"
#include "platform/audio/virtual/VirtualPlaybackOutput.h"
#include "store/DictationFiles.h"
#include "store/DictationRecord.h"
#include "store/Installation.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"
#include "store/StorageError.h"
#include "support/RampWave.h"
#include "support/StorageFaults.h"
#include "support/TestFolder.h"
#include "support/TestInstallation.h"

namespace {

using control::RecordState;
using control::TransportFault;
using control::WindDirection;
using testing_support::ReadAll;
using testing_support::TestFolder;
using testing_support::WriteRampWave;

// A window as the transport sees it: it remembers what it was told to show, makes new
// dictations in the user's folder and runs inserts without a progress window.
class RecordingView final : public control::TransportView, public audio::InsertProgress {
  public:
    // Holds the installation so NewDictation can create dictations in the user's folder.
    explicit RecordingView(store::Installation& installation) : m_installation(installation) {}

    // Must be set before NewDictation runs, because that calls back into the transport; the
    // fixture sets it in its constructor.
    control::TransportController* transport = nullptr;
    int32_t position = -1;
    int32_t length = -1;
    bool playing = false;
    RecordState recordState = RecordState::kStopped;
    bool insertMode = false;
    int speed = -1;
    audio::LevelRecord levels;
    int levelReports = 0;
    std::vector<TransportFault> faults;
    std::vector<int> faultErrors;
    int recordingsEnded = 0;
    std::vector<std::string> calls;  // the window commands asked for
    // The answer KeepUnplacedRecording gives. With false, the transport leaves the temporary
    // recording where it is.
    bool keepUnplaced = true;
    std::vector<std::string> unplaced;  // the recordings handed over, and their contents
    std::vector<std::string> unplacedContents;

    void ShowPosition(int32_t ticks, int32_t lengthTicks) override {
        position = ticks;
        length = lengthTicks;
    }
    void ShowPlaying(bool on) override { playing = on; }
    void ShowRecordState(RecordState state, bool insert) override {
        recordState = state;
        insertMode = insert;
    }
    // Only the insert flag is kept; the second argument is ignored.
    void ShowInsertMode(bool insert, bool) override { insertMode = insert; }
    void ShowSpeed(int shown) override { speed = shown; }
    void ShowLevels(const audio::LevelRecord& shown) override {
        levels = shown;
        ++levelReports;
    }
    // Logged as "rewind down", "wind up" and so on, so a test can check the order of button
    // states.
    void ShowWindButton(WindDirection direction, bool down) override {
        calls.push_back(std::string(direction == WindDirection::kRewind ? "rewind" : "wind") +
                        (down ? " down" : " up"));
    }
    void ShowFault(TransportFault fault, int error) override {
        faults.push_back(fault);
        faultErrors.push_back(error);
    }
    void RecordingEnded() override { ++recordingsEnded; }
    // Creates the next dictation in the user's folder and makes it current through the transport.
    // When the number returned is not above 0, no dictation is set.
    void NewDictation() override {
        calls.push_back("new");
        const int32_t number = store::CreateDictation(m_installation.user);
        if (number > 0)
            transport->SetDictation(
                store::DictationPathsIn(m_installation.user.currentFolder, number).audio);
    }
    // Runs the insert at once, with this object as its progress; IsCancelled always answers false,
    // so it never cancels.
    audio::InsertResult InsertRecording(const std::string& dictation, const std::string& recording,
                                        int64_t insertTicks, const std::string& tail) override {
        return audio::InsertRecording(dictation, recording, insertTicks, tail, *this);
    }
    void InsertIncomplete(const std::string&, const std::string&) override {
        calls.push_back("incomplete");
    }
    // Reads the contents right away, because after a true answer the transport removes the file,
    // as the stereo test checks.
    bool KeepUnplacedRecording(const std::string& recording) override {
        unplaced.push_back(recording);
        unplacedContents.push_back(testing_support::ReadFile(recording));
        return keepUnplaced;
    }
    void RestoreAndActivate() override { calls.push_back("restore"); }
    void Minimize() override { calls.push_back("minimize"); }
    void SendDictation() override { calls.push_back("send"); }

    void SetProgress(double) override {}
    bool IsCancelled() override { return false; }

  private:
    store::Installation& m_installation;
};

// Members are built in declaration order, so the transport is built last, from the installation,
// player, recorder and view above it. The constructor creates the user folders, points the view
// back at the transport and attaches it. The destructor stops the transport before any member is
// destroyed.
class TransportControllerTest : public ::testing::Test {
  protected:
    TransportControllerTest() {
        EXPECT_TRUE(store::CreateUserFolders(installation.user));
        view.transport = &transport;
        transport.Attach();
    }
    ~TransportControllerTest() override { transport.Stop(); }

    // A dictation named `name` with `frames` frames of a quiet ramp at `rate`, made current.
    int32_t UseDictation(const std::string& name, uint32_t rate = 0, uint32_t frames = 0) {
        // Creates and renames the dictation and, given frames, fills it before making it current.
        // With no frames it has no sound, which "Empty" and "Not yet recorded" need.
        const int32_t number = store::CreateDictation(installation.user);
        EXPECT_GT(number, 0);
        EXPECT_TRUE(store::RenameDictation(installation.user, number, name));
        if (frames > 0) WriteRampWave(Audio(number), rate, frames);
        transport.SetDictation(Audio(number));
        return number;
    }
    std::string Audio(int32_t number) const {
        return store::DictationPathsIn(installation.user.currentFolder, number).audio;
    }
    // Any state but Stopped counts as recording, WaitingForVoice included.
    bool Recording() const { return recorder.GetState() != audio::SoundRecorder::State::Stopped; }
    // The author speaks for one second at `rate` (a 500 Hz square wave, which survives
    // resampling) while the clock runs on and the transport hears the recorder's reports.
    void SpeakForOneSecond(uint32_t rate = 8000) {
        std::vector<int16_t> loud(rate);
        // The wave has a 16-sample period: eight samples at 8192, then eight at -8192.
        for (size_t i = 0; i < loud.size(); ++i) loud[i] = (i / 8 % 2 == 0) ? 8192 : -8192;
        backend.Capture(0)->Feed(loud);
        // Ten 100 ms steps make the second. Pumping after each step lets the transport see the
        // recorder's reports as they come, not all at the end.
        for (int step = 0; step < 10; ++step) {
            backend.Advance(100);
            platform::MainDispatcher().Pump();
        }
    }
    // Lets the device play `ms` of sound a buffer at a time and the transport hear about it.
    void PlayFor(int ms) {
        // The worker queues its first buffers before any time passes.
        ASSERT_TRUE(backend.Clock().WaitUntilIdle());
        // Steps 100 ms at a time and waits for the worker after each, so ms is rounded up to whole
        // steps: 300 gives three steps, and 250 also gives three.
        for (int done = 0; done < ms; done += 100) {
            backend.Advance(100);
            ASSERT_TRUE(backend.Clock().WaitUntilIdle());
            platform::MainDispatcher().Pump();
        }
    }

    TestFolder folder;
    store::Installation installation = testing_support::InstallationIn(folder);
    platform::audio::VirtualAudioBackend backend;
    // Playback waits on the backend's clock, so the player moves on only when the test advances
    // it.
    testing_support::ClockPlaybackWait playbackWait{backend.Clock()};
    audio::SoundPlayer player{backend, platform::MainDispatcher(), playbackWait};
    audio::SoundRecorder recorder{backend, platform::MainDispatcher()};
    RecordingView view{installation};
    control::TransportController transport{installation, player, recorder, view};
};

// --- Playing ---

TEST_F(TransportControllerTest, ResumeNearTheEndStartsAgainFromTheBeginning) {
    struct Case {
        int32_t position;
        int32_t startsAt;
    };
    // 60 s: within the last 0.5 s starts over, before it resumes where it was.
    const Case cases[] = {{598000, 0}, {595000, 0}, {594000, 594000}, {0, 0}};
    // 480000 frames at 8000 Hz is 60 s, or 600000 ticks, and the last 0.5 s begins at 595000. So
    // 598000 and 595000 start over at 0, while 594000 resumes where it is.
    UseDictation("Sixty", 8000, 480000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        transport.SetPosition(c.position);
        transport.Play(true);
        EXPECT_TRUE(player.IsOpen());
        EXPECT_TRUE(view.playing);
        EXPECT_EQ(transport.Position(), c.startsAt);
        EXPECT_EQ(view.position, c.startsAt);
        // Stopping closes the player, so each case starts from a stopped transport.
        transport.Stop();
        EXPECT_FALSE(player.IsOpen());
        EXPECT_FALSE(view.playing);
    }
}

TEST_F(TransportControllerTest, SpeedsAreStoredAndPlayAtOnce) {
    struct Case {
        int speed;
        int32_t afterOneSecond;  // the place in the recording after 1 s of listening
    };
    // From 20000 ticks, one second of listening moves 5000 ticks at speed 0, 10000 at speed 1 and
    // 15000 at speed 2, giving 25000, 30000 and 35000.
    const Case cases[] = {{0, 25000}, {2, 35000}, {1, 30000}};
    UseDictation("Ten", 8000, 80000);
    EXPECT_EQ(view.speed, 1);  // nothing stored yet: normal
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        transport.Stop();
        transport.SetPosition(20000);
        transport.SetSpeed(c.speed);
        // SetSpeed starts playback even from a stopped transport, which is why each case stops
        // first.
        EXPECT_TRUE(player.IsOpen());
        EXPECT_EQ(transport.PlaySpeed(), c.speed);
        EXPECT_EQ(view.speed, c.speed);
        EXPECT_EQ(store::ReadInt(installation.settingsFile, store::settings_ini::kPlaySpeed),
                  c.speed);
        // Whatever the speed, the position is the place in the recording.
        EXPECT_EQ(transport.Position(), 20000);
        PlayFor(1000);
        // Within one buffer of sound: the speeds lie 5000 ticks apart.
        EXPECT_NEAR(transport.Position(), c.afterOneSecond, 2000);
    }
}

TEST_F(TransportControllerTest, WithoutSoundPlayDoesNothing) {
    // A dictation without sound, and then no dictation at all, must neither open the player nor
    // report a fault.
    UseDictation("Empty");
    transport.Play(true);
    EXPECT_FALSE(player.IsOpen());
    EXPECT_TRUE(view.faults.empty());
    transport.SetDictation({});
    transport.Play(true);
    EXPECT_FALSE(player.IsOpen());
}

TEST_F(TransportControllerTest, GoToStartAndEndMoveThePosition) {
    UseDictation("Ten", 8000, 80000);
    transport.SetPosition(30000);
    // Stopped, the end is the full 100000 ticks. While playing, it is one second earlier, 90000,
    // so something is still heard.
    transport.GoToEnd();
    EXPECT_EQ(transport.Position(), 100000);
    transport.GoToStart();
    EXPECT_EQ(transport.Position(), 0);
    // While playing, the end leaves one second to hear.
    transport.Play(false);
    ASSERT_TRUE(player.IsOpen());
    transport.GoToEnd();
    EXPECT_EQ(transport.Position(), 90000);
    transport.GoToStart();
    EXPECT_EQ(transport.Position(), 0);
    EXPECT_TRUE(player.IsOpen());
}

TEST_F(TransportControllerTest, PositionBarStepsStayWithinTheDictation) {
    struct Case {
        const char* label;
        int32_t position;
        void (control::TransportController::*step)();
        int32_t expected;
    };
    // Steps move 20000 ticks and clamp: back from 15000 stops at 0, and on from 90000 stops at the
    // 100000 end.
    const Case cases[] = {
        {"back at 1.5 s", 15000, &control::TransportController::StepBack, 0},
        {"back at 5 s", 50000, &control::TransportController::StepBack, 30000},
        {"on 1 s before the end", 90000, &control::TransportController::StepForward, 100000},
        {"on at 2 s", 20000, &control::TransportController::StepForward, 40000},
    };
    UseDictation("Ten", 8000, 80000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        transport.SetPosition(c.position);
        (transport.*c.step)();
        EXPECT_EQ(transport.Position(), c.expected);
    }
    // A place on the bar: that share of the length.
    transport.SeekToHundredths(50);
    // Fifty hundredths of the 100000-tick length.
    EXPECT_EQ(transport.Position(), 50000);
}

// --- Winding ---

TEST_F(TransportControllerTest, RewindHeldWhilePlayingIsHeardAndPlaysOnWhenReleased) {
    UseDictation("Ten", 8000, 80000);
    transport.SetPosition(50000);
    transport.Play(true);
    ASSERT_TRUE(player.IsOpen());

    // Pressing rewind while playing keeps the player open and first jumps back: from 50000 the
    // position lands at or before 45000 but after 40000.
    transport.PressWind(WindDirection::kRewind);
    EXPECT_TRUE(player.IsOpen());
    EXPECT_TRUE(transport.IsWinding());
    // Winding backwards starts half a second before the place that was playing.
    EXPECT_LE(transport.Position(), 45000);
    EXPECT_GT(transport.Position(), 40000);
    // It is heard while held.
    platform::audio::VirtualPlaybackOutput& output = *backend.Playback(0);
    // Clearing first means heard holds only what the 300 ms of winding produced. Over 2000 samples
    // with some nonzero shows the winding is audible.
    output.ClearPlayed();
    PlayFor(300);
    const std::vector<int16_t> heard = output.Played();
    EXPECT_GT(heard.size(), 2000u);
    EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](int16_t v) { return v != 0; }));
    const int32_t reached = transport.Position();
    transport.ReleaseWind();
    EXPECT_TRUE(player.IsOpen());
    EXPECT_FALSE(transport.IsWinding());
    // Plays on from there (within the tick that frames and ticks round to).
    EXPECT_NEAR(transport.Position(), reached, 1);
    EXPECT_TRUE(view.playing);
    // Playing on is normal playback again: another hold winds once more.
    transport.PressWind(WindDirection::kRewind);
    // A second hold jumps back again, at least 5000 ticks from where the first wind ended, with 10
    // ticks allowed for rounding.
    EXPECT_LE(transport.Position(), reached - 5000 + 10);
    transport.ReleaseWind();
}

TEST_F(TransportControllerTest, FastForwardHeldWhileStoppedStopsWhenReleased) {
    UseDictation("Ten", 8000, 80000);
    transport.SetPosition(20000);
    // Fast forward while stopped opens the player at the current place without moving it. After
    // one second of clock the position must pass 32000, more than the 30000 normal playback would
    // reach.
    transport.PressWind(WindDirection::kFastForward);
    EXPECT_TRUE(player.IsOpen());
    EXPECT_EQ(transport.Position(), 20000);
    PlayFor(1000);
    // Faster than real time from the first second on.
    EXPECT_GT(transport.Position(), 20000 + 12000);
    transport.ReleaseWind();
    // Winding that began from a stopped transport closes the player on release instead of playing
    // on.
    EXPECT_FALSE(player.IsOpen());
    EXPECT_FALSE(view.playing);
}

TEST_F(TransportControllerTest, FastForwardWhileRecordingJustStopsTheRecording) {
    UseDictation("Ten", 8000, 80000);
    transport.Record();
    ASSERT_TRUE(Recording());
    // While recording, fast forward only stops the recorder; no playback opens on the press or on
    // the release.
    transport.PressWind(WindDirection::kFastForward);
    EXPECT_FALSE(Recording());
    EXPECT_FALSE(player.IsOpen());
    transport.ReleaseWind();
    EXPECT_FALSE(player.IsOpen());
}

TEST_F(TransportControllerTest, WindingThatEndedOtherwiseLeavesNoPlaybackBehind) {
    UseDictation("Ten", 8000, 80000);
    // Rewind from the menu while playing, stopped: the mark to play on is gone, so a wind
    // button held while recording later just stops the recording.
    transport.SetPosition(50000);
    transport.Play(true);
    // StartRewind opens winding without a held button. Stop then ends it, so the later press and
    // release while recording must act as if no winding had happened.
    transport.StartRewind();
    ASSERT_TRUE(player.IsOpen());
    transport.Stop();
    transport.Record();
    ASSERT_TRUE(Recording());
    transport.PressWind(WindDirection::kFastForward);
    transport.ReleaseWind();
    EXPECT_FALSE(Recording());
    EXPECT_FALSE(player.IsOpen());
}

// --- Recording ---

TEST_F(TransportControllerTest, RecordOverwritesFromThePositionKeepingWhatLiesBefore) {
    struct Case {
        const char* label;
        uint32_t fileRate;
        uint32_t fileFrames;
        int settingRate;
        int32_t position;
        uint32_t recordedRate;
        uint32_t keptFrames;
        int32_t startsAt;
    };
    // At 0.3 s nothing is kept and the setting's 11025 Hz is used. At 10 s of a 20 s file, the
    // first 80000 frames are kept at the file's 8000 Hz. At 10 s of a 5 s file, recording starts
    // at the file's end, 50000 ticks. An 11025 Hz file keeps its own rate over an 8000 Hz setting.
    const Case cases[] = {
        {"0.3 s replaces everything", 8000, 160000, 11025, 3000, 11025, 0, 3000},
        {"10 s keeps the first 10 s", 8000, 160000, 11025, 100000, 8000, 80000, 100000},
        {"10 s of a 5 s file continues at its end", 8000, 40000, 8000, 100000, 8000, 40000, 50000},
        {"the file's own rate", 11025, 220500, 8000, 100000, 11025, 110250, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The rate setting is rewritten before each case's dictation is made, so it applies to
        // that recording.
        ASSERT_TRUE(store::WriteInt(installation.user.userFile, store::user_dat::kSampleRate,
                                    c.settingRate));
        const int32_t number = UseDictation("Old", c.fileRate, c.fileFrames);
        uint32_t rate = 0;
        uint32_t fullScale = 0;
        const std::vector<audio::Sample> old = ReadAll(Audio(number), &rate, &fullScale);
        ASSERT_EQ(old.size(), c.fileFrames);
        transport.SetPosition(c.position);

        transport.Record();
        EXPECT_EQ(transport.Position(), c.startsAt);
        // Record first waits for voice; the state turns to recording only once SpeakForOneSecond
        // feeds loud input.
        ASSERT_EQ(recorder.GetState(), audio::SoundRecorder::State::WaitingForVoice);
        EXPECT_EQ(view.recordState, RecordState::kWaitingForVoice);
        SpeakForOneSecond(c.recordedRate);
        EXPECT_EQ(view.recordState, RecordState::kRecording);
        EXPECT_GT(transport.Position(), c.startsAt);
        transport.Stop();
        EXPECT_FALSE(Recording());
        EXPECT_EQ(view.recordState, RecordState::kStopped);

        const std::vector<audio::Sample> samples = ReadAll(Audio(number), &rate, &fullScale);
        EXPECT_EQ(rate, c.recordedRate);
        ASSERT_GT(samples.size(), c.keptFrames + c.recordedRate / 2);
        // The kept frames must match the old file exactly.
        EXPECT_TRUE(std::equal(old.begin(), old.begin() + c.keptFrames, samples.begin()));
        // The length is the new one, shorter than the old 20 s where the recording ended
        // sooner.
        EXPECT_EQ(transport.Length(),
                  audio::FramesToTicks(static_cast<int64_t>(samples.size()), rate));
        EXPECT_LE(transport.Position(), transport.Length());
        // The recording begins right after the kept frames.
        EXPECT_GT(static_cast<uint32_t>(std::abs(samples[c.keptFrames])), fullScale / 8);
    }
    // Each case ends one recording, four in all.
    EXPECT_EQ(view.recordingsEnded, 4);
}

TEST_F(TransportControllerTest, RecordWithoutADictationMakesOne) {
    // With no current dictation, Record asks the window for one, which the view creates as number
    // 1 and sets before recording starts.
    transport.Record();
    EXPECT_EQ(view.calls, std::vector<std::string>{"new"});
    EXPECT_TRUE(Recording());
    EXPECT_EQ(transport.Dictation(), Audio(1));
}

TEST_F(TransportControllerTest, InsertModeRecordingGoesInAtThePositionAndKeepsTheRest) {
    struct Case {
        const char* label;
        uint32_t fileRate;
        int settingRate;
        bool forgottenWhileRecording;  // the window closed
    };
    const Case cases[] = {{"same rate", 8000, 8000, false},
                          {"recorded at another rate", 11025, 8000, false},
                          {"dictation forgotten while recording", 8000, 8000, true}};
    // Insert mode is toggled once and stays on for all three cases.
    transport.ToggleInsertMode();
    EXPECT_TRUE(view.insertMode);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(store::WriteInt(installation.user.userFile, store::user_dat::kSampleRate,
                                    c.settingRate));
        // Each file is 60 s long and its first 10 s are kept, since position 100000 is 10 s at any
        // rate.
        const uint32_t fileFrames = c.fileRate * 60;
        const uint32_t keptFrames = c.fileRate * 10;
        const int32_t number = UseDictation("Old", c.fileRate, fileFrames);
        uint32_t rate = 0;
        uint32_t fullScale = 0;
        const std::vector<audio::Sample> old = ReadAll(Audio(number), &rate, &fullScale);
        ASSERT_EQ(old.size(), fileFrames);
        transport.SetPosition(100000);

        transport.Record();
        ASSERT_EQ(recorder.GetState(), audio::SoundRecorder::State::WaitingForVoice);
        // The input is spoken at the setting's rate, yet the finished file must keep the file's
        // own rate.
        SpeakForOneSecond(static_cast<uint32_t>(c.settingRate));
        // The position counts from the insert point.
        EXPECT_GT(transport.Position(), 105000);
        // With the dictation forgotten before Stop, the insert must still land in the file. Only
        // the length check is skipped then, since the transport no longer holds that dictation.
        if (c.forgottenWhileRecording) transport.SetDictation({});
        transport.Stop();

        const std::vector<audio::Sample> samples = ReadAll(Audio(number), &rate, &fullScale);
        EXPECT_EQ(rate, c.fileRate);
        ASSERT_GT(samples.size(), fileFrames + c.fileRate / 2);
        const size_t tailFrames = fileFrames - keptFrames;
        if (!c.forgottenWhileRecording) {
            EXPECT_EQ(transport.Length(),
                      audio::FramesToTicks(static_cast<int64_t>(samples.size()), rate));
        }
        EXPECT_TRUE(std::equal(old.begin(), old.begin() + keptFrames, samples.begin()));
        // The new sound must begin within 100 samples of the insert point, shown by one sample
        // louder than an eighth of full scale.
        const auto loudest = std::max_element(
            samples.begin() + keptFrames, samples.begin() + keptFrames + 100,
            [](audio::Sample a, audio::Sample b) { return std::abs(a) < std::abs(b); });
        EXPECT_GT(static_cast<uint32_t>(std::abs(*loudest)), fullScale / 8);
        // The old file's last 50 s must end the new file unchanged.
        EXPECT_TRUE(std::equal(old.end() - static_cast<std::ptrdiff_t>(tailFrames), old.end(),
                               samples.end() - static_cast<std::ptrdiff_t>(tailFrames)));
    }
    // Every insert succeeded, so no recording was handed to the window.
    EXPECT_TRUE(view.unplaced.empty());
}

TEST_F(TransportControllerTest, ARecordingThatCannotBeInsertedGoesToTheWindowAndIsRemoved) {
    // A stereo file is not a layout the insert can cut.
    const int32_t number = UseDictation("Stereo");
    {
        // One second of two-channel silence is written over the dictation.
        const audio::AudioSinkPtr sink = audio::CreateWaveSink(Audio(number), 8000, 0, 16, 2);
        std::vector<audio::Sample> frames(2 * 8000, 0);
        sink->Write(frames.data(), 8000);
        ASSERT_TRUE(sink->Finish());
    }
    const std::string before = testing_support::ReadFile(Audio(number));
    transport.SetDictation(Audio(number));
    transport.ToggleInsertMode();
    transport.SetPosition(5000);
    transport.Record();
    SpeakForOneSecond();
    transport.Stop();

    // The dictation's bytes are untouched; the recording goes to the window instead.
    EXPECT_EQ(testing_support::ReadFile(Audio(number)), before);
    ASSERT_EQ(view.unplaced.size(), 1u);
    EXPECT_GT(view.unplacedContents[0].size(), 46u + 2 * 7000);
    // Kept by the window: the temporary recording is gone.
    EXPECT_FALSE(std::filesystem::exists(view.unplaced[0]));

    // When the window could not keep it either, it stays where it is.
    view.keepUnplaced = false;
    // Insert mode is still on, so this second recording fails to insert the same way.
    transport.Record();
    SpeakForOneSecond();
    transport.Stop();
    ASSERT_EQ(view.unplaced.size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(view.unplaced[1]));
    std::filesystem::remove(view.unplaced[1]);
}

// A card that will not open must leave the dictation as it was, wherever the position is: the
// recording that would have cut it never starts.
TEST_F(TransportControllerTest, RecordOnACardThatWillNotOpenLeavesTheDictationUnchanged) {
    ASSERT_TRUE(store::WriteInt(installation.user.userFile, store::user_dat::kSampleRate, 8000));
    const int32_t number = UseDictation("Sixty", 8000, 480000);
    const std::string before = testing_support::ReadFile(Audio(number));
    ASSERT_EQ(before.size(), 46u + 2 * 480000);
    // With the capture device busy, the recorder cannot open. Both a position that keeps 10 s and
    // one that replaces everything are tried.
    platform::audio::VirtualDeviceFaults busy;
    busy.busy = true;
    backend.Capture(0)->SetFaults(busy);
    for (const int32_t position : {100000, 3000}) {  // keeping 10 s, and replacing everything
        SCOPED_TRACE(position);
        transport.SetPosition(position);
        view.faults.clear();
        transport.Record();
        EXPECT_FALSE(Recording());
        // Each try gives exactly one fault, and the bytes are unchanged, so nothing was cut before
        // the card was tried.
        EXPECT_EQ(view.faults, std::vector<TransportFault>{TransportFault::kRecordingWillNotStart});
        EXPECT_EQ(testing_support::ReadFile(Audio(number)), before);
    }
}

TEST_F(TransportControllerTest, ACardThatGivesUpWhileRecordingIsReported) {
    const int32_t number = UseDictation("Ten", 8000, 80000);
    transport.SetPosition(20000);
    transport.Record();
    SpeakForOneSecond();
    // After a second of speech the capture starts failing; one more 100 ms step and a pump let the
    // transport hear of it.
    platform::audio::VirtualDeviceFaults unplugged;
    unplugged.fails = true;
    backend.Capture(0)->SetFaults(unplugged);
    backend.Advance(100);
    platform::MainDispatcher().Pump();

    EXPECT_FALSE(Recording());
    EXPECT_EQ(view.recordState, RecordState::kStopped);
    EXPECT_EQ(view.faults, std::vector<TransportFault>{TransportFault::kInputGaveUp});
    // The first two seconds and what was said after them are in the dictation.
    uint32_t rate = 0;
    uint32_t fullScale = 0;
    // 16000 frames are the first 2 s at 8000 Hz. More than 7000 beyond them shows most of the
    // spoken second was kept.
    EXPECT_GT(ReadAll(Audio(number), &rate, &fullScale).size(), 16000u + 7000u);
}

// A recording the disk cannot take says why, and never as a fault of the sound card.
TEST_F(TransportControllerTest, RecordingsTheDiskCannotTakeNameTheCause) {
    ASSERT_TRUE(store::WriteInt(installation.user.userFile, store::user_dat::kSampleRate, 8000));
    struct Case {
        const char* name;
        bool insert;
        TransportFault fault;
        const char* cause;
    };
    // Overwriting needs the dictation folder, and inserting needs a temporary file under TMPDIR.
    // Each locked folder gives its own fault but the same storage cause.
    const Case cases[] = {
        {"read-only dictation folder", false, TransportFault::kCannotStoreRecording,
         "The dictation folder is read-only."},
        {"read-only temporary folder", true, TransportFault::kNoTemporaryFile,
         "The dictation folder is read-only."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t number = UseDictation("Not yet recorded");
        if (c.insert != transport.InsertMode()) transport.ToggleInsertMode();
        TestFolder temporary;
        const char* savedTmp = std::getenv("TMPDIR");
        const std::string previousTmp = savedTmp ? savedTmp : "";
        ::setenv("TMPDIR", temporary.Path().c_str(), 1);
        testing_support::ReadOnlyFolder locked(c.insert ? temporary.Path()
                                                        : installation.user.currentFolder);
        view.faults.clear();
        view.faultErrors.clear();
        const bool readOnly = locked.Locked();
        // Record is tried only if the lock took hold.
        if (readOnly) transport.Record();
        // The folder is unlocked and TMPDIR restored before any assertion or skip, because either
        // one returns from the test and would leave them changed.
        locked.Unlock();
        if (savedTmp)
            ::setenv("TMPDIR", previousTmp.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        if (!readOnly) GTEST_SKIP() << "cannot make folders read-only here";
        EXPECT_FALSE(Recording());
        ASSERT_EQ(view.faults, std::vector<TransportFault>{c.fault});
        EXPECT_EQ(store::StorageErrorText(view.faultErrors[0]), c.cause);
        // No audio file was made for the dictation, and nothing was left in the temporary folder.
        EXPECT_FALSE(std::filesystem::exists(Audio(number)));
        EXPECT_TRUE(std::filesystem::is_empty(temporary.Path()));
    }
    // Insert mode is turned off, so the disk-full part overwrites.
    if (transport.InsertMode()) transport.ToggleInsertMode();

    // The disk fills up while recording over the end of a dictation: the first 2 s stay.
    const int32_t number = UseDictation("Ten", 8000, 80000);
    transport.SetPosition(20000);
    view.faults.clear();
    view.faultErrors.clear();
    transport.Record();
    {
        // While FullDisk lives, writes are limited to a fixed size. The test expects the dictation
        // to end up with exactly its first 16000 frames, 2 s at 8000 Hz.
        testing_support::FullDisk full(46 + 2 * 16000);
        SpeakForOneSecond();
    }
    EXPECT_FALSE(Recording());
    ASSERT_EQ(view.faults, std::vector<TransportFault>{TransportFault::kWriteFailed});
    EXPECT_EQ(store::StorageErrorText(view.faultErrors[0]), "The disk is full.");
    uint32_t rate = 0;
    uint32_t fullScale = 0;
    EXPECT_EQ(ReadAll(Audio(number), &rate, &fullScale).size(), 16000u);
}

// --- The level meter ---

TEST_F(TransportControllerTest, TheMeterShowsTheInputWhileRecordingAndTheOutputWhilePlaying) {
    UseDictation("Ten", 8000, 80000);
    transport.Record();
    SpeakForOneSecond();
    ASSERT_EQ(view.levels.channels, 1);
    EXPECT_GT(view.levels.levels[0], -10);  // the loud square wave
    transport.Stop();
    EXPECT_EQ(view.levels.channels, 0);  // nothing is measured: the meter is empty

    // The ramp at the start of the old sound is quiet; what was just recorded is loud.
    transport.SetPosition(0);
    transport.Play(false);
    const int reportsBefore = view.levelReports;
    PlayFor(500);
    // Levels keep arriving during playback, not only when it starts.
    EXPECT_GT(view.levelReports, reportsBefore);
    ASSERT_EQ(view.levels.channels, 1);
    EXPECT_GT(view.levels.levels[0], -10);
    transport.Stop();
    EXPECT_EQ(view.levels.channels, 0);
}

// --- Control commands ---

TEST_F(TransportControllerTest, ControlCommandsDriveTheTransport) {
    UseDictation("Ten", 8000, 80000);
    uint32_t now = 100000;
    // Indexes outside the table do nothing and want no release.
    for (const int command : {-1, 0, 11, 1000}) {
        // Each of these returns false, meaning no release is wanted, and its release opens
        // nothing.
        EXPECT_FALSE(transport.ExecuteControlCommand(command, now));
        transport.ReleaseControlCommand(command, 500, now);
        EXPECT_FALSE(player.IsOpen());
        EXPECT_FALSE(Recording());
    }
    transport.SetPosition(30000);
    // Go to start and go to end act on the press and return false, since they need no release.
    EXPECT_FALSE(transport.ExecuteControlCommand(control::kGoToStartCommand, now));
    EXPECT_EQ(transport.Position(), 0);
    EXPECT_FALSE(transport.ExecuteControlCommand(control::kGoToEndCommand, now));
    EXPECT_EQ(transport.Position(), 100000);

    // Record held 2 s stops on release; tapped it latches.
    EXPECT_TRUE(transport.ExecuteControlCommand(control::kRecordCommand, now));
    EXPECT_TRUE(Recording());
    now += 2000;
    // A 2000 ms hold counts as held against kKeyAndPedalHoldMs, so the release stops recording. A
    // 200 ms hold against kHotKeyHoldMs counts as a tap, and recording latches.
    transport.ReleaseControlCommand(control::kRecordCommand, control::kKeyAndPedalHoldMs, now);
    EXPECT_FALSE(Recording());
    EXPECT_TRUE(transport.ExecuteControlCommand(control::kRecordCommand, now));
    now += 200;
    transport.ReleaseControlCommand(control::kRecordCommand, control::kHotKeyHoldMs, now);
    EXPECT_TRUE(Recording());
    // Play tapped while it records stops it and latches playback.
    now += 100;
    EXPECT_TRUE(transport.ExecuteControlCommand(control::kPlayCommand, now));
    EXPECT_FALSE(Recording());
    EXPECT_TRUE(player.IsOpen());
    transport.ReleaseControlCommand(control::kPlayCommand, control::kHotKeyHoldMs, now);
    EXPECT_TRUE(player.IsOpen());

    // Fast Forward winds while held, shows its button down, and then plays on.
    transport.SetPosition(20000);
    view.calls.clear();
    // Fast forward returns true because it wants a release. The view gets "wind down" on the press
    // and "wind up" on the release, and playback continues afterwards.
    EXPECT_TRUE(transport.ExecuteControlCommand(control::kFastForwardCommand, now));
    EXPECT_TRUE(transport.IsWinding());
    transport.ReleaseControlCommand(control::kFastForwardCommand, 500, now);
    EXPECT_FALSE(transport.IsWinding());
    EXPECT_EQ(view.calls, (std::vector<std::string>{"wind down", "wind up"}));
    EXPECT_TRUE(player.IsOpen());
    transport.Stop();

    // The window's own commands go to the window.
    view.calls.clear();
    // Commands 1, 2, 9 and 10 reach the window as restore, minimize, new and send, in that order,
    // and none wants a release.
    for (const int command : {1, 2, 9, 10})
        EXPECT_FALSE(transport.ExecuteControlCommand(command, now));
    EXPECT_EQ(view.calls, (std::vector<std::string>{"restore", "minimize", "new", "send"}));
}

}  // namespace
