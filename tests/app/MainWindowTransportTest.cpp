#include <QAbstractSlider>
#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/MainWindow.h"
#include "app/MainWindowGround.h"
#include "app/MainWindowIds.h"
#include "app/MainWindowTemplate.h"
#include "audio/ClockPlaybackWait.h"
#include "audio/FrameTicks.h"
#include "audio/SoundPlayer.h"
#include "audio/SoundRecorder.h"
#include "audio/WaveFile.h"
#include "platform/Dispatcher.h"
#include "platform/audio/virtual/VirtualAudioBackend.h"
#include "platform/audio/virtual/VirtualCaptureInput.h"
#include "platform/audio/virtual/VirtualPlaybackOutput.h"
#include "send/RecipientRecord.h"
#include "send/SendQueue.h"
#include "store/DictationFiles.h"
#include "store/DictationRecord.h"
#include "store/Installation.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"
#include "support/TestFolder.h"
#include "ui/DialogHost.h"
#include "ui/DialogMessages.h"
#include "ui/DialogWindow.h"
#include "ui/LDBDisplay.h"
#include "ui/ListRows.h"
#include "ui/ModalDialogs.h"
#include "ui/ScopedDialogHost.h"
#include "ui/ScriptedDialogHost.h"
#include "ui/VirtualKeys.h"

namespace {

using testing_support::TestFolder;

// The main window with Ctrl held or not as the test says, and no popup menus.
// The main window with Ctrl held or not and the tick counter where the test puts them, no
// popup menus and no wait after sending.
class TransportWindow final : public app::MainWindow {
  public:
    using MainWindow::MainWindow;
    bool controlDown = false;
    uint32_t tickCount = 100000;

  protected:
    void ShowPopupMenu(const ui::MenuTemplate&, QPoint) override {}
    void OpenWebAddress(std::string_view) override {}
    bool ControlKeyDown() const override { return controlDown; }
    uint32_t TickCount() const override { return tickCount; }
    int SendingNoticeMs() const override { return 0; }
    std::vector<std::string> ChooseAudioFiles(const std::string& title,
                                              const std::string& folder) override {
        fileDialogs.push_back(title + " in " + folder);
        return chosenFiles;
    }

  public:
    std::vector<std::string> chosenFiles;
    std::vector<std::string> fileDialogs;
};

// A quiet ramp that tells neighbouring frames apart, so kept frames can be recognised.
audio::Sample OldSample(uint32_t frame) {
    return static_cast<int>(frame % 200) - 100;
}

// A dictation's audio file as the program writes it: `frames` frames of OldSample at `rate`.
void WriteRampWave(const std::string& path, uint32_t rate, uint32_t frames) {
    const audio::AudioSinkPtr sink = audio::CreateWaveSink(path, rate, 0, 16, 1);
    ASSERT_TRUE(sink->IsValid());
    const auto scale = static_cast<audio::Sample>(sink->FullScale() / 32767);
    std::vector<audio::Sample> block(audio::kMaxBlockFrames);
    for (uint32_t done = 0; done < frames;) {
        const uint32_t count = std::min<uint32_t>(frames - done, audio::kMaxBlockFrames);
        for (uint32_t i = 0; i < count; ++i) block[i] = OldSample(done + i) * scale;
        sink->Write(block.data(), static_cast<int>(count));
        done += count;
    }
}

// Every frame of a mono WAV file, with its rate and full scale.
std::vector<audio::Sample> ReadAll(const std::string& path, uint32_t* rate, uint32_t* fullScale) {
    const audio::AudioSourcePtr source = audio::OpenWaveSource(path);
    if (!source || !source->IsValid()) return {};
    *rate = source->SampleRate();
    *fullScale = source->FullScale();
    std::vector<audio::Sample> samples(static_cast<size_t>(source->GetLength()));
    for (size_t done = 0; done < samples.size();) {
        const int frames =
            static_cast<int>(std::min<size_t>(samples.size() - done, audio::kMaxBlockFrames));
        source->Read(samples.data() + done, frames);
        done += static_cast<size_t>(frames);
    }
    return samples;
}

// A send worker that does nothing is all these tests need.
class MainWindowTransportTest
    : public testing_support::MainWindowGround<TransportWindow, app::SendProgressSource> {
  protected:
    int32_t AddDictation(const std::string& name, uint32_t rate = 0, uint32_t frames = 0) {
        const int32_t number = store::CreateDictation(installation.user);
        EXPECT_GT(number, 0);
        EXPECT_TRUE(store::RenameDictation(installation.user, number, name));
        if (frames > 0) WriteRampWave(Audio(number), rate, frames);
        return number;
    }
    std::string Audio(int32_t number) const {
        return store::DictationPathsIn(installation.user.currentFolder, number).audio;
    }
    bool Key(uint32_t key, uint32_t message = ui::kKeyDownMessage) {
        return window->PreTranslateMessage(window->Control(app::kDictationListId), message, key, 0);
    }
    // The author speaks for one second at `rate` (a 500 Hz square wave, which survives
    // resampling) while the clock runs on and the window hears the recorder's reports.
    void SpeakForOneSecond(uint32_t rate = 8000) {
        std::vector<int16_t> loud(rate);
        for (size_t i = 0; i < loud.size(); ++i) loud[i] = (i / 8 % 2 == 0) ? 8192 : -8192;
        backend.Capture(0)->Feed(loud);
        for (int step = 0; step < 10; ++step) {
            backend.Advance(100);
            platform::MainDispatcher().Pump();
        }
    }
    // Lets the device play `ms` of sound a buffer at a time and the window hear about it.
    void PlayFor(int ms) {
        // The worker queues its first buffers before any time passes.
        ASSERT_TRUE(backend.Clock().WaitUntilIdle());
        for (int done = 0; done < ms; done += 100) {
            backend.Advance(100);
            ASSERT_TRUE(backend.Clock().WaitUntilIdle());
            platform::MainDispatcher().Pump();
        }
    }
};

// --- Playing ---

TEST_F(MainWindowTransportTest, ResumeNearTheEndStartsAgainFromTheBeginning) {
    struct Case {
        int32_t position;
        int32_t startsAt;
    };
    // 60 s: within the last 0.5 s starts over, before it resumes where it was.
    const Case cases[] = {{598000, 0}, {595000, 0}, {594000, 594000}, {0, 0}};
    AddDictation("Sixty", 8000, 480000);
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        window->SetPosition(c.position);
        window->OnCommand(app::kPlayButtonId, ui::kButtonClicked);
        EXPECT_TRUE(player.IsOpen());
        EXPECT_EQ(window->CurrentPosition(), c.startsAt);
        EXPECT_EQ(window->ButtonImage(app::kPlayButtonId), 17);
        EXPECT_EQ(window->ButtonImage(app::kStopButtonId), 4);
        EXPECT_TRUE(Key(ui::kVkEscape));
        EXPECT_FALSE(player.IsOpen());
        EXPECT_EQ(window->ButtonImage(app::kPlayButtonId), 3);
        EXPECT_EQ(window->ButtonImage(app::kStopButtonId), 11);
    }
}

TEST_F(MainWindowTransportTest, SpeedKeysStoreTheSpeedAndStartPlaying) {
    struct Case {
        uint32_t key;
        int speed;
        int32_t afterOneSecond;  // the place in the recording after 1 s of listening
    };
    const Case cases[] = {{122, 0, 25000}, {123, 2, 35000}, {121, 1, 30000}};  // F11, F12, F10
    AddDictation("Ten", 8000, 80000);
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        window->Stop();
        window->SetPosition(20000);
        ASSERT_TRUE(Key(c.key));
        EXPECT_TRUE(player.IsOpen());
        EXPECT_EQ(window->PlaySpeed(), c.speed);
        EXPECT_EQ(store::ReadInt(installation.settingsFile, store::settings_ini::kPlaySpeed),
                  c.speed);
        // Whatever the speed, the position is the place in the recording.
        EXPECT_EQ(window->CurrentPosition(), 20000);
        for (int speed = 0; speed <= 2; ++speed)
            EXPECT_EQ(window->WindowObject()->MenuAction(app::kCmdSlowSpeed + speed)->isChecked(),
                      speed == c.speed);
        PlayFor(1000);
        // Within one buffer of sound: the speeds lie 5000 ticks apart.
        EXPECT_NEAR(window->CurrentPosition(), c.afterOneSecond, 2000);
    }
}

TEST_F(MainWindowTransportTest, PlayWithoutAudioDoesNothing) {
    AddDictation("Empty");
    Open();
    window->OnCommand(app::kCmdPlay, ui::kButtonClicked);
    EXPECT_FALSE(player.IsOpen());
    EXPECT_TRUE(host.MessageBoxes().empty());
}

TEST_F(MainWindowTransportTest, GoToStartAndEndMoveThePosition) {
    AddDictation("Ten", 8000, 80000);
    Open();
    window->SetPosition(30000);
    EXPECT_TRUE(Key(35));  // End
    EXPECT_EQ(window->CurrentPosition(), 100000);
    EXPECT_TRUE(Key(103));  // keypad 7
    EXPECT_EQ(window->CurrentPosition(), 0);
    // While playing, the end leaves one second to hear.
    window->Play(false);
    ASSERT_TRUE(player.IsOpen());
    window->GoToEnd();
    EXPECT_EQ(window->CurrentPosition(), 90000);
    window->GoToStart();
    EXPECT_EQ(window->CurrentPosition(), 0);
    EXPECT_TRUE(player.IsOpen());
}

TEST_F(MainWindowTransportTest, PositionBarStepsStayWithinTheDictation) {
    struct Case {
        const char* label;
        int32_t position;
        QAbstractSlider::SliderAction action;
        int32_t expected;
    };
    const Case cases[] = {
        {"line left at 1.5 s", 15000, QAbstractSlider::SliderSingleStepSub, 0},
        {"page left at 5 s", 50000, QAbstractSlider::SliderPageStepSub, 30000},
        {"line right 1 s before the end", 90000, QAbstractSlider::SliderSingleStepAdd, 100000},
        {"page right at 2 s", 20000, QAbstractSlider::SliderPageStepAdd, 40000},
        {"far left", 70000, QAbstractSlider::SliderToMinimum, 0},
        {"far right", 10000, QAbstractSlider::SliderToMaximum, 100000},
    };
    AddDictation("Ten", 8000, 80000);
    Open();
    auto* bar = qobject_cast<QScrollBar*>(window->Control(app::kPositionBarId));
    ASSERT_NE(bar, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        window->SetPosition(c.position);
        bar->triggerAction(c.action);
        EXPECT_EQ(window->CurrentPosition(), c.expected);
        EXPECT_EQ(bar->value(), c.expected / 1000);
    }
}

TEST_F(MainWindowTransportTest, HeldF7WhilePlayingWindsBackAndPlaysOnWhenReleased) {
    AddDictation("Ten", 8000, 80000);
    Open();
    window->SetPosition(50000);
    window->Play(true);
    ASSERT_TRUE(player.IsOpen());

    EXPECT_TRUE(Key(118));  // F7 down
    EXPECT_TRUE(player.IsOpen());
    // Winding backwards starts half a second before the place that was playing.
    EXPECT_LE(window->CurrentPosition(), 45000);
    EXPECT_GT(window->CurrentPosition(), 40000);
    // It is heard while the key is held.
    platform::audio::VirtualPlaybackOutput& output = *backend.Playback(0);
    output.ClearPlayed();
    PlayFor(300);
    const std::vector<int16_t> heard = output.Played();
    EXPECT_GT(heard.size(), 2000u);
    EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](int16_t v) { return v != 0; }));
    const int32_t reached = window->CurrentPosition();
    EXPECT_TRUE(Key(118, ui::kKeyUpMessage));
    EXPECT_TRUE(player.IsOpen());
    // Plays on from there (within the tick that frames and ticks round to).
    EXPECT_NEAR(window->CurrentPosition(), reached, 1);
    EXPECT_EQ(window->ButtonImage(app::kPlayButtonId), 17);
    // Playing on is normal playback again: another F7 winds once more.
    EXPECT_TRUE(Key(118));
    EXPECT_LE(window->CurrentPosition(), reached - 5000 + 10);
    EXPECT_TRUE(Key(118, ui::kKeyUpMessage));
}

TEST_F(MainWindowTransportTest, HeldF8WhileStoppedWindsForwardAndStopsWhenReleased) {
    AddDictation("Ten", 8000, 80000);
    Open();
    window->SetPosition(20000);
    EXPECT_TRUE(Key(119));  // F8 down
    EXPECT_TRUE(player.IsOpen());
    EXPECT_EQ(window->CurrentPosition(), 20000);
    EXPECT_TRUE(Key(119, ui::kKeyUpMessage));
    EXPECT_FALSE(player.IsOpen());
    EXPECT_EQ(window->ButtonImage(app::kPlayButtonId), 3);
}

TEST_F(MainWindowTransportTest, ArrowsWindUnlessTheNotesEditorHasTheFocus) {
    AddDictation("Ten", 8000, 80000);
    Open();
    window->SetPosition(20000);
    QWidget* notes = window->Control(app::kNotesEditId);
    EXPECT_FALSE(window->PreTranslateMessage(notes, ui::kKeyDownMessage, 39, 0));
    EXPECT_FALSE(window->PreTranslateMessage(notes, ui::kKeyUpMessage, 39, 0));
    EXPECT_FALSE(player.IsOpen());
    EXPECT_TRUE(Key(39));  // Right, for the list
    EXPECT_TRUE(player.IsOpen());
    EXPECT_TRUE(Key(39, ui::kKeyUpMessage));
    EXPECT_FALSE(player.IsOpen());
}

TEST_F(MainWindowTransportTest, EscapeWhileRenamingLeavesPlaybackAlone) {
    AddDictation("Ten", 8000, 80000);
    Open();
    window->Play(true);
    window->StartRename();
    auto* editor = List()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(window->PreTranslateMessage(editor, ui::kKeyDownMessage, ui::kVkEscape, 0));
    EXPECT_TRUE(player.IsOpen());
    EXPECT_TRUE(Key(ui::kVkEscape));
    EXPECT_FALSE(player.IsOpen());
}

// --- Recording ---

TEST_F(MainWindowTransportTest, RecordOverwritesFromThePositionKeepingWhatLiesBefore) {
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
    const Case cases[] = {
        {"0.3 s replaces everything", 8000, 160000, 11025, 3000, 11025, 0, 3000},
        {"10 s keeps the first 10 s", 8000, 160000, 11025, 100000, 8000, 80000, 100000},
        {"10 s of a 5 s file continues at its end", 8000, 40000, 8000, 100000, 8000, 40000, 50000},
        {"the file's own rate", 11025, 220500, 8000, 100000, 11025, 110250, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestFolder userFolder;
        installation.user = store::UserRecordFor(userFolder.Path(), 1);
        ASSERT_TRUE(store::CreateUserFolders(installation.user));
        ASSERT_TRUE(store::WriteInt(installation.user.userFile, store::user_dat::kSampleRate,
                                    c.settingRate));
        const int32_t number = AddDictation("Old", c.fileRate, c.fileFrames);
        uint32_t rate = 0;
        uint32_t fullScale = 0;
        const std::vector<audio::Sample> old = ReadAll(Audio(number), &rate, &fullScale);
        ASSERT_EQ(old.size(), c.fileFrames);
        Open();
        window->SetPosition(c.position);

        window->OnCommand(app::kRecordButtonId, ui::kButtonClicked);
        EXPECT_EQ(window->CurrentPosition(), c.startsAt);
        ASSERT_EQ(recorder.GetState(), audio::SoundRecorder::State::WaitingForVoice);
        // One second of loud sound, heard a buffer at a time.
        std::vector<int16_t> loud(c.recordedRate);
        for (size_t i = 0; i < loud.size(); ++i) loud[i] = (i % 2 == 0) ? 8192 : -8192;
        backend.Capture(0)->Feed(loud);
        for (int step = 0; step < 10; ++step) {
            backend.Advance(100);
            platform::MainDispatcher().Pump();
        }
        EXPECT_EQ(recorder.GetState(), audio::SoundRecorder::State::Recording);
        EXPECT_EQ(window->ButtonImage(app::kRecordButtonId), 18);
        EXPECT_GT(window->CurrentPosition(), c.startsAt);
        EXPECT_TRUE(Key(ui::kVkEscape));
        EXPECT_EQ(recorder.GetState(), audio::SoundRecorder::State::Stopped);
        EXPECT_EQ(window->ButtonImage(app::kRecordButtonId), 5);

        const std::vector<audio::Sample> samples = ReadAll(Audio(number), &rate, &fullScale);
        EXPECT_EQ(rate, c.recordedRate);
        ASSERT_GT(samples.size(), c.keptFrames + c.recordedRate / 2);
        EXPECT_TRUE(std::equal(old.begin(), old.begin() + c.keptFrames, samples.begin()));
        // The length shown is the new one, shorter than the old 20 s where the recording ended
        // sooner.
        EXPECT_EQ(window->CurrentLength(),
                  audio::FramesToTicks(static_cast<int64_t>(samples.size()), rate));
        EXPECT_LE(window->CurrentPosition(), window->CurrentLength());
        // The recording begins right after the kept frames.
        EXPECT_GT(static_cast<uint32_t>(std::abs(samples[c.keptFrames])), fullScale / 8);
        window->DestroyWindow();
        window.reset();
    }
}

TEST_F(MainWindowTransportTest, F8WhileRecordingJustStopsTheRecording) {
    AddDictation("Ten", 8000, 80000);
    Open();
    window->Record();
    ASSERT_NE(recorder.GetState(), audio::SoundRecorder::State::Stopped);
    EXPECT_TRUE(Key(119));
    EXPECT_EQ(recorder.GetState(), audio::SoundRecorder::State::Stopped);
    EXPECT_FALSE(player.IsOpen());
    EXPECT_TRUE(Key(119, ui::kKeyUpMessage));
    EXPECT_FALSE(player.IsOpen());
}

TEST_F(MainWindowTransportTest, InsertModeRecordingGoesInAtThePositionAndKeepsTheRest) {
    struct Case {
        const char* label;
        uint32_t fileRate;
        int settingRate;
        bool closeWhileRecording;
    };
    const Case cases[] = {{"same rate", 8000, 8000, false},
                          {"recorded at another rate", 11025, 8000, false},
                          {"window closed while recording", 8000, 8000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestFolder userFolder;
        installation.user = store::UserRecordFor(userFolder.Path(), 1);
        ASSERT_TRUE(store::CreateUserFolders(installation.user));
        ASSERT_TRUE(store::WriteInt(installation.user.userFile, store::user_dat::kSampleRate,
                                    c.settingRate));
        const uint32_t fileFrames = c.fileRate * 60;
        const uint32_t keptFrames = c.fileRate * 10;
        const int32_t number = AddDictation("Old", c.fileRate, fileFrames);
        uint32_t rate = 0;
        uint32_t fullScale = 0;
        const std::vector<audio::Sample> old = ReadAll(Audio(number), &rate, &fullScale);
        ASSERT_EQ(old.size(), fileFrames);
        Open();
        window->ToggleInsertMode();
        window->SetPosition(100000);

        window->Record();
        ASSERT_EQ(recorder.GetState(), audio::SoundRecorder::State::WaitingForVoice);
        EXPECT_EQ(window->ButtonImage(app::kRecordButtonId), 23);
        SpeakForOneSecond(static_cast<uint32_t>(c.settingRate));
        EXPECT_EQ(window->ButtonImage(app::kRecordButtonId), 22);
        // The position counts from the insert point.
        EXPECT_GT(window->CurrentPosition(), 105000);

        if (c.closeWhileRecording) {
            window->DestroyWindow();
        } else {
            window->Stop();
            EXPECT_EQ(window->ButtonImage(app::kRecordButtonId), 21);
        }

        const std::vector<audio::Sample> samples = ReadAll(Audio(number), &rate, &fullScale);
        EXPECT_EQ(rate, c.fileRate);
        ASSERT_GT(samples.size(), fileFrames + c.fileRate / 2);
        const size_t tailFrames = fileFrames - keptFrames;
        if (!c.closeWhileRecording) {
            EXPECT_EQ(window->CurrentLength(),
                      audio::FramesToTicks(static_cast<int64_t>(samples.size()), rate));
        }
        EXPECT_TRUE(std::equal(old.begin(), old.begin() + keptFrames, samples.begin()));
        const auto loudest = std::max_element(
            samples.begin() + keptFrames, samples.begin() + keptFrames + 100,
            [](audio::Sample a, audio::Sample b) { return std::abs(a) < std::abs(b); });
        EXPECT_GT(static_cast<uint32_t>(std::abs(*loudest)), fullScale / 8);
        EXPECT_TRUE(std::equal(old.end() - static_cast<std::ptrdiff_t>(tailFrames), old.end(),
                               samples.end() - static_cast<std::ptrdiff_t>(tailFrames)));
        window->DestroyWindow();
        window.reset();
    }
}

TEST_F(MainWindowTransportTest, InsertModeShowsOnTheRecordButtonAndNewTurnsItOff) {
    AddDictation("One", 8000, 8000);
    Open();
    EXPECT_TRUE(Key(45));  // Insert
    EXPECT_TRUE(window->InsertMode());
    EXPECT_EQ(window->ButtonImage(app::kRecordButtonId), 21);
    EXPECT_TRUE(window->WindowObject()->MenuAction(app::kCmdInsertMode)->isChecked());
    window->OnCommand(app::kCmdInsertMode, ui::kButtonClicked);
    EXPECT_FALSE(window->InsertMode());
    EXPECT_FALSE(window->WindowObject()->MenuAction(app::kCmdInsertMode)->isChecked());
    EXPECT_EQ(window->ButtonImage(app::kRecordButtonId), 5);

    window->ToggleInsertMode();
    window->controlDown = true;
    EXPECT_TRUE(Key('N'));
    EXPECT_FALSE(window->InsertMode());
    EXPECT_EQ(window->ButtonImage(app::kRecordButtonId), 5);
    EXPECT_EQ(List()->topLevelItemCount(), 2);
    EXPECT_EQ(window->CurrentDictation(), Audio(window->CurrentNumber()));
    EXPECT_EQ(ui::ListRowData(List(), window->Selection(app::kDictationListId)),
              window->CurrentNumber());
    EXPECT_EQ(window->CurrentPosition(), 0);
    EXPECT_EQ(window->CurrentLength(), 0);
}

// --- Dictation commands ---

TEST_F(MainWindowTransportTest, DeleteAsksFirstAndOnlyNoKeepsTheDictation) {
    struct Case {
        int answer;
        bool kept;
    };
    const Case cases[] = {{ui::kResultNo, true}, {ui::kResultYes, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        TestFolder userFolder;
        installation.user = store::UserRecordFor(userFolder.Path(), 1);
        ASSERT_TRUE(store::CreateUserFolders(installation.user));
        AddDictation("Keep", 8000, 8000);
        const int32_t doomed = AddDictation("Zap", 8000, 8000);
        Open();
        ASSERT_EQ(window->CurrentNumber(), doomed);
        const size_t boxesBefore = host.MessageBoxes().size();
        host.AnswerMessageBox(c.answer);
        window->controlDown = true;
        EXPECT_TRUE(Key(46));  // Ctrl+Delete

        ASSERT_EQ(host.MessageBoxes().size(), boxesBefore + 1);
        EXPECT_EQ(host.MessageBoxes().back().text,
                  "Are you sure you want to delete this dictation?");
        EXPECT_EQ(host.MessageBoxes().back().title, "Confirm Delete");
        EXPECT_EQ(host.MessageBoxes().back().style, ui::kMbYesNo | ui::kMbIconExclamation);
        EXPECT_EQ(QFileInfo::exists(QString::fromStdString(Audio(doomed))), c.kept);
        EXPECT_EQ(List()->topLevelItemCount(), c.kept ? 2 : 1);
        EXPECT_EQ(window->CurrentNumber() == doomed, c.kept);
        window->DestroyWindow();
        window.reset();
    }
}

TEST_F(MainWindowTransportTest, PrioritiesGoToTheSelectedRow) {
    struct Case {
        int command;
        const char* shown;
    };
    const Case cases[] = {{app::kCmdHighPriority, "High"},
                          {app::kCmdLowPriority, "Low"},
                          {app::kCmdNormalPriority, "Normal"}};
    AddDictation("Alpha");
    AddDictation("Beta");
    Open();
    window->SelectListItem(app::kDictationListId, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        window->OnCommand(c.command, ui::kButtonClicked);
        EXPECT_EQ(List()->topLevelItem(0)->text(4).toStdString(), c.shown);
        EXPECT_NE(List()->topLevelItem(1)->text(4).toStdString(), "High");
        EXPECT_EQ(window->Selection(app::kDictationListId), 0);
    }
}

TEST_F(MainWindowTransportTest, SendWithoutRecipientsTellsTheAuthor) {
    AddDictation("One", 8000, 8000);
    Open();
    window->controlDown = false;
    EXPECT_FALSE(Key('S'));  // a plain S is typing
    window->controlDown = true;
    EXPECT_TRUE(Key('S'));
    ASSERT_EQ(host.MessageBoxes().size(), 1u);
    EXPECT_EQ(host.MessageBoxes()[0].title, "No Send To Recipients");
    EXPECT_EQ(host.MessageBoxes()[0].text,
              "No Typist Recipients have been set up.\n\nPlease open the Recipient Settings "
              "Dialog Box using the Recipient Settings item on the Settings menu and add a New "
              "Recipient.");
    EXPECT_EQ(host.MessageBoxes()[0].style, ui::kMbOk | ui::kMbIconExclamation);
}

// Two recipients, and a default that names none of them.
void AddRecipients(const store::Installation& installation) {
    send::RecipientRecord pat;
    pat.name = "Pat";
    pat.email = "pat@example.org";
    send::RecipientRecord lee;
    lee.name = "Lee";
    lee.method = static_cast<uint32_t>(send::SendMethod::kFolder);
    lee.folder = "/srv/typing";
    const uint32_t user = installation.user.number;
    ASSERT_TRUE(
        send::SaveRecipient(pat, send::RecipientFilePath(installation.dataFolder, user, 0)));
    ASSERT_TRUE(
        send::SaveRecipient(lee, send::RecipientFilePath(installation.dataFolder, user, 1)));
    const std::string& userFile = installation.user.userFile;
    ASSERT_TRUE(store::WriteInt(userFile, store::user_dat::kSendCount, 2));
    ASSERT_TRUE(store::WriteInt(userFile, store::user_dat::kSendDefault, 5));
}

TEST_F(MainWindowTransportTest, SendMovesTheDictationToSentAndQueuesIt) {
    AddRecipients(installation);
    const int32_t alpha = AddDictation("Alpha", 8000, 8000);
    const int32_t beta = AddDictation("Beta", 8000, 8000);
    Open();
    ASSERT_EQ(window->CurrentNumber(), beta);
    // Notes typed but not yet saved travel with the dictation.
    auto* notes = qobject_cast<QPlainTextEdit*>(window->Control(app::kNotesEditId));
    ASSERT_NE(notes, nullptr);
    notes->insertPlainText("urgent");
    window->Play(true);

    // A default of 5 with two recipients sends to recipient 0.
    window->controlDown = true;
    EXPECT_TRUE(Key('S'));
    EXPECT_FALSE(player.IsOpen());
    EXPECT_TRUE(host.MessageBoxes().empty());
    const store::DictationPaths sent = store::DictationPathsIn(installation.user.sentFolder, beta);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(sent.audio)));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Audio(beta))));
    EXPECT_EQ(store::LoadNotes(installation.user, beta), "");
    EXPECT_EQ(testing_support::ReadFile(sent.notes).substr(0, 6), "urgent");
    EXPECT_EQ(store::ReadText(sent.info, store::info_dat::kSection, store::info_dat::kRecipient),
              "Pat (pat@example.org)");
    EXPECT_EQ(store::ReadText(sent.info, store::info_dat::kSection, store::info_dat::kSendStatus),
              "Sending");
    ASSERT_EQ(sendQueue.Count(), 1);
    EXPECT_EQ(sendQueue.Head()->audioFile, sent.audio);
    EXPECT_EQ(sendQueue.Head()->recipientFile,
              send::RecipientFilePath(installation.dataFolder, installation.user.number, 0));
    // The list lost the row and the last one left is current.
    EXPECT_EQ(List()->topLevelItemCount(), 1);
    EXPECT_EQ(window->CurrentNumber(), alpha);

    // Ctrl+R offers the recipients with the default marked and selected; Cancel sends nothing.
    std::vector<std::string> lines;
    int selected = -2;
    host.AnswerModalRun([&](ui::ScriptedDialogHost::ModalRun& run) {
        auto* list = qobject_cast<QListWidget*>(run.dialog->Control(101));
        ASSERT_NE(list, nullptr);
        for (int row = 0; row < list->count(); ++row)
            lines.push_back(list->item(row)->text().toStdString());
        selected = run.dialog->Selection(101);
    });
    EXPECT_TRUE(Key('R'));
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Pat DEFAULT (pat@example.org)", "Lee (/srv/typing)"}));
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(window->CurrentNumber(), alpha);
    EXPECT_EQ(sendQueue.Count(), 1);

    // "&Send" with nothing selected stays open; with Lee selected sends there.
    bool stayedOpen = false;
    host.AnswerModalRun([&](ui::ScriptedDialogHost::ModalRun& run) {
        run.dialog->SetSelection(101, -1);
        run.dialog->SendMessage(ui::kCommandMessage, ui::kIdOk, 0);
        stayedOpen = run.dialog->Window() != nullptr;
        run.dialog->SelectListItem(101, 1);
        run.dialog->SendMessage(ui::kCommandMessage, ui::kIdOk, 0);
    });
    window->OnCommand(app::kCmdSendChosen, ui::kButtonClicked);
    EXPECT_TRUE(stayedOpen);
    const store::DictationPaths sentAlpha =
        store::DictationPathsIn(installation.user.sentFolder, alpha);
    EXPECT_EQ(
        store::ReadText(sentAlpha.info, store::info_dat::kSection, store::info_dat::kRecipient),
        "Lee (/srv/typing)");
    EXPECT_EQ(sendQueue.Count(), 2);
    EXPECT_EQ(window->CurrentNumber(), 0);
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    EXPECT_EQ(host.UnusedAnswers(), 0u);

    // A double-click on a line sends there too.
    const int32_t gamma = AddDictation("Gamma", 8000, 8000);
    window->RefillList();
    ASSERT_EQ(window->CurrentNumber(), gamma);
    host.AnswerModalRun([&](ui::ScriptedDialogHost::ModalRun& run) {
        auto* list = qobject_cast<QListWidget*>(run.dialog->Control(101));
        ASSERT_NE(list, nullptr);
        emit list->itemDoubleClicked(list->item(1));
    });
    EXPECT_TRUE(Key('R'));
    EXPECT_EQ(sendQueue.Count(), 3);
    EXPECT_EQ(window->CurrentNumber(), 0);
}

// --- Record and Play from F5 and F9: hold to talk, tap to latch ---

TEST_F(MainWindowTransportTest, HeldRecordAndPlayStopOnReleaseAndTapsLatch) {
    struct Case {
        uint32_t key;
        uint32_t heldMs;
        bool runsAfterRelease;
    };
    // F5, keypad 0, F9 and the keypad's decimal point; 500 ms is still a tap.
    const Case cases[] = {{116, 2000, false}, {116, 200, true}, {96, 500, true},   {96, 501, false},
                          {120, 2000, false}, {120, 200, true}, {110, 800, false}, {110, 0, true}};
    AddDictation("Ten", 8000, 80000);
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " held " << c.heldMs);
        const bool record = c.key == 116 || c.key == 96;
        auto running = [&] {
            return record ? recorder.GetState() != audio::SoundRecorder::State::Stopped
                          : player.IsOpen();
        };
        window->Stop();
        window->SetPosition(0);
        EXPECT_TRUE(Key(c.key));
        EXPECT_TRUE(running());
        window->tickCount += c.heldMs;
        EXPECT_TRUE(Key(c.key, ui::kKeyUpMessage));
        EXPECT_EQ(running(), c.runsAfterRelease);
        if (!c.runsAfterRelease) continue;
        // Latched: the next tap stops it, however short.
        window->tickCount += 3000;
        EXPECT_TRUE(Key(c.key));
        EXPECT_TRUE(running());
        EXPECT_TRUE(Key(c.key, ui::kKeyUpMessage));
        EXPECT_FALSE(running());
    }
}

TEST_F(MainWindowTransportTest, ControlCommandsReachTheWindow) {
    AddDictation("Ten", 8000, 80000);
    Open();
    // Indexes outside the table do nothing and want no release.
    for (const int command : {-1, 0, 11, 1000}) {
        EXPECT_FALSE(window->ExecuteControlCommand(command));
        window->ReleaseControlCommand(command, 500);
        EXPECT_FALSE(player.IsOpen());
        EXPECT_EQ(recorder.GetState(), audio::SoundRecorder::State::Stopped);
    }
    window->SetPosition(30000);
    EXPECT_FALSE(window->ExecuteControlCommand(5));  // go to start
    EXPECT_EQ(window->CurrentPosition(), 0);
    EXPECT_FALSE(window->ExecuteControlCommand(6));  // go to end
    EXPECT_EQ(window->CurrentPosition(), 100000);

    // Record latched by a tap; Play tapped while it records stops it and latches playback.
    EXPECT_TRUE(window->ExecuteControlCommand(3));
    window->ReleaseControlCommand(3, 820);
    EXPECT_NE(recorder.GetState(), audio::SoundRecorder::State::Stopped);
    window->tickCount += 100;
    EXPECT_TRUE(window->ExecuteControlCommand(4));
    EXPECT_EQ(recorder.GetState(), audio::SoundRecorder::State::Stopped);
    EXPECT_TRUE(player.IsOpen());
    window->ReleaseControlCommand(4, 820);
    EXPECT_TRUE(player.IsOpen());

    // Fast Forward winds while held and then plays on; from stopped it stops again.
    window->SetPosition(20000);
    EXPECT_TRUE(window->ExecuteControlCommand(8));
    EXPECT_TRUE(player.IsOpen());
    PlayFor(1000);
    EXPECT_GT(window->CurrentPosition(), 20000 + 12000);  // faster than real time
    window->ReleaseControlCommand(8, 500);
    EXPECT_TRUE(player.IsOpen());
    window->Stop();
    EXPECT_TRUE(window->ExecuteControlCommand(8));
    EXPECT_TRUE(player.IsOpen());
    window->ReleaseControlCommand(8, 500);
    EXPECT_FALSE(player.IsOpen());

    // New dictation, and Send without recipients only tells the author.
    const int32_t before = window->CurrentNumber();
    EXPECT_FALSE(window->ExecuteControlCommand(9));
    EXPECT_NE(window->CurrentNumber(), before);
    EXPECT_FALSE(window->ExecuteControlCommand(10));
    ASSERT_EQ(host.MessageBoxes().size(), 1u);
    EXPECT_EQ(host.MessageBoxes()[0].title, "No Send To Recipients");
}

// --- Loading WAV files ---

TEST_F(MainWindowTransportTest, LoadStopsAtTheFirstFileThatFailsAndRemembersTheFolder) {
    TestFolder source;
    WriteRampWave(source.Path("Morning.wav"), 11025, 11025);
    WriteRampWave(source.Path("Evening.WAV"), 8000, 16000);
    Open();
    window->chosenFiles = {source.Path("Morning.wav"), source.Path("Missing.wav"),
                           source.Path("Evening.WAV")};
    window->OnCommand(app::kCmdLoadAudio, ui::kButtonClicked);
    ASSERT_EQ(List()->topLevelItemCount(), 1);
    EXPECT_EQ(List()->topLevelItem(0)->text(0).toStdString(), "Morning");
    ASSERT_EQ(host.MessageBoxes().size(), 1u);
    EXPECT_EQ(host.MessageBoxes()[0].text,
              "Unable to load \"Missing.wav\".\n\nThe file is missing or is not a sound file "
              "Orvane can read.");
    EXPECT_EQ(window->fileDialogs, std::vector<std::string>{"Load File(s) in "});
    uint32_t rate = 0;
    uint32_t fullScale = 0;
    EXPECT_EQ(ReadAll(Audio(1), &rate, &fullScale).size(), 11025u);
    EXPECT_EQ(rate, 11025u);
    EXPECT_EQ(store::ReadInt(installation.user.userFile, store::user_dat::kNextNumber), 2);

    // The next dialog starts in that folder; cancelling it loads nothing.
    window->chosenFiles.clear();
    window->OnCommand(app::kCmdLoadAndSendAudio, ui::kButtonClicked);
    EXPECT_EQ(window->fileDialogs.back(),
              "Load and Send File(s) in " + source.Path().substr(0, source.Path().size() - 1));
    EXPECT_EQ(List()->topLevelItemCount(), 1);
}

// A queue that cannot take the dictation says why, and the dictation stays where it was.
TEST_F(MainWindowTransportTest, ADictationTheQueueCannotTakeStaysInTheList) {
    AddRecipients(installation);
    struct Case {
        const char* what;
        std::function<void()> spoil;
        std::string text;
    };
    const std::string queueFile = send::QueueFilePath(installation);
    const Case cases[] = {
        {"full", [&] { testing_support::WriteFile(queueFile, "[bgsend]\ncount=10000\n"); },
         "The background send queue is full: 10000 dictations are waiting to be sent.\n\nThis "
         "dictation stays in your list; send it again once the waiting dictations have gone."},
        {"unwritable", [&] { std::filesystem::create_directory(queueFile); },
         "Orvane internal files are read only or corrupt.\n\n" + queueFile +
             ": Is a directory\n\nThis dictation stays in your list."},
    };
    Open();
    window->controlDown = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(queueFile);
        c.spoil();
        const int32_t number = AddDictation(c.what, 8000, 8000);
        window->RefillList();
        const size_t boxesBefore = host.MessageBoxes().size();
        ASSERT_EQ(window->CurrentNumber(), number);
        EXPECT_TRUE(Key('S'));
        ASSERT_EQ(host.MessageBoxes().size(), boxesBefore + 1);
        EXPECT_EQ(host.MessageBoxes().back().title, "Send Dictation");
        EXPECT_EQ(host.MessageBoxes().back().text, c.text);
        EXPECT_EQ(window->CurrentNumber(), number);
        EXPECT_TRUE(std::filesystem::exists(Audio(number)));
        const store::DictationPaths current =
            store::DictationPathsIn(installation.user.currentFolder, number);
        EXPECT_EQ(store::ReadText(current.info, store::info_dat::kSection, store::info_dat::kName),
                  c.what);
        EXPECT_EQ(
            store::ReadText(current.info, store::info_dat::kSection, store::info_dat::kSendStatus),
            "");
        EXPECT_FALSE(std::filesystem::exists(
            store::DictationPathsIn(installation.user.sentFolder, number).info));
    }
}

TEST_F(MainWindowTransportTest, LoadAndSendQueuesEachFileOrListsItWithoutRecipients) {
    TestFolder source;
    WriteRampWave(source.Path("One.wav"), 8000, 8000);
    WriteRampWave(source.Path("Two.wav"), 8000, 8000);
    Open();
    window->chosenFiles = {source.Path("One.wav"), source.Path("Two.wav")};
    window->OnCommand(app::kCmdLoadAndSendAudio, ui::kButtonClicked);
    ASSERT_EQ(host.MessageBoxes().size(), 2u);
    EXPECT_EQ(host.MessageBoxes()[1].title, "No Send To Recipients");
    EXPECT_EQ(List()->topLevelItemCount(), 2);
    EXPECT_EQ(sendQueue.Count(), 0);

    AddRecipients(installation);
    window->OnCommand(app::kCmdLoadAndSendAudio, ui::kButtonClicked);
    EXPECT_EQ(host.MessageBoxes().size(), 2u);
    EXPECT_EQ(List()->topLevelItemCount(), 2);
    ASSERT_EQ(sendQueue.Count(), 2);
    const store::DictationPaths sent = store::DictationPathsIn(installation.user.sentFolder, 4);
    EXPECT_EQ(sendQueue.Head()->audioFile,
              store::DictationPathsIn(installation.user.sentFolder, 3).audio);
    EXPECT_EQ(store::ReadText(sent.info, store::info_dat::kSection, store::info_dat::kName), "Two");
    EXPECT_EQ(store::ReadText(sent.info, store::info_dat::kSection, store::info_dat::kRecipient),
              "Pat (pat@example.org)");
}

TEST_F(MainWindowTransportTest, ARecordingThatCannotBeInsertedIsKeptAsANewDictation) {
    // A stereo file is not a layout the insert can cut.
    const int32_t number = AddDictation("Stereo");
    {
        const audio::AudioSinkPtr sink = audio::CreateWaveSink(Audio(number), 8000, 0, 16, 2);
        std::vector<audio::Sample> frames(2 * 8000, 0);
        sink->Write(frames.data(), 8000);
    }
    const std::string before = testing_support::ReadFile(Audio(number));
    Open();
    window->ToggleInsertMode();
    window->SetPosition(5000);
    window->Record();
    SpeakForOneSecond();
    window->Stop();

    EXPECT_EQ(testing_support::ReadFile(Audio(number)), before);
    ASSERT_EQ(host.MessageBoxes().size(), 1u);
    EXPECT_EQ(host.MessageBoxes()[0].title, "Insert Recording");
    EXPECT_EQ(host.MessageBoxes()[0].text,
              "The recording could not be inserted into the dictation. It has been kept as a new "
              "dictation named \"Recording not inserted\".");
    ASSERT_EQ(List()->topLevelItemCount(), 2);
    const int32_t kept = number + 1;
    EXPECT_EQ(List()->topLevelItem(0)->text(0).toStdString(), "Recording not inserted");
    uint32_t rate = 0;
    uint32_t fullScale = 0;
    const std::vector<audio::Sample> samples = ReadAll(Audio(kept), &rate, &fullScale);
    EXPECT_GT(samples.size(), 7000u);
    EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [&](audio::Sample v) {
        return std::abs(v) > static_cast<int>(fullScale / 8);
    }));
}

// A card that will not open must leave the dictation as it was, wherever the position is: the
// recording that would have cut it never starts.
TEST_F(MainWindowTransportTest, RecordOnACardThatWillNotOpenLeavesTheDictationUnchanged) {
    ASSERT_TRUE(store::WriteInt(installation.user.userFile, store::user_dat::kSampleRate, 8000));
    const int32_t number = AddDictation("Sixty", 8000, 480000);
    const std::string before = testing_support::ReadFile(Audio(number));
    ASSERT_EQ(before.size(), 46u + 2 * 480000);
    platform::audio::VirtualDeviceFaults busy;
    busy.busy = true;
    backend.Capture(0)->SetFaults(busy);
    Open();
    for (const int32_t position : {100000, 3000}) {  // keeping 10 s, and replacing everything
        SCOPED_TRACE(position);
        window->SetPosition(position);
        const size_t boxesBefore = host.MessageBoxes().size();
        window->OnCommand(app::kRecordButtonId, ui::kButtonClicked);
        EXPECT_EQ(recorder.GetState(), audio::SoundRecorder::State::Stopped);
        ASSERT_EQ(host.MessageBoxes().size(), boxesBefore + 1);
        EXPECT_EQ(host.MessageBoxes().back().title, "Sound Device Error");
        EXPECT_EQ(host.MessageBoxes().back().text.rfind("Unable to start record device.", 0), 0u);
        EXPECT_EQ(host.MessageBoxes().back().style, ui::kMbOk | ui::kMbIconExclamation);
        EXPECT_EQ(testing_support::ReadFile(Audio(number)), before);
    }
}

TEST_F(MainWindowTransportTest, ACardThatGivesUpWhileRecordingIsReported) {
    const int32_t number = AddDictation("Ten", 8000, 80000);
    Open();
    window->SetPosition(20000);
    window->Record();
    SpeakForOneSecond();
    platform::audio::VirtualDeviceFaults unplugged;
    unplugged.fails = true;
    backend.Capture(0)->SetFaults(unplugged);
    backend.Advance(100);
    platform::MainDispatcher().Pump();

    EXPECT_EQ(recorder.GetState(), audio::SoundRecorder::State::Stopped);
    EXPECT_EQ(window->ButtonImage(app::kRecordButtonId), 5);
    ASSERT_EQ(host.MessageBoxes().size(), 1u);
    EXPECT_EQ(host.MessageBoxes()[0].title, "Sound Device Error");
    EXPECT_EQ(host.MessageBoxes()[0].text,
              "The sound device stopped delivering sound, so the recording was stopped.\n\nWhat "
              "was recorded up to then has been kept. Please check the Hardware Settings.");
    // The first two seconds and what was said after them are in the dictation.
    uint32_t rate = 0;
    uint32_t fullScale = 0;
    EXPECT_GT(ReadAll(Audio(number), &rate, &fullScale).size(), 16000u + 7000u);
}

TEST_F(MainWindowTransportTest, WindingThatEndedOtherwiseLeavesNoPlaybackBehind) {
    AddDictation("Ten", 8000, 80000);
    Open();
    // Rewind from the menu while playing, stopped with Esc: the mark to play on is gone, so
    // F8 tapped while recording later just stops the recording.
    window->SetPosition(50000);
    window->Play(true);
    window->OnCommand(app::kCmdRewind, 0);
    ASSERT_TRUE(player.IsOpen());
    EXPECT_TRUE(Key(ui::kVkEscape));
    window->Record();
    ASSERT_NE(recorder.GetState(), audio::SoundRecorder::State::Stopped);
    EXPECT_TRUE(Key(ui::kVkF8));
    EXPECT_TRUE(Key(ui::kVkF8, ui::kKeyUpMessage));
    EXPECT_EQ(recorder.GetState(), audio::SoundRecorder::State::Stopped);
    EXPECT_FALSE(player.IsOpen());

    // A held F7 whose release goes to another window: winding ends when the focus leaves.
    EXPECT_TRUE(Key(ui::kVkF7));
    ASSERT_TRUE(player.IsOpen());
    emit qGuiApp->focusWindowChanged(nullptr);
    EXPECT_FALSE(player.IsOpen());
    EXPECT_TRUE(Key(ui::kVkF7, ui::kKeyUpMessage));
    EXPECT_FALSE(player.IsOpen());
}

TEST_F(MainWindowTransportTest, TheThumbStaysUnderTheMouseWhileDragged) {
    AddDictation("Ten", 8000, 80000);
    Open();
    auto* bar = qobject_cast<QScrollBar*>(window->Control(app::kPositionBarId));
    ASSERT_NE(bar, nullptr);
    bar->setSliderDown(true);
    bar->setValue(29);
    window->SetPosition(28999);  // what playback reports back after the seek
    EXPECT_EQ(bar->value(), 29);
    bar->setSliderDown(false);
    window->SetPosition(50000);
    EXPECT_EQ(bar->value(), 50);
}

}  // namespace
