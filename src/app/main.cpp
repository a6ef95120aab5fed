// The program file's entry: decides its role from the marker at its end, keeps to one running
// copy per account, and runs the dictation program's main window as the main loop.
#include <QApplication>
#include <QThread>
#include <QWidget>

#include <memory>
#include <string>
#include <string_view>

#include "app/AboutDialog.h"
#include "app/HelpTopics.h"
#include "app/LSplashScreen.h"
#include "app/LogOnDialog.h"
#include "app/MainWindow.h"
#include "app/RecipientListDialog.h"
#include "app/ResourceIds.h"
#include "app/SendWorkerSource.h"
#include "app/SettingsSheet.h"
#include "app/SingleInstance.h"
#include "app/StartupRole.h"
#include "app/UserSettingsDialog.h"
#include "app/WorkProgressDialog.h"
#include "audio/SoundPlayer.h"
#include "audio/SoundRecorder.h"
#include "dock/DockDialog.h"
#include "platform/Dispatcher.h"
#include "platform/ProgramFiles.h"
#include "platform/ThreadPriority.h"
#include "platform/audio/AudioDevice.h"
#include "platform/control/ControlDevices.h"
#include "send/InstallationSender.h"
#include "send/SendQueue.h"
#include "send/SendWorker.h"
#include "send/StatusPoller.h"
#include "setup/SetupRole.h"
#include "setup/WelcomeWizard.h"
#include "store/Installation.h"
#include "store/ProfileValues.h"
#include "store/RecordingRepair.h"
#include "store/SettingsKeys.h"
#include "ui/DialogHost.h"
#include "ui/DialogMessages.h"
#include "ui/DispatcherBridge.h"
#include "ui/LDBEdit.h"
#include "ui/ModalDialogs.h"
#include "ui/ResourceImages.h"

namespace {

// How long setup waits for a running copy to close before it goes on.
constexpr int kUninstallerWaitMs = 1500;
constexpr int kInstallerWaitMs = 2000;

int RunSetupRole(app::StartupRole role, const std::string& programFile, bool withArgument) {
    const bool uninstall = role == app::StartupRole::kUninstaller;
    const int wait = uninstall ? kUninstallerWaitMs : kInstallerWaitMs;
    if (app::SingleInstance::Send(app::SingleInstance::AccountName(),
                                  app::SingleInstance::Request::kClose, wait))
        QThread::msleep(static_cast<unsigned long>(wait));
    setup::RunSetupRole(
        uninstall ? setup::SetupRoleKind::kUninstaller : setup::SetupRoleKind::kInstaller,
        programFile, withArgument);
    return 0;
}

// How long the program waits at its end for a status poller still collecting.
constexpr int kPollerStopWaitMs = 5000;

// What the windows the main window opens work with beside the installation.
struct HookServices {
    send::StatusPoller& poller;
    platform::audio::AudioBackend& backend;
    platform::Dispatcher& dispatcher;
    dock::DockDialog& dockWindow;
};

app::MainWindowHooks MakeHooks(store::Installation& installation, bool firstRun,
                               HookServices services) {
    app::MainWindowHooks hooks;
    hooks.runLogOn = [&installation](QWidget* owner) {
        app::LogOnDialog dialog(installation);
        (void)dialog.Run(owner);  // the window refreshes whichever way it ended
    };
    hooks.runUserSettings = [&installation](QWidget* owner) {
        app::UserSettingsDialog dialog(installation);
        ui::RunModal(dialog, owner, app::UserSettingsDialog::Template());
    };
    hooks.runRecipientSettings = [&installation](QWidget* owner) {
        app::RecipientListDialog(installation).Run(owner);
    };
    hooks.runSentWork = [&installation, services](QWidget* owner, bool recover) {
        using Mode = app::WorkProgressDialog::Mode;
        app::WorkProgressDialog dialog(installation, recover ? Mode::kRecover : Mode::kWorkProgress,
                                       services.poller, services.backend, services.dispatcher);
        return dialog.Run(owner);
    };
    hooks.openDock = [&window = services.dockWindow](QWidget* owner) { window.Open(owner); };
    hooks.dockOpen = [&window = services.dockWindow] { return window.IsOpen(); };
    hooks.runHardwareSettings = [&installation](QWidget* owner) {
        app::RunSettingsSheet(installation, platform::SystemControlDevices(), owner);
    };
    hooks.runAbout = [](QWidget* owner) { app::AboutDialog().Run(owner); };
    hooks.openHelpContents = [](QWidget* owner) { app::OpenHelpTopic(app::kHelpContents, owner); };
    hooks.showSplash = [](QWidget* owner) {
        new app::LSplashScreen(owner);
    };  // closes and deletes itself
    hooks.firstRunAfterInstall = firstRun;
    // Last, so that the welcome pages' buttons open whatever the menu items above open.
    const setup::WelcomeActions welcome{hooks.runHardwareSettings, hooks.runRecipientSettings,
                                        hooks.runUserSettings, hooks.openHelpContents};
    hooks.runWelcomeWizard = [&installation, welcome](QWidget* owner) {
        setup::RunWelcomeWizard(
            owner, welcome,
            store::ReadInt(installation.settingsFile, store::settings_ini::kSoundOutDevice));
    };
    return hooks;
}

int RunDictationProgram(QApplication& application, bool firstRun) {
    app::SingleInstance instance;
    if (!instance.Listen()) {
        app::SingleInstance::Send(app::SingleInstance::AccountName(),
                                  app::SingleInstance::Request::kActivate);
        return 0;
    }
    store::Installation installation =
        store::OpenInstallation(platform::Registry::ForThisAccount());
    // Recordings cut short when the program last ended (killed, the machine off) read to
    // their last frame in every program. Only this instance records, and it has not yet.
    store::RepairRecordings(installation.user);

    ui::DispatcherBridge::Attach();
    ui::LDBEdit::Register();
    platform::audio::AudioBackend& backend = platform::audio::CurrentAudioBackend();
    platform::Dispatcher& dispatcher = platform::MainDispatcher();
    auto player = std::make_unique<audio::SoundPlayer>(backend, dispatcher);
    auto recorder = std::make_unique<audio::SoundRecorder>(backend, dispatcher);
    // Sent dictations wait in the queue file until the send worker takes them; every enqueue
    // wakes the worker, which ends by itself once the queue is empty.
    send::SendQueue sendQueue(installation);
    const std::unique_ptr<send::RecipientSender> sender =
        send::CreateInstallationSender(installation);
    send::SendWorker sendWorker(sendQueue, *sender);
    sendQueue.SetEnqueuedCallback([&sendWorker] { sendWorker.Start(); });
    sendQueue.SetErrorCallback(
        [&sendWorker](std::string_view text) { sendWorker.ReportError(text); });
    app::SendWorkerSource sendProgress(sendWorker, sendQueue);
    // Collects the typists' status files while the sent-work window is open.
    send::StatusPoller statusPoller;
    // The Dock records with a recorder of its own, so live dictation keeps its own input.
    auto dockRecorder = std::make_unique<audio::SoundRecorder>(backend, dispatcher);
    auto dockWindow = std::make_unique<dock::DockDialog>(installation, *dockRecorder, backend);

    {
        app::MainWindow window(
            installation, *player, *recorder, sendProgress, sendQueue,
            MakeHooks(installation, firstRun, {statusPoller, backend, dispatcher, *dockWindow}));
        QObject::connect(&instance, &app::SingleInstance::activateRequested, [&window] {
            if (QWidget* widget = window.Window()) {
                widget->showNormal();
                widget->raise();
                widget->activateWindow();
            }
        });
        QObject::connect(&instance, &app::SingleInstance::closeRequested,
                         [&window] { window.PostMessage(ui::kCloseMessage, 0, 0); });
        window.Run();
    }

    (void)statusPoller.Stop(kPollerStopWaitMs);
    // Shut down in a fixed order: the Dock and its recorder, the recorder, then the player.
    dockWindow.reset();
    dockRecorder.reset();
    recorder.reset();
    player.reset();
    (void)application;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    platform::RaiseProcessPriority();
    QApplication application(argc, argv);
    QApplication::setApplicationName("Orvane");
    // The desktop finds the program's entry (com.brellum.Orvane.desktop) and icon from its
    // windows.
    QGuiApplication::setDesktopFileName("com.brellum.Orvane");
    QApplication::setWindowIcon(ui::LoadIconSet(app::kProgramIconId));

    const std::string programFile = platform::RunningProgramFile(argv[0]);
    const bool withArgument = argc > 1;
    switch (app::ChooseStartupRole(programFile)) {
        case app::StartupRole::kInstallError:
            ui::ShowMessageBox(
                nullptr, app::kInstallErrorText, app::kInstallErrorTitle,
                ui::MessageBoxStyle::kMbOk | ui::MessageBoxStyle::kMbIconExclamation);
            return 0;
        case app::StartupRole::kInstaller:
            return RunSetupRole(app::StartupRole::kInstaller, programFile, withArgument);
        case app::StartupRole::kUninstaller:
            return RunSetupRole(app::StartupRole::kUninstaller, programFile, withArgument);
        case app::StartupRole::kDictationProgram:
            break;
    }
    // "/install" as the whole first argument: the first run after installation.
    const bool firstRun = argc > 1 && std::string_view(argv[1]) == "/install";
    return RunDictationProgram(application, firstRun);
}
