// The main window's dictation commands and its keyboard map.
#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTreeWidget>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/LoadFileJob.h"
#include "app/MainWindow.h"
#include "app/MainWindowIds.h"
#include "app/SendToRecipientDialog.h"
#include "control/ControlCommandTable.h"
#include "platform/WallClock.h"
#include "send/SendQueue.h"
#include "send/UserRecipients.h"
#include "store/DictationFiles.h"
#include "store/DictationRecord.h"
#include "store/Installation.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"
#include "ui/DialogHost.h"
#include "ui/DialogMessages.h"
#include "ui/MessageLoopFrame.h"
#include "ui/ModalDialogs.h"
#include "ui/VirtualKeys.h"

namespace app {
namespace {

// Only keys in this range belong to the map; all others go on to the widgets.
constexpr uint32_t kFirstMappedKey = 27;
constexpr uint32_t kLastMappedKey = 123;

constexpr const char* kNoRecipientsText =
    "No Typist Recipients have been set up.\n\nPlease open the Recipient Settings Dialog Box "
    "using the Recipient Settings item on the Settings menu and add a New Recipient.";

}  // namespace

bool MainWindow::OnDictationCommand(int id) {
    switch (id) {
        case kCmdNew:
        case kNewButtonId:
            NewDictation();
            return true;
        case kCmdSendDefault:
        case kSendButtonId:
            SendDefault();
            return true;
        case kCmdSendChosen:
            SendChosen();
            return true;
        case kCmdOpenDock:
        case kDockButtonId:
            OpenDock();
            return true;
        case kCmdViewSentWork:
            RunSentWork(false);
            return true;
        case kCmdRecoverSent:
            RunSentWork(true);
            return true;
        case kCmdLoadAudio:
            LoadAudioFiles(false);
            return true;
        case kCmdLoadAndSendAudio:
            LoadAudioFiles(true);
            return true;
        case kCmdDelete:
            DeleteCurrent();
            return true;
        case kCmdHighPriority:
            SetSelectedPriority(store::kPriorityHigh);
            return true;
        case kCmdNormalPriority:
            SetSelectedPriority(store::kPriorityNormal);
            return true;
        case kCmdLowPriority:
            SetSelectedPriority(store::kPriorityLow);
            return true;
        default:
            return false;
    }
}

void MainWindow::NewDictation() {
    if (m_insertMode) ToggleInsertMode();
    const int32_t number = store::CreateDictation(m_installation.user);
    if (number == 0) return;
    const int row = AddRow(store::DictationPathsIn(m_installation.user.currentFolder, number).info);
    // The selection is loaded once, below, rather than by the list's notification.
    m_listQuiet = true;
    SelectListItem(kDictationListId, row);
    m_listQuiet = false;
    LoadSelection();
}

bool MainWindow::RecipientsSetUp() {
    if (send::RecipientCount(m_installation) >= 1) return true;
    ui::ShowMessageBox(Window(), kNoRecipientsText, "No Send To Recipients",
                       ui::kMbOk | ui::kMbIconExclamation);
    return false;
}

void MainWindow::SendDefault() {
    if (RecipientsSetUp()) SendTo(send::DefaultRecipient(m_installation));
}

void MainWindow::SendChosen() {
    if (m_currentNumber == 0 || !RecipientsSetUp()) return;
    SendToRecipientDialog chooser(m_installation);
    if (const std::optional<int32_t> recipient = chooser.Run(Window())) SendTo(*recipient);
}

void MainWindow::SendTo(int32_t recipient) {
    if (m_currentNumber == 0) return;
    Stop();
    // Stopping may have finished an insert recording under a progress window, during which the
    // window may have been closed and forgotten its dictation.
    if (m_currentNumber == 0 || !Window()) return;
    SaveNotesIfChanged();
    if (!HandOver(m_currentNumber, recipient)) return;  // it stays current, as it was
    m_currentDictation.clear();
    m_currentNumber = 0;
    ShowSendingNotice(Window(), SendingNoticeMs());
    RefillList();
}

bool MainWindow::HandOver(int32_t number, int32_t recipient) {
    const store::EnqueueResult result =
        send::HandToSendQueue(m_installation, number, recipient, m_sendQueue);
    if (result.Queued()) return true;
    ui::ShowMessageBox(Window(),
                       send::EnqueueFailureText(result, send::QueueFilePath(m_installation)),
                       "Send Dictation", ui::kMbOk | ui::kMbIconExclamation);
    return false;
}

std::vector<std::string> MainWindow::ChooseAudioFiles(const std::string& title,
                                                      const std::string& folder) {
    // The chooser's keys are its own, not the main window's transport keys.
    const ui::MessageLoopFrame frame;
    // Both cases of the extensions, since file names here are case-sensitive.
    const QStringList chosen = QFileDialog::getOpenFileNames(
        Window(), QString::fromStdString(title), QString::fromStdString(folder),
        "Wave or MP3 Files (*.wav *.mp3 *.WAV *.MP3 *.Wav *.Mp3)");
    std::vector<std::string> files;
    for (const QString& file : chosen) files.push_back(file.toStdString());
    return files;
}

void MainWindow::LoadAudioFiles(bool andSend) {
    const std::string& settings = m_installation.settingsFile;
    const std::vector<std::string> files =
        ChooseAudioFiles(andSend ? "Load and Send File(s)" : "Load File(s)",
                         store::ReadText(settings, store::settings_ini::kLoadFolder));
    if (files.empty()) return;
    for (const std::string& file : files) {
        LoadFileJob job(m_installation.user, file);
        const auto number = static_cast<int32_t>(job.Run(Window()));
        if (number == 0) {
            if (job.FileFailed()) {
                const std::string name = std::filesystem::path(file).filename().string();
                ui::ShowMessageBox(Window(),
                                   "Unable to load \"" + name + "\".\n\n" + job.FailureText(),
                                   "Load File", ui::kMbOk | ui::kMbIconExclamation);
            }
            break;
        }
        // Listed instead when there is nobody to send to or the queue cannot take it.
        const bool sent = andSend && RecipientsSetUp() &&
                          HandOver(number, send::DefaultRecipient(m_installation));
        if (!sent) AddRow(store::DictationPathsIn(m_installation.user.currentFolder, number).info);
    }
    // The next load starts where these files came from.
    const std::string folder = std::filesystem::path(files.front()).parent_path().string();
    static_cast<void>(store::WriteText(settings, store::settings_ini::kLoadFolder, folder));
}

void MainWindow::OpenDock() {
    if (m_hooks.openDock) m_hooks.openDock(Window());
}

void MainWindow::RunSentWork(bool recover) {
    Stop();
    if (!m_hooks.runSentWork) return;
    if (!m_hooks.runSentWork(Window(), recover) || !recover) return;
    // Recovered dictations may replace the current one's files.
    SaveNotesIfChanged();
    m_currentDictation.clear();
    m_currentNumber = 0;
    RefillList();
}

void MainWindow::DeleteCurrent() {
    Stop();
    if (m_currentNumber == 0) return;
    const int answer =
        ui::ShowMessageBox(Window(), "Are you sure you want to delete this dictation?",
                           "Confirm Delete", ui::kMbYesNo | ui::kMbIconExclamation);
    if (answer == ui::kResultNo) return;
    store::DeleteDictation(m_installation.user, m_currentNumber);
    m_currentDictation.clear();
    m_currentNumber = 0;
    RefillList();
}

void MainWindow::SetSelectedPriority(std::string_view priority) {
    auto* list = qobject_cast<QTreeWidget*>(Control(kDictationListId));
    if (!list) return;
    // Refreshing moves rows, so the numbers are gathered first.
    std::vector<int32_t> numbers;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        if (list->topLevelItem(row)->isSelected())
            numbers.push_back(static_cast<int32_t>(ListRowData(kDictationListId, row)));
    for (const int32_t number : numbers) {
        if (!store::SetPriority(m_installation.user, number, priority)) continue;
        RefreshRow(store::DictationPathsIn(m_installation.user.currentFolder, number).info);
    }
}

bool MainWindow::ExecuteControlCommand(int command) {
    return m_controlCommands->ExecuteControlCommand(command, TickCount());
}

void MainWindow::ReleaseControlCommand(int command, uint32_t holdThresholdMs) {
    m_controlCommands->ReleaseControlCommand(command, holdThresholdMs, TickCount());
}

uint32_t MainWindow::TickCount() const {
    return platform::TickCountMs();
}

void MainWindow::ReleaseKeyWinding() {
    // The key's release will go to another window: let go of the button now.
    if (m_keyWindButton == 0) return;
    PressButton(std::exchange(m_keyWindButton, 0), false);
}

bool MainWindow::ControlKeyDown() const {
    return (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) != 0;
}

bool MainWindow::OnKey(QWidget* window, uint32_t message, uint32_t key, bool repeat) {
    const bool down = message == ui::kKeyDownMessage || message == ui::kSysKeyDownMessage;
    const bool up = message == ui::kKeyUpMessage || message == ui::kSysKeyUpMessage;
    if ((!down && !up) || key < kFirstMappedKey || key > kLastMappedKey) return false;
    QWidget* notes = Control(kNotesEditId);
    const bool inNotes = notes && window && (window == notes || notes->isAncestorOf(window));
    QWidget* list = Control(kDictationListId);
    const bool inList = list && window && (window == list || list->isAncestorOf(window));
    // Winding keys press and release the winding buttons, so they wind while held.
    switch (key) {
        case ui::kVkLeft:
        case ui::kVkRight:
            // In the notes editor the arrows move the caret.
            if (inNotes) return false;
            [[fallthrough]];
        case ui::kVkNumpad4:
        case ui::kVkF7:
        case ui::kVkNumpad6:
        case ui::kVkF8: {
            const bool backwards = key == ui::kVkLeft || key == ui::kVkNumpad4 || key == ui::kVkF7;
            const int button = backwards ? kRewindButtonId : kFastForwardButtonId;
            // Held keys repeat their press; the button is pressed once.
            if (down && !repeat) {
                m_keyWindButton = button;
                PressButton(button, true);
            } else if (up) {
                m_keyWindButton = 0;
                PressButton(button, false);
            }
            return true;
        }
        case ui::kVkUp:
        case ui::kVkDown:
        case ui::kVkNumpad8:
        case ui::kVkNumpad2: {
            // The arrows move through the list wherever the focus is, except in the list
            // itself and in the notes editor.
            const bool arrow = key == ui::kVkUp || key == ui::kVkDown;
            if (!list || (arrow && (inList || inNotes))) return false;
            const bool upward = key == ui::kVkUp || key == ui::kVkNumpad8;
            QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease,
                            upward ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
            QCoreApplication::sendEvent(list, &event);
            return true;
        }
        default:
            break;
    }
    if (up) {
        // Record and Play stop on the release of a long press and latch after a short one.
        if (key == ui::kVkF5 || key == ui::kVkNumpad0) {
            ReleaseControlCommand(control::kRecordCommand, control::kKeyAndPedalHoldMs);
            return true;
        }
        if (key == ui::kVkF9 || key == ui::kVkDecimal) {
            ReleaseControlCommand(control::kPlayCommand, control::kKeyAndPedalHoldMs);
            return true;
        }
        return false;
    }
    const bool control = ControlKeyDown();
    switch (key) {
        case ui::kVkEscape: {
            // Escape in the rename editor cancels the rename and leaves playback alone.
            if (inList && window != list) return false;
            Stop();
            return true;
        }
        case ui::kVkEnd:
        case ui::kVkNumpad1:
            GoToEnd();
            return true;
        case ui::kVkHome:
        case ui::kVkNumpad7:
            GoToStart();
            return true;
        case ui::kVkInsert:
            ToggleInsertMode();
            return true;
        case ui::kVkDelete:
            if (!control) return false;
            DeleteCurrent();
            return true;
        case ui::kVkN:
            if (!control) return false;
            NewDictation();
            return true;
        case ui::kVkS:
            if (!control) return false;
            SendDefault();
            return true;
        case ui::kVkR:
            if (!control) return false;
            SendChosen();
            return true;
        case ui::kVkD:
            if (!control) return false;
            OpenDock();
            return true;
        case ui::kVkO:
            if (!control) return false;
            RunSentWork(true);
            return true;
        case ui::kVkW:
            if (!control) return false;
            RunSentWork(false);
            return true;
        case ui::kVkF5:
        case ui::kVkNumpad0:
            // A held key repeats its press; only the first one counts, so a device that will
            // not start is reported once.
            if (!repeat) ExecuteControlCommand(control::kRecordCommand);
            return true;
        case ui::kVkF9:
        case ui::kVkDecimal:
            if (!repeat) ExecuteControlCommand(control::kPlayCommand);
            return true;
        case ui::kVkNumpad5:
            Stop();
            return true;
        case ui::kVkF1:
            OnHelp();
            return true;
        case ui::kVkF2:
            StartRename();
            return true;
        case ui::kVkF10:
            SetSpeed(1);
            return true;
        case ui::kVkF11:
            SetSpeed(0);
            return true;
        case ui::kVkF12:
            SetSpeed(2);
            return true;
        default:
            return false;
    }
}

}  // namespace app
