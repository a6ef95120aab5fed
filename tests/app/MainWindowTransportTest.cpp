/*
 * These tests drive the main window's transport, dictation list and send commands through a
 * subclass whose keyboard state, tick counter and file dialog the tests set. The fixture joins a
 * virtual audio backend, whose clock the tests advance by hand, with a scripted dialog host that
 * records every message box and answers modal runs, and with a send queue. Keys reach the window
 * through PreTranslateMessage and commands through OnCommand. Each check then reads button images,
 * transport position, list rows, files on disk or the recorded boxes. Dictations and recipients
 * are usually written before Open(), so the window loads them; ones added afterwards need
 * RefillList.
 */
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
#include "audio/PcmWaveHeader.h"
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
#include "support/Mp3TestFiles.h"
#include "support/RampWave.h"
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

using app::ImageId;
using testing_support::ReadAll;
using testing_support::TestFolder;
using testing_support::WriteRampWave;

// The main window with Ctrl held or not as the test says, and no popup menus.
// The main window with Ctrl held or not and the tick counter where the test puts them, no
// popup menus and no wait after sending.
class TransportWindow final : public app::MainWindow {
  public:
    using MainWindow::MainWindow;
    // Returned by ControlKeyDown, so a test sets it to true before a Ctrl shortcut such as Ctrl+N,
    // Ctrl+S or Ctrl+Delete. With false, a letter key is plain typing that the window does not
    // handle.
    bool controlDown = false;
    // Returned by TickCount. Tests add to it between key down and key up to make a press look held
    // for that long, for example 2000 for a held key and 200 for a tap.
    uint32_t tickCount = 100000;

  protected:
    // Does nothing, so no popup menu opens during a test.
    void ShowPopupMenu(const ui::MenuTemplate&, QPoint) override {}
    void OpenWebAddress(std::string_view) override {}
    bool ControlKeyDown() const override { return controlDown; }
    uint32_t TickCount() const override { return tickCount; }
    // Returning 0 means sending a dictation does not pause for a notice.
    int SendingNoticeMs() const override { return 0; }
    // Records each dialog as "title in folder" and returns chosenFiles instead of asking. An empty
    // chosenFiles acts as a cancelled dialog, and the window then loads nothing.
    std::vector<std::string> ChooseAudioFiles(const std::string& title,
                                              const std::string& folder) override {
        fileDialogs.push_back(title + " in " + folder);
        return chosenFiles;
    }

  public:
    // The files the next ChooseAudioFiles call returns, in order; tests fill it before a load
    // command.
    std::vector<std::string> chosenFiles;
    // One entry per ChooseAudioFiles call, so a test can check the title and the folder the dialog
    // would have started in.
    std::vector<std::string> fileDialogs;
};

// A send worker that does nothing is all these tests need.
class MainWindowTransportTest
    : public testing_support::MainWindowGround<TransportWindow, app::SendProgressSource> {
  protected:
    // Creates and renames a dictation in the current user's folders. It writes a ramp wave of
    // `frames` frames at `rate` only when frames is above zero, so AddDictation("Alpha") leaves no
    // audio file. Failures are EXPECTs, so the number is still returned and the test goes on.
    int32_t AddDictation(const std::string& name, uint32_t rate = 0, uint32_t frames = 0) {
        const int32_t number = store::CreateDictation(installation.user);
        EXPECT_GT(number, 0);
        EXPECT_TRUE(store::RenameDictation(installation.user, number, name));
        if (frames > 0) WriteRampWave(Audio(number), rate, frames);
        return number;
    }
    // Path of a dictation's audio file in the current folder, not the sent folder.
    std::string Audio(int32_t number) const {
        return store::DictationPathsIn(installation.user.currentFolder, number).audio;
    }
    // Sends the key as if the dictation list had the focus. The result is whether the window took
    // the key: true means it handled it, false means the key passes on to the list as typing.
    bool Key(uint32_t key, uint32_t message = ui::kKeyDownMessage) {
        return window->PreTranslateMessage(window->Control(app::kDictationListId), message, key, 0);
    }
    // The author speaks for one second at `rate` (a 500 Hz square wave, which survives
    // resampling) while the clock runs on and the window hears the recorder's reports.
    void SpeakForOneSecond(uint32_t rate = 8000) {
        // One second of samples: the count equals the rate, so at 8000 Hz there are 8000 samples.
        std::vector<int16_t> loud(rate);
        // i / 8 % 2 flips every 8 samples, giving a period of 16 samples. At 8000 Hz that is 500
        // Hz, with an amplitude of 8192, a quarter of the 16-bit range.
        for (size_t i = 0; i < loud.size(); ++i) loud[i] = (i / 8 % 2 == 0) ? 8192 : -8192;
        backend.Capture(0)->Feed(loud);
        // Ten steps of 100 ms make the second. Pumping after each step lets the window handle the
        // recorder's reports as they come, not all at the end.
        for (int step = 0; step < 10; ++step) {
            backend.Advance(100);
            platform::MainDispatcher().Pump();
        }
    }
    // Lets the device play `ms` of sound a buffer at a time and the window hear about it.
    void PlayFor(int ms) {
        // The worker queues its first buffers before any time passes.
        ASSERT_TRUE(backend.Clock().WaitUntilIdle());
        // Steps in 100 ms, rounding up: PlayFor(1000) makes ten steps. Waiting for the clock to go
        // idle lets the playback worker refill its buffers before the dispatcher delivers the
        // position reports.
        for (int done = 0; done < ms; done += 100) {
            backend.Advance(100);
            ASSERT_TRUE(backend.Clock().WaitUntilIdle());
            platform::MainDispatcher().Pump();
        }
    }
};

// --- Playing ---

// The buttons show what the transport does: playing, waiting for the voice, recording, in
// insert mode or not, and idle again.
TEST_F(MainWindowTransportTest, ButtonsShowWhatTheTransportDoes) {
    // 80000 frames at 8000 Hz make a 10 s dictation; the transport counts 10000 ticks a second, so
    // its length is 100000.
    AddDictation("Ten", 8000, 80000);
    Open();
    window->OnCommand(app::kPlayButtonId, ui::kButtonClicked);
    EXPECT_TRUE(player.IsOpen());
    EXPECT_EQ(window->ButtonImage(app::kPlayButtonId), ImageId::kPlaying);
    EXPECT_EQ(window->ButtonImage(app::kStopButtonId), ImageId::kStopActive);
    // Escape on the list stops playback and returns both buttons to their idle images.
    EXPECT_TRUE(Key(ui::kVkEscape));
    EXPECT_FALSE(player.IsOpen());
    EXPECT_EQ(window->ButtonImage(app::kPlayButtonId), ImageId::kPlay);
    EXPECT_EQ(window->ButtonImage(app::kStopButtonId), ImageId::kStop);

    struct Case {
        bool insert;
        ImageId waiting;
        ImageId recording;
        ImageId idle;
    };
    // The same record cycle runs once without insert mode and once with it, and each state has its
    // own image.
    const Case cases[] = {
        {false, ImageId::kWaitingForVoice, ImageId::kRecording, ImageId::kRecord},
        {true, ImageId::kWaitingForVoiceInsert, ImageId::kRecordingInsert, ImageId::kRecordInsert},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.insert);
        // ToggleInsertMode flips the mode, so it is called only when the mode differs from the
        // case.
        if (window->Transport().InsertMode() != c.insert) window->Transport().ToggleInsertMode();
        window->OnCommand(app::kRecordButtonId, ui::kButtonClicked);
        EXPECT_EQ(window->ButtonImage(app::kRecordButtonId), c.waiting);
        EXPECT_EQ(window->ButtonImage(app::kStopButtonId), ImageId::kStopActive);
        // The record button shows waiting until sound arrives; one second of the square wave moves
        // it to recording.
        SpeakForOneSecond();
        EXPECT_EQ(window->ButtonImage(app::kRecordButtonId), c.recording);
        // The position readout follows the recording.
        EXPECT_NE(window->GetControlText(app::kPositionTextId), "0:00:00.0");
        // Stop returns the record button to its idle image for the current mode.
        window->OnCommand(app::kStopButtonId, ui::kButtonClicked);
        EXPECT_EQ(window->ButtonImage(app::kRecordButtonId), c.idle);
        EXPECT_EQ(window->ButtonImage(app::kStopButtonId), ImageId::kStop);
    }
}

TEST_F(MainWindowTransportTest, SpeedKeysStoreTheSpeedAndStartPlaying) {
    struct Case {
        uint32_t key;
        int speed;
        int32_t afterOneSecond;  // the place in the recording after 1 s of listening
    };
    // Each speed is measured from 2 s (20000 ticks). Slow gains 5000 ticks in a second (half
    // speed), normal gains 10000 and fast gains 15000.
    const Case cases[] = {{122, 0, 25000}, {123, 2, 35000}, {121, 1, 30000}};  // F11, F12, F10
    AddDictation("Ten", 8000, 80000);
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Stop and a fresh position per case keep each measurement independent of the previous
        // one.
        window->Transport().Stop();
        window->Transport().SetPosition(20000);
        ASSERT_TRUE(Key(c.key));
        EXPECT_TRUE(player.IsOpen());
        EXPECT_EQ(window->Transport().PlaySpeed(), c.speed);
        // The key also writes the speed to the settings file, so it persists.
        EXPECT_EQ(store::ReadInt(installation.settingsFile, store::settings_ini::kPlaySpeed),
                  c.speed);
        // The three speed menu actions have consecutive ids from kCmdSlowSpeed, and only the one
        // for the chosen speed is checked.
        for (int speed = 0; speed <= 2; ++speed)
            EXPECT_EQ(window->WindowObject()->MenuAction(app::kCmdSlowSpeed + speed)->isChecked(),
                      speed == c.speed);
        PlayFor(1000);
        // Within one buffer of sound: the speeds lie 5000 ticks apart.
        EXPECT_NEAR(window->Transport().Position(), c.afterOneSecond, 2000);
    }
}

TEST_F(MainWindowTransportTest, PositionBarStepsStayWithinTheDictation) {
    struct Case {
        const char* label;
        int32_t position;
        QAbstractSlider::SliderAction action;
        int32_t expected;
    };
    // Bar units are ticks / 1000, so one unit is 100 ms. Page steps move 2 s (5 s to 3 s, 2 s to 4
    // s). Line steps from 1.5 s and from 9 s stop at 0 and at the length 100000, never past them.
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
    // The position bar is a QScrollBar; triggerAction drives it as a click would.
    auto* bar = qobject_cast<QScrollBar*>(window->Control(app::kPositionBarId));
    ASSERT_NE(bar, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        window->Transport().SetPosition(c.position);
        bar->triggerAction(c.action);
        EXPECT_EQ(window->Transport().Position(), c.expected);
        // The bar follows the transport, and its value is the position divided by 1000.
        EXPECT_EQ(bar->value(), c.expected / 1000);
    }
}

TEST_F(MainWindowTransportTest, ArrowsWindUnlessTheNotesEditorHasTheFocus) {
    AddDictation("Ten", 8000, 80000);
    Open();
    // Starting at 2 s gives winding room in both directions.
    window->Transport().SetPosition(20000);
    QWidget* notes = window->Control(app::kNotesEditId);
    // Key code 39 is Right. With the notes editor focused, neither the press nor the release is
    // taken, so the editor moves its cursor and no playback starts.
    EXPECT_FALSE(window->PreTranslateMessage(notes, ui::kKeyDownMessage, 39, 0));
    EXPECT_FALSE(window->PreTranslateMessage(notes, ui::kKeyUpMessage, 39, 0));
    EXPECT_FALSE(player.IsOpen());
    EXPECT_TRUE(Key(39));  // Right, for the list
    // On the list, holding Right winds (the player opens), and releasing it stops the player.
    EXPECT_TRUE(player.IsOpen());
    EXPECT_TRUE(Key(39, ui::kKeyUpMessage));
    EXPECT_FALSE(player.IsOpen());
}

TEST_F(MainWindowTransportTest, EscapeWhileRenamingLeavesPlaybackAlone) {
    AddDictation("Ten", 8000, 80000);
    Open();
    window->Transport().Play(true);
    window->StartRename();
    // StartRename opens a line editor inside the list widget.
    auto* editor = List()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // Escape in the rename editor is left to the editor to cancel the rename, and playback keeps
    // running.
    EXPECT_FALSE(window->PreTranslateMessage(editor, ui::kKeyDownMessage, ui::kVkEscape, 0));
    EXPECT_TRUE(player.IsOpen());
    // The same key on the list itself stops playback.
    EXPECT_TRUE(Key(ui::kVkEscape));
    EXPECT_FALSE(player.IsOpen());
}

// --- Recording ---

TEST_F(MainWindowTransportTest, InsertModeShowsOnTheRecordButtonAndNewTurnsItOff) {
    AddDictation("One", 8000, 8000);
    Open();
    // Key code 45 is Insert. It turns insert mode on and shows it on the record button and the
    // menu.
    EXPECT_TRUE(Key(45));  // Insert
    EXPECT_TRUE(window->Transport().InsertMode());
    EXPECT_EQ(window->ButtonImage(app::kRecordButtonId), ImageId::kRecordInsert);
    EXPECT_TRUE(window->WindowObject()->MenuAction(app::kCmdInsertMode)->isChecked());
    // The menu command toggles the mode back off.
    window->OnCommand(app::kCmdInsertMode, ui::kButtonClicked);
    EXPECT_FALSE(window->Transport().InsertMode());
    EXPECT_FALSE(window->WindowObject()->MenuAction(app::kCmdInsertMode)->isChecked());
    EXPECT_EQ(window->ButtonImage(app::kRecordButtonId), ImageId::kRecord);

    // Insert mode is switched on again so Ctrl+N can be seen turning it off.
    window->Transport().ToggleInsertMode();
    window->controlDown = true;
    EXPECT_TRUE(Key('N'));
    EXPECT_FALSE(window->Transport().InsertMode());
    EXPECT_EQ(window->ButtonImage(app::kRecordButtonId), ImageId::kRecord);
    // Ctrl+N adds a second, empty dictation. It becomes current and selected, with position and
    // length both 0.
    EXPECT_EQ(List()->topLevelItemCount(), 2);
    EXPECT_EQ(window->CurrentDictation(), Audio(window->CurrentNumber()));
    EXPECT_EQ(ui::ListRowData(List(), window->Selection(app::kDictationListId)),
              window->CurrentNumber());
    EXPECT_EQ(window->Transport().Position(), 0);
    EXPECT_EQ(window->Transport().Length(), 0);
}

// --- Dictation commands ---

TEST_F(MainWindowTransportTest, DeleteAsksFirstAndOnlyNoKeepsTheDictation) {
    struct Case {
        int answer;
        bool kept;
    };
    // No must keep the dictation and Yes must delete it, and the same confirm box appears both
    // times.
    const Case cases[] = {{ui::kResultNo, true}, {ui::kResultYes, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each case gets a fresh user folder, so a deletion in the first case cannot change the
        // second.
        TestFolder userFolder;
        installation.user = store::UserRecordFor(userFolder.Path(), 1);
        ASSERT_TRUE(store::CreateUserFolders(installation.user));
        AddDictation("Keep", 8000, 8000);
        const int32_t doomed = AddDictation("Zap", 8000, 8000);
        Open();
        // The last dictation added is current after Open, so "Zap" is the one Ctrl+Delete targets.
        ASSERT_EQ(window->CurrentNumber(), doomed);
        const size_t boxesBefore = host.MessageBoxes().size();
        // The answer is queued before the key, because the message box is shown while the key is
        // handled.
        host.AnswerMessageBox(c.answer);
        window->controlDown = true;
        // Key code 46 is Delete, here with Ctrl held.
        EXPECT_TRUE(Key(46));  // Ctrl+Delete

        ASSERT_EQ(host.MessageBoxes().size(), boxesBefore + 1);
        EXPECT_EQ(host.MessageBoxes().back().text,
                  "Are you sure you want to delete this dictation?");
        EXPECT_EQ(host.MessageBoxes().back().title, "Confirm Delete");
        EXPECT_EQ(host.MessageBoxes().back().style, ui::kMbYesNo | ui::kMbIconExclamation);
        // The audio file, the list row and the current selection all follow the answer.
        EXPECT_EQ(QFileInfo::exists(QString::fromStdString(Audio(doomed))), c.kept);
        EXPECT_EQ(List()->topLevelItemCount(), c.kept ? 2 : 1);
        EXPECT_EQ(window->CurrentNumber() == doomed, c.kept);
        // The window is destroyed so the next case opens a new one on its own user folder.
        window->DestroyWindow();
        window.reset();
    }
}

TEST_F(MainWindowTransportTest, PrioritiesGoToTheSelectedRow) {
    struct Case {
        int command;
        const char* shown;
    };
    // The order High, Low, Normal makes each command change the text shown.
    const Case cases[] = {{app::kCmdHighPriority, "High"},
                          {app::kCmdLowPriority, "Low"},
                          {app::kCmdNormalPriority, "Normal"}};
    AddDictation("Alpha");
    AddDictation("Beta");
    Open();
    // Row 0 is selected explicitly; priority commands act on the selected row only.
    window->SelectListItem(app::kDictationListId, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        window->OnCommand(c.command, ui::kButtonClicked);
        // Column 4 of the dictation list shows the priority.
        EXPECT_EQ(List()->topLevelItem(0)->text(4).toStdString(), c.shown);
        EXPECT_NE(List()->topLevelItem(1)->text(4).toStdString(), "High");
        // Changing priority does not move the selection.
        EXPECT_EQ(window->Selection(app::kDictationListId), 0);
    }
}

TEST_F(MainWindowTransportTest, SendWithoutRecipientsTellsTheAuthor) {
    AddDictation("One", 8000, 8000);
    Open();
    window->controlDown = false;
    // Without Ctrl, S is not taken, so it reaches the list as typing.
    EXPECT_FALSE(Key('S'));  // a plain S is typing
    window->controlDown = true;
    // Ctrl+S with no recipients set up shows one box and does nothing else.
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
    // Pat keeps the record's default method and has an email address; Lee sends to a folder.
    send::RecipientRecord pat;
    pat.name = "Pat";
    pat.email = "pat@example.org";
    send::RecipientRecord lee;
    lee.name = "Lee";
    lee.method = static_cast<uint32_t>(send::SendMethod::kFolder);
    lee.folder = "/srv/typing";
    // Recipient files are numbered per user from 0, so Pat is 0 and Lee is 1.
    const uint32_t user = installation.user.number;
    ASSERT_TRUE(
        send::SaveRecipient(pat, send::RecipientFilePath(installation.dataFolder, user, 0)));
    ASSERT_TRUE(
        send::SaveRecipient(lee, send::RecipientFilePath(installation.dataFolder, user, 1)));
    const std::string& userFile = installation.user.userFile;
    // The user file says there are 2 recipients.
    ASSERT_TRUE(store::WriteInt(userFile, store::user_dat::kSendCount, 2));
    // The default of 5 names no recipient of the two.
    ASSERT_TRUE(store::WriteInt(userFile, store::user_dat::kSendDefault, 5));
}

TEST_F(MainWindowTransportTest, SendMovesTheDictationToSentAndQueuesIt) {
    AddRecipients(installation);
    const int32_t alpha = AddDictation("Alpha", 8000, 8000);
    const int32_t beta = AddDictation("Beta", 8000, 8000);
    Open();
    // Beta was added last, so it is current after Open.
    ASSERT_EQ(window->CurrentNumber(), beta);
    // Notes typed but not yet saved travel with the dictation.
    auto* notes = qobject_cast<QPlainTextEdit*>(window->Control(app::kNotesEditId));
    ASSERT_NE(notes, nullptr);
    // Text typed but not saved goes into the sent notes file and leaves the current notes empty.
    notes->insertPlainText("urgent");
    // Playback is started so the test can show that sending stops it.
    window->Transport().Play(true);

    // A default of 5 with two recipients sends to recipient 0.
    window->controlDown = true;
    EXPECT_TRUE(Key('S'));
    // Sending closes the player and raises no box.
    EXPECT_FALSE(player.IsOpen());
    EXPECT_TRUE(host.MessageBoxes().empty());
    const store::DictationPaths sent = store::DictationPathsIn(installation.user.sentFolder, beta);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(sent.audio)));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Audio(beta))));
    EXPECT_EQ(store::LoadNotes(installation.user, beta), "");
    // Only the first six characters are compared, since the notes file may hold more after the
    // text.
    EXPECT_EQ(testing_support::ReadFile(sent.notes).substr(0, 6), "urgent");
    EXPECT_EQ(store::ReadText(sent.info, store::info_dat::kSection, store::info_dat::kRecipient),
              "Pat (pat@example.org)");
    EXPECT_EQ(store::ReadText(sent.info, store::info_dat::kSection, store::info_dat::kSendStatus),
              "Sending");
    // One queue entry points at the moved audio and at recipient 0's file.
    ASSERT_EQ(sendQueue.Count(), 1);
    EXPECT_EQ(sendQueue.Head()->audioFile, sent.audio);
    EXPECT_EQ(sendQueue.Head()->recipientFile,
              send::RecipientFilePath(installation.dataFolder, installation.user.number, 0));
    // The list lost the row and the last one left is current.
    EXPECT_EQ(List()->topLevelItemCount(), 1);
    // With Beta gone, Alpha is the only row left and becomes current.
    EXPECT_EQ(window->CurrentNumber(), alpha);

    // Ctrl+R offers the recipients with the default marked and selected; Cancel sends nothing.
    std::vector<std::string> lines;
    // -2 is neither a row nor the "no selection" value -1, so seeing 0 proves the dialog's
    // selection was read.
    int selected = -2;
    // The handler only reads the list and presses no button, so nothing is sent and the queue
    // stays at one entry.
    host.AnswerModalRun([&](ui::ScriptedDialogHost::ModalRun& run) {
        // Control 101 of the send dialog is its list of recipients.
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
        // -1 clears the selection, so the first OK finds nothing chosen and the dialog stays open.
        run.dialog->SetSelection(101, -1);
        run.dialog->SendMessage(ui::kCommandMessage, ui::kIdOk, 0);
        stayedOpen = run.dialog->Window() != nullptr;
        // Row 1 is Lee; the second OK sends to that recipient.
        run.dialog->SelectListItem(101, 1);
        run.dialog->SendMessage(ui::kCommandMessage, ui::kIdOk, 0);
    });
    // The Send Chosen menu command opens the same dialog as Ctrl+R.
    window->OnCommand(app::kCmdSendChosen, ui::kButtonClicked);
    EXPECT_TRUE(stayedOpen);
    const store::DictationPaths sentAlpha =
        store::DictationPathsIn(installation.user.sentFolder, alpha);
    EXPECT_EQ(
        store::ReadText(sentAlpha.info, store::info_dat::kSection, store::info_dat::kRecipient),
        "Lee (/srv/typing)");
    EXPECT_EQ(sendQueue.Count(), 2);
    // The list is now empty and current number 0 means no dictation is current.
    EXPECT_EQ(window->CurrentNumber(), 0);
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    // Every scripted answer was used, so no dialog the test expected went unshown.
    EXPECT_EQ(host.UnusedAnswers(), 0u);

    // A double-click on a line sends there too.
    const int32_t gamma = AddDictation("Gamma", 8000, 8000);
    // Gamma was added after Open, so the list must be refilled to show it and make it current.
    window->RefillList();
    ASSERT_EQ(window->CurrentNumber(), gamma);
    host.AnswerModalRun([&](ui::ScriptedDialogHost::ModalRun& run) {
        auto* list = qobject_cast<QListWidget*>(run.dialog->Control(101));
        ASSERT_NE(list, nullptr);
        // A double-click on Lee's line sends without OK, adding a third queue entry.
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
        // The check looks at the recorder's state for record keys and at the player for play keys.
        auto running = [&] {
            return record ? recorder.GetState() != audio::SoundRecorder::State::Stopped
                          : player.IsOpen();
        };
        // Each case starts stopped at 0, so a latched run from the previous case cannot carry
        // over.
        window->Transport().Stop();
        window->Transport().SetPosition(0);
        EXPECT_TRUE(Key(c.key));
        EXPECT_TRUE(running());
        // Moving the tick counter between press and release sets how long the key counts as held.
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

// --- Loading WAV files ---

TEST_F(MainWindowTransportTest, LoadStopsAtTheFirstFileThatFailsAndRemembersTheFolder) {
    TestFolder source;
    // Morning holds 11025 frames at 11025 Hz, which is one second.
    WriteRampWave(source.Path("Morning.wav"), 11025, 11025);
    WriteRampWave(source.Path("Evening.WAV"), 8000, 16000);
    Open();
    // Missing.wav does not exist. Loading stops there, so Evening.WAV, although valid, is never
    // loaded.
    window->chosenFiles = {source.Path("Morning.wav"), source.Path("Missing.wav"),
                           source.Path("Evening.WAV")};
    window->OnCommand(app::kCmdLoadAudio, ui::kButtonClicked);
    ASSERT_EQ(List()->topLevelItemCount(), 1);
    EXPECT_EQ(List()->topLevelItem(0)->text(0).toStdString(), "Morning");
    ASSERT_EQ(host.MessageBoxes().size(), 1u);
    EXPECT_EQ(host.MessageBoxes()[0].text,
              "Unable to load \"Missing.wav\".\n\nThe file is missing or is not a sound file "
              "Orvane can read.");
    // The first dialog has no remembered folder yet, so the text after "in " is empty.
    EXPECT_EQ(window->fileDialogs, std::vector<std::string>{"Load File(s) in "});
    uint32_t rate = 0;
    uint32_t fullScale = 0;
    // The loaded copy keeps all 11025 frames at their own rate.
    EXPECT_EQ(ReadAll(Audio(1), &rate, &fullScale).size(), 11025u);
    EXPECT_EQ(rate, 11025u);
    // One dictation was made, so the next free number is 2.
    EXPECT_EQ(store::ReadInt(installation.user.userFile, store::user_dat::kNextNumber), 2);

    // The next dialog starts in that folder; cancelling it loads nothing.
    window->chosenFiles.clear();
    window->OnCommand(app::kCmdLoadAndSendAudio, ui::kButtonClicked);
    // The remembered folder is the source folder without its trailing separator, which
    // source.Path() ends with.
    EXPECT_EQ(window->fileDialogs.back(),
              "Load and Send File(s) in " + source.Path().substr(0, source.Path().size() - 1));
    EXPECT_EQ(List()->topLevelItemCount(), 1);
}

// An MP3 file loads through the MP3 reader under the "Load File" progress window; a file
// named .mp3 that holds no MP3 frame is refused with the usual message.
TEST_F(MainWindowTransportTest, LoadReadsMp3Files) {
    if (!mp3_files::HaveTools()) GTEST_SKIP() << "lame and mpg123 are needed (scripts/bootstrap)";
    TestFolder source;
    // One second of the support test signal, mono, at 16000 Hz.
    ASSERT_TRUE(mp3_files::WriteWave(source.Path("talk.wav"), 16000, 1,
                                     mp3_files::TestSignal(16000, 1, 1)));
    // Encoded at 64 kbit/s with only an ID3v1 tag, whose title is Talk.
    ASSERT_TRUE(mp3_files::Encode(source.Path("talk.wav"), source.Path("Talk.MP3"),
                                  {"-b", "64", "--id3v1-only", "--tt", "Talk"}));
    // 4000 'x' bytes named .mp3 hold no MP3 frame, so this file is refused with the load message.
    testing_support::WriteFile(source.Path("Noise.mp3"), std::string(4000, 'x'));
    Open();
    window->chosenFiles = {source.Path("Talk.MP3"), source.Path("Noise.mp3")};
    window->OnCommand(app::kCmdLoadAudio, ui::kButtonClicked);
    ASSERT_EQ(List()->topLevelItemCount(), 1);
    EXPECT_EQ(List()->topLevelItem(0)->text(0).toStdString(), "Talk");
    uint32_t rate = 0;
    uint32_t fullScale = 0;
    // The encoder's delay and padding, which its tag frame states (a frame of 64 kbit/s at
    // 16000 Hz has room for it), are dropped: a second, as it was encoded.
    EXPECT_EQ(ReadAll(Audio(1), &rate, &fullScale).size(), 16000u);
    EXPECT_EQ(rate, 16000u);
    ASSERT_EQ(host.MessageBoxes().size(), 1u);
    EXPECT_EQ(host.MessageBoxes()[0].text,
              "Unable to load \"Noise.mp3\".\n\nThe file is missing or is not a sound file "
              "Orvane can read.");
}

// New refuses a number it cannot be sure of, and says why.
TEST_F(MainWindowTransportTest, NewSaysWhyNoDictationCanBeMade) {
    // The window opens first, and then the Sent folder is replaced.
    Open();
    const std::string sent = installation.user.sentFolder;
    std::filesystem::remove_all(sent);
    // A file with the folder's name, without the trailing separator, sits where Sent was. Reading
    // it fails with "Not a directory", so New makes no dictation.
    testing_support::WriteFile(sent.substr(0, sent.size() - 1), "a file, not a folder");
    window->OnCommand(app::kCmdNew, ui::kButtonClicked);
    ASSERT_EQ(host.MessageBoxes().size(), 1u);
    EXPECT_EQ(host.MessageBoxes()[0].title, "New Dictation");
    EXPECT_EQ(host.MessageBoxes()[0].text,
              "The folder of your sent dictations (Sent) cannot be read (Not a directory).\n\n"
              "Orvane must see the dictations in it to give a new one a number of its own.");
    // The list stays empty after the refusal.
    EXPECT_EQ(List()->topLevelItemCount(), 0);
}

// A recording cut short by a crash is repaired when it is taken up, so every program that
// reads it agrees with what it holds.
TEST_F(MainWindowTransportTest, ACutRecordingIsRepairedWhenSelected) {
    // With no frame count, AddDictation writes no audio, so the test writes its own file.
    const int32_t number = AddDictation("Cut");
    const auto header = audio::MakePcmWaveHeader(1, 8000, 2, 512000);  // 32 s more than held
    testing_support::WriteFile(
        Audio(number), std::string(header.begin(), header.end()) + std::string(16000, '\x11'));
    Open();
    // The new dictation is current after Open, which is when it is taken up and repaired.
    ASSERT_EQ(window->CurrentNumber(), number);
    const auto layout = audio::ReadWaveLayout(Audio(number));
    ASSERT_TRUE(layout);
    // The header's data size now matches the 16000 bytes actually present.
    EXPECT_EQ(layout->dataSize, 16000u);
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
        // Each case starts from a clean queue path before the case spoils it.
        std::filesystem::remove_all(queueFile);
        c.spoil();
        const int32_t number = AddDictation(c.what, 8000, 8000);
        // The dictation is added after Open, so the list is refilled and it becomes current.
        window->RefillList();
        const size_t boxesBefore = host.MessageBoxes().size();
        ASSERT_EQ(window->CurrentNumber(), number);
        EXPECT_TRUE(Key('S'));
        ASSERT_EQ(host.MessageBoxes().size(), boxesBefore + 1);
        EXPECT_EQ(host.MessageBoxes().back().title, "Send Dictation");
        EXPECT_EQ(host.MessageBoxes().back().text, c.text);
        // After the failure the dictation is still current, still in the current folder, keeps its
        // name and has no send status, and nothing of it reaches the sent folder.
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
    // Both files load, but with no recipients they are not sent. The second box is the one that
    // says there are no recipients.
    ASSERT_EQ(host.MessageBoxes().size(), 2u);
    EXPECT_EQ(host.MessageBoxes()[1].title, "No Send To Recipients");
    EXPECT_EQ(List()->topLevelItemCount(), 2);
    EXPECT_EQ(sendQueue.Count(), 0);

    AddRecipients(installation);
    // The dialog returns the same two files again, now with recipients set up.
    window->OnCommand(app::kCmdLoadAndSendAudio, ui::kButtonClicked);
    // No new box appears, and the two rows already listed stay.
    EXPECT_EQ(host.MessageBoxes().size(), 2u);
    EXPECT_EQ(List()->topLevelItemCount(), 2);
    ASSERT_EQ(sendQueue.Count(), 2);
    // Numbers 1 and 2 went to the first load, so the second load makes 3 and 4 and queues them in
    // that order.
    const store::DictationPaths sent = store::DictationPathsIn(installation.user.sentFolder, 4);
    EXPECT_EQ(sendQueue.Head()->audioFile,
              store::DictationPathsIn(installation.user.sentFolder, 3).audio);
    EXPECT_EQ(store::ReadText(sent.info, store::info_dat::kSection, store::info_dat::kName), "Two");
    // The out-of-range default of 5 sends to recipient 0, Pat.
    EXPECT_EQ(store::ReadText(sent.info, store::info_dat::kSection, store::info_dat::kRecipient),
              "Pat (pat@example.org)");
}

TEST_F(MainWindowTransportTest, ARecordingThatCannotBeInsertedIsKeptAsANewDictation) {
    // A stereo file is not a layout the insert can cut.
    const int32_t number = AddDictation("Stereo");
    {
        // A two-channel sink of 8000 silent frames, so the file is stereo.
        const audio::AudioSinkPtr sink = audio::CreateWaveSink(Audio(number), 8000, 0, 16, 2);
        std::vector<audio::Sample> frames(2 * 8000, 0);
        sink->Write(frames.data(), 8000);
    }
    const std::string before = testing_support::ReadFile(Audio(number));
    Open();
    window->Transport().ToggleInsertMode();
    // Position 5000 is half a second in, inside the stereo recording.
    window->Transport().SetPosition(5000);
    window->Transport().Record();
    SpeakForOneSecond();
    window->Transport().Stop();

    // The failed insert leaves the original file byte for byte as it was.
    EXPECT_EQ(testing_support::ReadFile(Audio(number)), before);
    ASSERT_EQ(host.MessageBoxes().size(), 1u);
    EXPECT_EQ(host.MessageBoxes()[0].title, "Insert Recording");
    EXPECT_EQ(host.MessageBoxes()[0].text,
              "The recording could not be inserted into the dictation. It has been kept as a new "
              "dictation named \"Recording not inserted\".");
    ASSERT_EQ(List()->topLevelItemCount(), 2);
    // The kept recording takes the next number and is listed as row 0.
    const int32_t kept = number + 1;
    EXPECT_EQ(List()->topLevelItem(0)->text(0).toStdString(), "Recording not inserted");
    uint32_t rate = 0;
    uint32_t fullScale = 0;
    const std::vector<audio::Sample> samples = ReadAll(Audio(kept), &rate, &fullScale);
    // More than 7000 samples and some above an eighth of full scale show that the spoken square
    // wave was kept, not silence.
    EXPECT_GT(samples.size(), 7000u);
    EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [&](audio::Sample v) {
        return std::abs(v) > static_cast<int>(fullScale / 8);
    }));
}

// Device faults reach the author in the window's words.
TEST_F(MainWindowTransportTest, ACardThatWillNotOpenIsReported) {
    AddDictation("Ten", 8000, 80000);
    platform::audio::VirtualDeviceFaults busy;
    busy.busy = true;
    // The busy fault on capture device 0 makes opening it for recording fail.
    backend.Capture(0)->SetFaults(busy);
    Open();
    window->OnCommand(app::kRecordButtonId, ui::kButtonClicked);
    // The recorder stays stopped and the record button stays idle, with one error box.
    EXPECT_EQ(recorder.GetState(), audio::SoundRecorder::State::Stopped);
    ASSERT_EQ(host.MessageBoxes().size(), 1u);
    EXPECT_EQ(host.MessageBoxes()[0].title, "Sound Device Error");
    EXPECT_EQ(host.MessageBoxes()[0].text,
              "Unable to start record device.\n\nThis might mean you do not have a sound card "
              "installed or the sound card is being used by another application. Please check the "
              "Hardware Settings.");
    EXPECT_EQ(host.MessageBoxes()[0].style, ui::kMbOk | ui::kMbIconExclamation);
    EXPECT_EQ(window->ButtonImage(app::kRecordButtonId), ImageId::kRecord);
}

// A key held down whose release goes to another window is let go when the focus leaves: a
// held wind key stops winding, a held F5 stops recording.
TEST_F(MainWindowTransportTest, HeldKeysAreLetGoWhenTheFocusLeaves) {
    AddDictation("Ten", 8000, 80000);
    Open();
    // F7 is a wind key: holding it plays and shows the rewind button pressed.
    EXPECT_TRUE(Key(ui::kVkF7));
    ASSERT_TRUE(player.IsOpen());
    EXPECT_TRUE(window->Control(app::kRewindButtonId)->property("down").toBool());
    // Emitting focusWindowChanged with no window acts as if the focus had left the application.
    emit qGuiApp->focusWindowChanged(nullptr);
    EXPECT_FALSE(player.IsOpen());
    EXPECT_FALSE(window->Control(app::kRewindButtonId)->property("down").toBool());
    // A release that arrives later is still taken but starts nothing.
    EXPECT_TRUE(Key(ui::kVkF7, ui::kKeyUpMessage));
    EXPECT_FALSE(player.IsOpen());

    EXPECT_TRUE(Key(ui::kVkF5));
    ASSERT_NE(recorder.GetState(), audio::SoundRecorder::State::Stopped);
    // 2000 ticks makes F5 a hold, not a latching tap, so losing the focus stops the recording.
    window->tickCount += 2000;
    emit qGuiApp->focusWindowChanged(nullptr);
    EXPECT_EQ(recorder.GetState(), audio::SoundRecorder::State::Stopped);
}

TEST_F(MainWindowTransportTest, TheThumbStaysUnderTheMouseWhileDragged) {
    AddDictation("Ten", 8000, 80000);
    Open();
    auto* bar = qobject_cast<QScrollBar*>(window->Control(app::kPositionBarId));
    ASSERT_NE(bar, nullptr);
    // While the thumb is held down, setting its value seeks the transport.
    bar->setSliderDown(true);
    bar->setValue(29);
    // 28999 / 1000 would give 28, but the bar keeps 29 so the thumb does not jump under the mouse.
    window->Transport().SetPosition(28999);  // what playback reports back after the seek
    EXPECT_EQ(bar->value(), 29);
    bar->setSliderDown(false);
    // Once the thumb is released, the bar follows the transport again: 50000 ticks shows as 50.
    window->Transport().SetPosition(50000);
    EXPECT_EQ(bar->value(), 50);
}

}  // namespace
