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

#include "app/AudioFileChooser.h"
#include "app/CopyAudioJob.h"
#include "app/MainWindow.h"
#include "app/MainWindowIds.h"
#include "app/MainWindowKeys.h"
#include "app/SendToRecipientDialog.h"
#include "control/ControlCommandTable.h"
#include "import/LoadAudioFile.h"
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
    if (m_transport->InsertMode()) m_transport->ToggleInsertMode();
    store::NumberProblem problem;
    const int32_t number = store::CreateDictation(m_installation.user, &problem);
    if (number == 0) {
        ui::ShowMessageBox(Window(), store::DescribeNumberProblem(problem), "New Dictation",
                           ui::kMbOk | ui::kMbIconExclamation);
        return;
    }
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
    m_transport->Stop();
    // Stopping may have finished an insert recording under a progress window, during which the
    // window may have been closed and forgotten its dictation.
    if (m_currentNumber == 0 || !Window()) return;
    SaveNotesIfChanged();
    if (!HandOver(m_currentNumber, recipient)) return;  // it stays current, as it was
    ForgetDictation();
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
    QFileDialog chooser(Window());
    SetUpAudioFileChooser(chooser, QString::fromStdString(title), QString::fromStdString(folder));
    std::vector<std::string> files;
    if (chooser.exec() != QDialog::Accepted) return files;
    for (const QString& file : chooser.selectedFiles()) files.push_back(file.toStdString());
    return files;
}

void MainWindow::LoadAudioFiles(bool andSend) {
    const std::string& settings = m_installation.settingsFile;
    const std::vector<std::string> files =
        ChooseAudioFiles(andSend ? "Load and Send File(s)" : "Load File(s)",
                         store::ReadText(settings, store::settings_ini::kLoadFolder));
    if (files.empty()) return;
    // The copy runs under the "Load File" progress window; Cancel there stops the loading.
    const import::AudioCopier copyUnderProgress = [this](const audio::AudioSourcePtr& source,
                                                         const audio::AudioSinkPtr& sink) {
        CopyAudioJob job(source, sink, "Loading File");
        job.Run(Window());
        return job.Result();
    };
    for (const std::string& file : files) {
        const import::LoadOutcome loaded =
            import::LoadAudioFile(m_installation.user, file, copyUnderProgress);
        const int32_t number = loaded.number;
        if (number == 0) {
            if (loaded.failure != import::LoadFailure::kCancelled) {
                const std::string name = std::filesystem::path(file).filename().string();
                ui::ShowMessageBox(
                    Window(),
                    "Unable to load \"" + name + "\".\n\n" + import::LoadFailureText(loaded),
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
    // A click on the pressed button let it up, although the Dock stays open.
    ShowDockOpen();
}

void MainWindow::ShowDockOpen() {
    SetChecked(kDockButtonId, m_hooks.dockOpen && m_hooks.dockOpen());
}

void MainWindow::TakeDockDictation(const std::string& audioFile, bool send) {
    const std::filesystem::path path(audioFile);
    const int32_t number = store::NumberOfFileName(path.filename().string());
    if (number == 0 || path.parent_path() !=
                           std::filesystem::path(m_installation.user.currentFolder).parent_path())
        return;
    // Listed instead when there is nobody to send to or the queue cannot take it.
    const bool sent =
        send && RecipientsSetUp() && HandOver(number, send::DefaultRecipient(m_installation));
    if (!sent) AddRow(store::DictationPathsIn(m_installation.user.currentFolder, number).info);
}

void MainWindow::RunSentWork(bool recover) {
    m_transport->Stop();
    if (!m_hooks.runSentWork) return;
    if (!m_hooks.runSentWork(Window(), recover) || !recover) return;
    // Recovered dictations may replace the current one's files.
    SaveNotesIfChanged();
    ForgetDictation();
    RefillList();
}

void MainWindow::DeleteCurrent() {
    m_transport->Stop();
    if (m_currentNumber == 0) return;
    const int answer =
        ui::ShowMessageBox(Window(), "Are you sure you want to delete this dictation?",
                           "Confirm Delete", ui::kMbYesNo | ui::kMbIconExclamation);
    if (answer == ui::kResultNo) return;
    int error = 0;
    if (!store::DeleteDictation(m_installation.user, m_currentNumber, &error)) {
        ShowStorageFailure("The dictation could not be deleted.", error, "Delete Dictation");
        // What is left of it stays listed and current.
        if (std::filesystem::exists(CurrentInfoFile())) return;
    }
    ForgetDictation();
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
    int error = 0;
    bool failed = false;
    for (const int32_t number : numbers) {
        if (!store::SetPriority(m_installation.user, number, priority, &error)) {
            failed = true;
            continue;
        }
        RefreshRow(store::DictationPathsIn(m_installation.user.currentFolder, number).info);
    }
    if (failed) ShowStorageFailure("The priority could not be changed.", error, "Set Priority");
}

uint32_t MainWindow::TickCount() const {
    return platform::TickCountMs();
}

bool MainWindow::ControlKeyDown() const {
    return (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) != 0;
}

void MainWindow::ReleaseHeldKeys() {
    // The keys' releases will go to another window: they are let go now.
    for (const auto& [key, command] : std::exchange(m_heldKeys, {}))
        m_transport->ReleaseControlCommand(command, control::kKeyAndPedalHoldMs, TickCount());
}

bool MainWindow::OnKey(QWidget* target, uint32_t message, uint32_t key, bool repeat) {
    const bool down = message == ui::kKeyDownMessage || message == ui::kSysKeyDownMessage;
    const bool up = message == ui::kKeyUpMessage || message == ui::kSysKeyUpMessage;
    if (!down && !up) return false;
    // A hot key that is also one of these keys is released by its own rule, not by its key-up.
    if (up && m_hotKeyCommands.Active()) return false;
    QWidget* notes = Control(kNotesEditId);
    QWidget* list = Control(kDictationListId);
    KeyFocus focus = KeyFocus::kElsewhere;
    if (notes && target && (target == notes || notes->isAncestorOf(target)))
        focus = KeyFocus::kNotes;
    else if (list && target == list)
        focus = KeyFocus::kList;
    else if (list && target && list->isAncestorOf(target))
        focus = KeyFocus::kRenameEditor;
    const std::optional<KeyBinding> binding = FindKeyBinding(key, ControlKeyDown(), focus);
    if (!binding) return false;
    switch (binding->use) {
        case KeyUse::kTap:
            // Key-ups of these keys go on to the focused control.
            if (up) return false;
            OnCommand(binding->command, ui::kButtonClicked);
            return true;
        case KeyUse::kHold:
            // A held key's repeats change nothing: a hold is one press and one release.
            if (down && !repeat) {
                m_heldKeys[key] = binding->command;
                m_transport->ExecuteControlCommand(binding->command, TickCount());
            } else if (up) {
                m_heldKeys.erase(key);
                m_transport->ReleaseControlCommand(binding->command, control::kKeyAndPedalHoldMs,
                                                   TickCount());
            }
            return true;
        case KeyUse::kToList: {
            if (!list) return false;
            QKeyEvent event(
                down ? QEvent::KeyPress : QEvent::KeyRelease,
                binding->command == static_cast<int>(ui::kVkUp) ? Qt::Key_Up : Qt::Key_Down,
                Qt::NoModifier);
            QCoreApplication::sendEvent(list, &event);
            return true;
        }
    }
    return false;
}

}  // namespace app
