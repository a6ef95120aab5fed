/*
 * Exercises the Dock transfer window as the user reaches it, through the real main window. The
 * fixture gives the main window its own virtual card, player and recorder, and hooks that route
 * the Dock button and Ctrl+D to the DockDialog. The DockDialog is left on DockGround's lined card,
 * recorder and hand-set clock. Each test opens the Dock by the main window's command, feeds sound
 * with Play and presses the Dock's buttons through its window object. It then checks the Dock's
 * controls, both recorders, the settings file, the send queue and the main window's dictation
 * list. Pump has to run after every command so that posted messages and Qt events reach both
 * windows before anything is read.
 */
#include "dock/DockDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/HelpTopics.h"
#include "app/MainWindow.h"
#include "app/MainWindowIds.h"
#include "app/MainWindowTemplate.h"
#include "audio/ClockPlaybackWait.h"
#include "audio/SoundPlayer.h"
#include "dock/DockGround.h"
#include "send/RecipientRecord.h"
#include "send/SendQueue.h"
#include "store/DictationFiles.h"
#include "store/DictationRecord.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"
#include "ui/DialogMessages.h"
#include "ui/DialogWindow.h"
#include "ui/LDBDisplay.h"
#include "ui/LDBEdit.h"
#include "ui/ModalDialogs.h"
#include "ui/ScopedDialogHost.h"
#include "ui/ScriptedDialogHost.h"

namespace {

using dock::DockDialog;

// The real main window as the Dock's owner, its own transport on a second virtual card, and
// the Dock on the card with the line input (installed as the program's card, whose devices
// the Dock lists).
class DockDialogTest : public dock_testing::DockGround {
  protected:
    // Builds the main window only after the lined card is installed and LDBDisplay is registered,
    // so that both are in place when its template's controls are created.
    DockDialogTest() {
        // Makes the lined card the program's backend, whose devices and lines the Dock lists. The
        // destructor installs nullptr again so that no later test inherits it.
        platform::audio::InstallAudioBackend(card);
        ui::LDBDisplay::Register();
        app::MainWindowHooks hooks;
        // The main window opens the Dock through this hook and asks dockOpen whether the Dock is
        // up. This is how a second click brings the same window forward and how the button's
        // pressed state follows the Dock.
        hooks.openDock = [this](QWidget* owner) { dockWindow.Open(owner); };
        hooks.dockOpen = [this] { return dockWindow.IsOpen(); };
        main = std::make_unique<app::MainWindow>(installation, player, mainRecorder, sendSource,
                                                 sendQueue, hooks);
        // A fixture constructor cannot use ASSERT, so a failed creation is recorded and the test
        // runs on.
        EXPECT_TRUE(ui::CreateModeless(*main, nullptr, app::MainWindowTemplate()));
    }
    ~DockDialogTest() override {
        // main is null after a test has reset it itself, as
        // ClosingTheMainWindowDiscardsAnOpenTransfer does.
        if (main) main->DestroyWindow();
        platform::audio::InstallAudioBackend(nullptr);
    }

    // Lets posted messages and window events through.
    static void Pump() {
        // Three rounds of both loops let a message posted while the previous round was handled
        // still be delivered before the test looks.
        for (int i = 0; i < 3; ++i) {
            platform::MainDispatcher().Pump();
            QCoreApplication::processEvents();
        }
    }
    void OpenDock() {
        main->OnCommand(app::kDockButtonId, ui::kButtonClicked);
        Pump();
        // ASSERT here only ends this helper, so tests that call OpenDock go on even if the Dock
        // did not open.
        ASSERT_TRUE(dockWindow.IsOpen());
    }
    bool DockButtonDown() const { return main->IsChecked(app::kDockButtonId); }
    int ListRows() const {
        auto* list = qobject_cast<QTreeWidget*>(main->Control(app::kDictationListId));
        // Gives -1 when the control is missing or not a tree, so a missing list is told apart from
        // an empty one.
        return list ? list->topLevelItemCount() : -1;
    }
    void Press(int id) {
        // Sends the command to the Dock's window the way a button click does, then pumps so the
        // Dock's reaction and anything it posts to the main window have happened.
        dockWindow.WindowObject()->SendCommand(id, ui::kButtonClicked);
        Pump();
    }
    store::DictationPaths Paths(int32_t number) const {
        return store::DictationPathsIn(installation.user.currentFolder, number);
    }

    ui::ScriptedDialogHost host;
    // Declared after host, so host is built first and outlives it.
    ui::ScopedDialogHost scopedHost{host};
    // The main window's own card, kept apart from the Dock's, so a test can check that the main
    // recorder stays Stopped while the Dock records.
    platform::audio::VirtualAudioBackend mainCard;
    testing_support::ClockPlaybackWait playbackWait{mainCard.Clock()};
    audio::SoundPlayer player{mainCard, platform::MainDispatcher(), playbackWait};
    audio::SoundRecorder mainRecorder{mainCard, platform::MainDispatcher()};
    app::SendProgressSource sendSource;
    send::SendQueue sendQueue{installation};
    // Uses DockGround's recorder, lined card and clock, which the base class builds before any
    // member here.
    DockDialog dockWindow{installation, recorder, *card, clock};
    // Held by pointer so a test can destroy the main window while the Dock is still open.
    std::unique_ptr<app::MainWindow> main;
};

TEST_F(DockDialogTest, OpensListeningWithItsOwnSettingsAndTheButtonPressed) {
    // With the next number at 41 the new tape is named "Tape 41", and the counter is 42 once the
    // Dock has opened.
    ASSERT_TRUE(store::WriteInt(installation.user.userFile, store::user_dat::kNextNumber, 41));
    ASSERT_TRUE(store::WriteText(installation.settingsFile, "settings", "dockrecordvolume", "3dB"));
    EXPECT_FALSE(DockButtonDown());
    OpenDock();
    QWidget* window = dockWindow.Window();
    EXPECT_EQ(window->windowTitle().toStdString(), "Transfer from Portable Dictaphone");
    EXPECT_TRUE(DockButtonDown());
    auto* devices = qobject_cast<QComboBox*>(dockWindow.Control(DockDialog::kDeviceListId));
    auto* channels = qobject_cast<QComboBox*>(dockWindow.Control(DockDialog::kChannelListId));
    ASSERT_TRUE(devices && channels);
    EXPECT_EQ(devices->currentIndex(), 0);
    // Five entries: the System Record Mixer entry first, then the card's four lines Mic, Line, CD
    // and Aux.
    ASSERT_EQ(channels->count(), 5);
    EXPECT_EQ(channels->itemText(0).toStdString(), "System Record Mixer");
    EXPECT_EQ(channels->currentText().toStdString(), "Line");
    auto level = [this](int id) {
        return qobject_cast<ui::LDBEdit*>(dockWindow.Control(id))->Value();
    };
    EXPECT_EQ(level(DockDialog::kRecordVolumeId), 3);
    // No dockactivate value was written, so this is the default activate level.
    EXPECT_EQ(level(DockDialog::kActivateLevelId), -15);
    EXPECT_EQ(dockWindow.GetControlText(DockDialog::kNameId), "Tape 41");
    EXPECT_FALSE(dockWindow.IsChecked(DockDialog::kAutoSendId));
    EXPECT_EQ(dockWindow.GetControlText(DockDialog::kStatusId), dock::kListeningText);
    EXPECT_FALSE(dockWindow.Control(DockDialog::kRestartId)->isEnabled());
    EXPECT_EQ(recorder.GetState(), audio::SoundRecorder::State::WaitingForVoice);
    EXPECT_EQ(card->Log().selected, 1);
    EXPECT_EQ(mainRecorder.GetState(), audio::SoundRecorder::State::Stopped);

    // Ctrl+D, the menu item and a second click bring the same window forward: no new
    // dictation, and the button stays down.
    main->OnCommand(app::kCmdOpenDock, ui::kButtonClicked);
    main->OnCommand(app::kDockButtonId, ui::kButtonClicked);
    Pump();
    EXPECT_EQ(dockWindow.Window(), window);
    EXPECT_TRUE(DockButtonDown());
    // Still 42: the repeated opens took no further number.
    EXPECT_EQ(store::ReadInt(installation.user.userFile, store::user_dat::kNextNumber), 42);
    EXPECT_TRUE(main->WindowObject()->MenuAction(app::kCmdOpenDock)->isEnabled());
    EXPECT_TRUE(main->Control(app::kDockButtonId)->isEnabled());

    // Escape and the close box are Cancel: the tape's files go, the button comes up.
    Press(ui::kIdCancel);
    EXPECT_FALSE(dockWindow.IsOpen());
    EXPECT_FALSE(DockButtonDown());
    // Cancel removes tape 41's files, yet the counter stays at 42.
    EXPECT_FALSE(std::filesystem::exists(Paths(41).info));
    EXPECT_FALSE(std::filesystem::exists(Paths(41).audio));
    EXPECT_EQ(ListRows(), 0);
}

TEST_F(DockDialogTest, DoneListsTheTapeWithTheAuthorsNameAndKeepsTheSettings) {
    OpenDock();
    Play(1.0);
    EXPECT_EQ(dockWindow.GetControlText(DockDialog::kStatusId), dock::kRecordingText);
    EXPECT_TRUE(dockWindow.Control(DockDialog::kRestartId)->isEnabled());
    // One second of Play advances the clock 1000 ms, shown with a tenth of a second.
    EXPECT_EQ(dockWindow.GetControlText(DockDialog::kElapsedId), " 0:00:01.0");

    auto* name = qobject_cast<QLineEdit*>(dockWindow.Control(DockDialog::kNameId));
    name->selectAll();
    name->insert("Board meeting");  // as typed: the edit is modified
    qobject_cast<QPlainTextEdit*>(dockWindow.Control(DockDialog::kNotesId))
        ->insertPlainText("Two voices");
    qobject_cast<ui::LDBEdit*>(dockWindow.Control(DockDialog::kActivateLevelId))->SetValue(-20);
    // OK stores the Dock's choices, including the activate level of -20, under the Dock's own
    // dock... keys.
    Press(ui::kIdOk);

    EXPECT_FALSE(dockWindow.IsOpen());
    EXPECT_FALSE(DockButtonDown());
    EXPECT_EQ(recorder.GetState(), audio::SoundRecorder::State::Stopped);
    ASSERT_EQ(ListRows(), 1);
    auto* list = qobject_cast<QTreeWidget*>(main->Control(app::kDictationListId));
    EXPECT_EQ(list->topLevelItem(0)->text(0).toStdString(), "Board meeting");
    EXPECT_EQ(store::LoadNotes(installation.user, 1), "Two voices");
    EXPECT_TRUE(std::filesystem::exists(Paths(1).audio));
    const std::string& settings = installation.settingsFile;
    EXPECT_EQ(store::ReadText(settings, "settings", "docksoundin"), "0");
    // The stored line is the card's index, 1 for Line, not the combo's index.
    EXPECT_EQ(store::ReadText(settings, "settings", "docksoundinchan"), "1");
    EXPECT_EQ(store::ReadText(settings, "settings", "dockactivate"), "-20dB");
    EXPECT_EQ(store::ReadText(settings, "settings", "dockautosend"), "false");
    // The live dictation's settings are not the Dock's.
    EXPECT_EQ(store::ReadText(settings, "settings", "soundinchan"), "");

    // The object opens a new window for the next tape.
    OpenDock();
    // The next tape takes number 2, and the activate level read back from the settings file is
    // shown again.
    EXPECT_EQ(dockWindow.GetControlText(DockDialog::kNameId), "Tape 2");
    EXPECT_EQ(store::ReadText(settings, "settings", "dockactivate"), "-20dB");
    EXPECT_EQ(qobject_cast<ui::LDBEdit*>(dockWindow.Control(DockDialog::kActivateLevelId))->Value(),
              -20);
}

TEST_F(DockDialogTest, SilenceAfterTheTapeEndsItAndAutoSendQueuesIt) {
    send::RecipientRecord pat;
    pat.name = "Pat";
    pat.email = "pat@example.org";
    ASSERT_TRUE(send::SaveRecipient(
        pat, send::RecipientFilePath(installation.dataFolder, installation.user.number, 0)));
    // One recipient, saved at index 0 and counted in the user file, gives auto-send someone to
    // send to.
    ASSERT_TRUE(store::WriteInt(installation.user.userFile, store::user_dat::kSendCount, 1));
    OpenDock();
    qobject_cast<QCheckBox*>(dockWindow.Control(DockDialog::kAutoSendId))->click();
    // Two seconds of loud sound start the recording. After it, 14 s of quiet is short of the 15 s
    // that ends a tape, and a further 1.5 s passes it.
    Play(2.0);
    Play(14.0, 0);
    EXPECT_TRUE(dockWindow.IsOpen());
    Play(1.5, 0);
    EXPECT_FALSE(dockWindow.IsOpen()) << "Done by itself";
    ASSERT_EQ(sendQueue.Count(), 1);
    const store::DictationPaths sent = store::DictationPathsIn(installation.user.sentFolder, 1);
    // The sent tape has moved to the sent folder under number 1, so the current list no longer
    // shows it.
    EXPECT_EQ(sendQueue.Head()->audioFile, sent.audio);
    EXPECT_TRUE(std::filesystem::exists(sent.info));
    EXPECT_EQ(ListRows(), 0);
    EXPECT_EQ(store::ReadText(installation.settingsFile, "settings", "dockautosend"), "true");
    EXPECT_TRUE(host.MessageBoxes().empty());
}

TEST_F(DockDialogTest, AutoSendWithoutRecipientsSaysSoAndListsTheTape) {
    // Auto-send is on from the settings file, but no recipient exists.
    ASSERT_TRUE(store::WriteText(installation.settingsFile, "settings", "dockautosend", "true"));
    OpenDock();
    EXPECT_TRUE(dockWindow.IsChecked(DockDialog::kAutoSendId));
    Press(ui::kIdOk);
    // The author is told by a single message box, and the tape is listed instead of queued.
    ASSERT_EQ(host.MessageBoxes().size(), 1u);
    EXPECT_EQ(host.MessageBoxes()[0].title, "No Send To Recipients");
    EXPECT_EQ(ListRows(), 1);
    EXPECT_EQ(sendQueue.Count(), 0);
}

TEST_F(DockDialogTest, AnotherInputChannelStartsTheTransferAgain) {
    OpenDock();
    Play(1.5);
    ASSERT_TRUE(dockWindow.Transfer().Recording());
    dockWindow.SetSelection(DockDialog::kChannelListId, 3);  // "CD"
    dockWindow.WindowObject()->SendCommand(DockDialog::kChannelListId, ui::kSelectionChange);
    // Changing the line restarts the transfer. Recording stops and the Dock listens again with
    // Restart disabled.
    EXPECT_FALSE(dockWindow.Transfer().Recording());
    EXPECT_EQ(card->Log().selected, 2);
    EXPECT_EQ(dockWindow.GetControlText(DockDialog::kStatusId), dock::kListeningText);
    EXPECT_FALSE(dockWindow.Control(DockDialog::kRestartId)->isEnabled());
    // Choosing another device lists its lines but changes nothing until a line is chosen.
    dockWindow.WindowObject()->SendCommand(DockDialog::kDeviceListId, ui::kSelectionChange);
    EXPECT_EQ(dockWindow.Selection(DockDialog::kChannelListId), 3);
    EXPECT_EQ(recorder.GetState(), audio::SoundRecorder::State::WaitingForVoice);
}

TEST_F(DockDialogTest, ClosingTheMainWindowDiscardsAnOpenTransfer) {
    OpenDock();
    Play(1.0);
    // Destroying the main window closes its owned Dock as a Cancel would. Tape 1's files go and
    // the Dock's recorder stops.
    main->DestroyWindow();
    main.reset();
    EXPECT_FALSE(dockWindow.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(Paths(1).audio));
    EXPECT_FALSE(std::filesystem::exists(Paths(1).info));
    EXPECT_EQ(recorder.GetState(), audio::SoundRecorder::State::Stopped);
}

TEST_F(DockDialogTest, HelpOpensItsTopicAndKeysTypedThereStayThere) {
    std::vector<int> topics;
    const app::HelpOpener previous =
        app::SetHelpOpener([&](int topic) { topics.push_back(topic); });
    OpenDock();
    Press(ui::kIdHelp);
    app::SetHelpOpener(previous);
    // The Help button opens the Dock's topic exactly once.
    EXPECT_EQ(topics, std::vector<int>{103});
    // Home in the Dock's name edit is the edit's, not the main window's transport key.
    QWidget* name = dockWindow.Control(DockDialog::kNameId);
    // false: the main window lets the Home key through to the Dock's edit. For its own dictation
    // list it takes the key, as the next check shows.
    EXPECT_FALSE(main->PreTranslateMessage(name, ui::kKeyDownMessage, 0x24, 0));
    EXPECT_TRUE(main->PreTranslateMessage(main->Control(app::kDictationListId), ui::kKeyDownMessage,
                                          0x24, 0));
}

}  // namespace
