#include "app/MainWindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <optional>
#include <string>

#include "app/DesktopOpener.h"
#include "app/InfoTexts.h"
#include "app/MainWindowIds.h"
#include "app/MainWindowTemplate.h"
#include "app/WebLinks.h"
#include "audio/SoundPlayer.h"
#include "audio/SoundRecorder.h"
#include "store/DictationList.h"
#include "store/Installation.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"
#include "ui/DialogHost.h"
#include "ui/DialogWindow.h"
#include "ui/LDBDisplay.h"
#include "ui/MessageLoopFrame.h"
#include "ui/ModalDialogs.h"
#include "ui/NotifyHeader.h"
#include "ui/ResourceImages.h"
#include "ui/RunModeless.h"
#include "ui/SystemHotKeys.h"

namespace app {
namespace {

constexpr int kSendStopWaitMs = 5000;
// How often a close that had to wait for an inner loop is tried again.
constexpr int kCloseRetryMs = 100;

}  // namespace

MainWindow::MainWindow(store::Installation& installation, audio::SoundPlayer& player,
                       audio::SoundRecorder& recorder, SendProgressSource& sendSource,
                       store::DictationQueue& sendQueue, MainWindowHooks hooks)
    : m_installation(installation),
      m_sendSource(sendSource),
      m_sendQueue(sendQueue),
      m_hooks(std::move(hooks)),
      m_transport(std::make_unique<control::TransportController>(
          installation, player, recorder, static_cast<control::TransportView&>(*this))),
      m_dateOrder(store::LocaleDateOrder()),
      m_controlPort(m_hooks.controlDevices ? *m_hooks.controlDevices
                                           : platform::SystemControlDevices()) {
    // Goes with this object, so a retry can never reach a window object that is gone.
    m_closeRetry.setSingleShot(true);
    QObject::connect(&m_closeRetry, &QTimer::timeout,
                     [this] { PostMessage(ui::kCloseMessage, 0, 0); });
}

MainWindow::~MainWindow() {
    // A window still open here never ran OnDestroy; the player and recorder must not keep
    // reporting to an object that is going.
    m_transport->Detach();
    QObject::disconnect(m_focusConnection);
}

bool MainWindow::Run() {
    ui::LDBDisplay::Register();
    return ui::RunModeless(*this, nullptr, MainWindowTemplate());
}

void MainWindow::OnInitDialog() {
    Window()->setWindowIcon(ui::LoadIconSet(kProgramIconId));
    RestorePlacement();

    if (auto* notes = qobject_cast<QPlainTextEdit*>(Control(kNotesEditId))) {
        // Long lines wrap at the editor's edge rather than scroll sideways.
        notes->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        notes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    SetImage(kNewButtonId, ImageId::kNew);
    ShowLoggedOn();
    SetListIcons(kDictationListId, {kProgramIconId});
    InsertColumnsByWidth(kDictationListId,
                         {"Dictation", "Date", "Time", "Dur", "Priority", "Notes"},
                         {120, 70, 70, 60, 70, 0});
    // The notes column takes whatever width the window gains.
    if (auto* list = qobject_cast<QTreeWidget*>(Control(kDictationListId)))
        list->header()->setStretchLastSection(true);
    SetUpPositionDisplay();
    RefillList();

    MakeHoldButton(kRewindButtonId);
    MakeHoldButton(kFastForwardButtonId);
    SetImage(kDockButtonId, ImageId::kDock);
    EnableWiredWindows();
    // Shows the stored play speed, insert mode and position.
    m_transport->Attach();

    SetUpTooltips();
    ConnectInfoLineMenu();
    // Disconnected when the window goes (its widget may outlive this object a little).
    m_focusConnection = QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, Window(),
                                         [this](QWindow* focused) {
                                             if (!Window() || focused != Window()->windowHandle())
                                                 ReleaseHeldKeys();
                                         });
    m_infoIndex = 0;
    SetTimer(kInfoTimerId, kInfoFirstMs);

    m_sendSource.Start(Endpoint(), kSendProgressMessage, m_installation.dataFolder + "bgsend.dat");
    OpenControlPort();
    RegisterHotKeys();

    // Once the window is on the screen, so that what comes up lies above it. A window gone
    // by then (its object too, perhaps) shows nothing.
    QTimer::singleShot(0, Window(), [this, window = QPointer<ui::DialogWindow>(WindowObject())] {
        if (!window || window->IsDestroyed()) return;
        if (m_hooks.firstRunAfterInstall) {
            // The pages open the Settings sheet too.
            RunWithControlsReleased(m_hooks.runWelcomeWizard);
        } else if (m_hooks.showSplash) {
            m_hooks.showSplash(Window());
        }
    });
}

void MainWindow::RestorePlacement() {
    const std::optional<std::string> placement = m_installation.registry.ReadString(
        platform::RegistryScope::kAccount, store::registry_keys::kCurrentVersion,
        store::registry_keys::kWindowPlacement);
    // A placement on a screen that is gone is moved onto one that is there.
    if (placement)
        Window()->restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(*placement)));
}

void MainWindow::SavePlacement() {
    QWidget* window = Window();
    if (!window) return;
    // Where the author left it is a wish, not a record: one that cannot be kept is let go.
    static_cast<void>(m_installation.registry.WriteString(
        platform::RegistryScope::kAccount, store::registry_keys::kCurrentVersion,
        store::registry_keys::kWindowPlacement, window->saveGeometry().toBase64().toStdString()));
}

void MainWindow::EnableWiredWindows() {
    const bool dock = static_cast<bool>(m_hooks.openDock);
    EnableMenuItem(kCmdOpenDock, dock);
    EnableControl(kDockButtonId, dock);
    EnableMenuItem(kCmdViewSentWork, static_cast<bool>(m_hooks.runSentWork));
    EnableMenuItem(kCmdRecoverSent, static_cast<bool>(m_hooks.runSentWork));
    EnableMenuItem(kCmdHardwareSettings, static_cast<bool>(m_hooks.runHardwareSettings));
    EnableMenuItem(kCmdRecipientSettings, static_cast<bool>(m_hooks.runRecipientSettings));
}

void MainWindow::OnDestroy() {
    QObject::disconnect(m_focusConnection);
    UnregisterHotKeys();
    CloseControlPort();
    SavePlacement();
    m_sendSource.Stop(kSendStopWaitMs);
    SaveNotesIfChanged(NotesFailure::kQuiet);
    ForgetDictation();
    m_transport->Stop();
    m_transport->Detach();
}

void MainWindow::ForgetDictation() {
    m_currentNumber = 0;
    m_transport->SetDictation({});
}

void MainWindow::OnHelp() {
    if (m_hooks.openHelpContents) m_hooks.openHelpContents(Window());
}

void MainWindow::OnCommand(int id, int code) {
    if (OnTransportCommand(id, code) || OnDictationCommand(id)) return;
    switch (id) {
        case kNotesEditId:
            if (code == ui::kEditChange) SetTimer(kNotesTimerId, kNotesSaveMs);
            return;
        case kCmdRename:
            StartRename();
            return;
        case kCmdLogOn:
            m_transport->Stop();
            // The dictation belongs to this user: its notes are saved now, and it is forgotten
            // before another user's folders take its place.
            SaveNotesIfChanged();
            ForgetDictation();
            if (m_hooks.runLogOn) m_hooks.runLogOn(Window());
            ShowLoggedOn();
            RefillList();
            return;
        case kCmdUserSettings:
            if (m_hooks.runUserSettings) m_hooks.runUserSettings(Window());
            // A user without a name may have been given one.
            if (Window()) ShowLoggedOn();
            return;
        case kCmdHardwareSettings:
            RunWithControlsReleased(m_hooks.runHardwareSettings);
            return;
        case kCmdRecipientSettings:
            if (m_hooks.runRecipientSettings) m_hooks.runRecipientSettings(Window());
            return;
        case kCmdHelpContents:
            OnHelp();
            return;
        case kCmdAbout:
            if (m_hooks.runAbout) m_hooks.runAbout(Window());
            return;
        case kCmdExit:
            PostMessage(ui::kCloseMessage, 0, 0);
            return;
        case kInfoLineId:
        case kInfoFrameId:
            if (code == ui::kButtonClicked) ShowPopupMenu(WebLinksMenuTemplate(), QCursor::pos());
            return;
        default:
            break;
    }
    for (const WebLink& link : kWebLinks)
        if (link.id == id) OpenWebAddress(link.address);
}

intptr_t MainWindow::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case ui::kCloseMessage:
            // A close asked for while a message box, menu, chooser or progress window runs its
            // own loop inside one of this window's handlers waits until that loop has ended:
            // the window must outlive the code on its stack.
            if (const ui::MessageLoopFrame* frame = ui::MessageLoopFrame::Innermost();
                frame && frame->PreTranslator() != this) {
                m_closeRetry.start(kCloseRetryMs);
                return 1;
            }
            if (!MayCloseWithNotes()) return 1;
            DestroyWindow();
            return 1;
        case ui::kCommandMessage:
            if (ui::CommandId(wParam) == ui::kIdOk || ui::CommandId(wParam) == ui::kIdCancel)
                return 1;
            break;
        case ui::kNotifyMessage: {
            const auto* header = reinterpret_cast<const ui::NotifyHeader*>(lParam);
            if (header && header->id == kDictationListId)
                return OnListNotify(*static_cast<const ui::ListViewNotify*>(header));
            break;
        }
        case ui::kTimerMessage:
            OnTimer(static_cast<int>(wParam));
            return 1;
        case ui::kHScrollMessage:
            if (lParam == kPositionBarId) {
                OnPositionBar(static_cast<int>(wParam & 0xFFFF), static_cast<int>(wParam >> 16));
                return 1;
            }
            break;
        case kSendProgressMessage:
            ShowSendProgress();
            return 1;
        case kDockNotifyMessage:
            if (wParam == kDockOpenedOrClosed) {
                ShowDockOpen();
            } else if (lParam != 0) {
                TakeDockDictation(reinterpret_cast<const char*>(lParam),
                                  wParam == kDockSendDictation);
            }
            return 1;
        case ui::kHotKeyMessage:
            OnHotKey(static_cast<int>(wParam));
            return 1;
        default:
            break;
    }
    return LModelessDialog::HandleMessage(message, wParam, lParam);
}

bool MainWindow::PreTranslateMessage(QWidget* window, uint32_t message, uintptr_t wParam,
                                     intptr_t lParam) {
    // Keys typed into another dialog of the program (the Dock's name and notes) are that
    // dialog's.
    if (const auto* dialog =
            window ? qobject_cast<const ui::DialogWindow*>(window->window()) : nullptr;
        dialog && dialog != Window())
        return false;
    return OnKey(window, message, static_cast<uint32_t>(wParam),
                 (lParam & ui::kKeyWasDownBit) != 0);
}

void MainWindow::OnTimer(int id) {
    KillTimer(id);
    switch (id) {
        case kInfoTimerId:
            ShowNextInfo();
            ShowBackgroundError();
            // The error box runs a loop of its own, in which the window may have closed.
            if (Window()) SetTimer(kInfoTimerId, kInfoNextMs);
            break;
        case kNotesTimerId:
            SaveNotesIfChanged(NotesFailure::kTellOnce);
            if (m_currentNumber != 0) RefreshRow(CurrentInfoFile());
            break;
        case kPedalTimerId:
            PollControlPort();
            break;
        case kHotKeyTimerId:
            m_hotKeyCommands.OnReleaseTimer(*this);
            break;
        default:
            break;
    }
}

void MainWindow::ShowNextInfo() {
    if (m_infoIndex >= 0 && m_infoIndex < static_cast<int>(kInfoTexts.size())) {
        SetControlText(kInfoLineId, kInfoTexts[static_cast<size_t>(m_infoIndex)]);
        ++m_infoIndex;
        return;
    }
    SetControlText(kInfoLineId,
                   store::ReadText(m_installation.user.userFile, store::user_dat::kName));
    m_infoIndex = 0;
}

void MainWindow::ShowBackgroundError() {
    const std::string error = m_sendSource.TakeError();
    if (error.empty()) return;
    const int answer = ui::ShowMessageBox(Window(), error, "Background Task Error",
                                          ui::kMbOkCancel | ui::kMbIconExclamation);
    if (answer == ui::kResultCancel) {
        m_sendSource.Stop(kSendStopWaitMs);
        m_sendSource.ClearQueue();
    }
}

void MainWindow::ShowSendProgress() {
    if (auto* bar = qobject_cast<QProgressBar*>(Control(kProgressBarId)))
        bar->setValue(static_cast<int>(m_sendSource.Progress() * 100.0));
}

void MainWindow::ShowPopupMenu(const ui::MenuTemplate& menu, QPoint globalPosition) {
    TrackPopupMenu(menu, globalPosition.x(), globalPosition.y());
}

void MainWindow::OpenWebAddress(std::string_view address) {
    const QUrl url(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())));
    OpenWithDesktop(url, [window = QPointer<QWidget>(Window()), text = std::string(address)] {
        ui::ShowMessageBox(window,
                           "The web page could not be opened: no web browser could be "
                           "started.\n\nIts address is " +
                               text + ".",
                           "Internet Resources", ui::kMbOk | ui::kMbIconExclamation);
    });
}

void MainWindow::SetUpTooltips() {
    static constexpr std::pair<int, std::string_view> kTips[] = {
        {kDictationListId, "List of current dictations"},
        {kNewButtonId, "Start a new dictation (Ctrl+N)"},
        {kSendButtonId, "Send dictation for transcription (Ctrl+S)"},
        {kNotesEditId, "Notes about the current dictation"},
        {kPlayButtonId, "Play (F9)"},
        {kRecordButtonId, "Record (F5)"},
        {kStopButtonId, "Stop (Escape)"},
        {kGoToStartButtonId, "Go to Start (Home)"},
        {kRewindButtonId, "Rewind (F7)"},
        {kFastForwardButtonId, "Fast Forward (F8)"},
        {kGoToEndButtonId, "Go to End (End)"},
        {kDockButtonId, "Transfer dictation from Portable Recorder (Ctrl+D)"},
        {kInfoLineId, "Click for more information"},
        {kProgressBarId, "Current send progress"},
    };
    for (const auto& [id, text] : kTips) AddTooltip(id, text);
}

void MainWindow::ConnectInfoLineMenu() {
    for (const int id : {kInfoLineId, kInfoFrameId}) {
        QWidget* control = Control(id);
        if (!control) continue;
        control->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(
            control, &QWidget::customContextMenuRequested, control,
            [this](const QPoint&) { ShowPopupMenu(WebLinksMenuTemplate(), QCursor::pos()); });
    }
}

}  // namespace app
