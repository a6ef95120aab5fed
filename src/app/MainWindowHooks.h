#pragma once

#include <functional>

class QWidget;

namespace platform {
class ControlDevices;
}

namespace app {

// The windows the main window opens that live elsewhere in the program, wired up by the
// program's start-up. An empty hook does nothing. Each gets the main window as its owner and
// runs on the main thread; a modal one returns when its window has closed. The menu items and
// buttons of a window without a hook are greyed.
struct MainWindowHooks {
    // "Log On As Other User...": the window refreshes the user line and the list afterwards,
    // whatever the dialog did, since it may have changed the installation's current user.
    std::function<void(QWidget* owner)> runLogOn;
    // "User Settings...".
    std::function<void(QWidget* owner)> runUserSettings;
    // "About...".
    std::function<void(QWidget* owner)> runAbout;
    // The Dock window (menu item, Dock button, Ctrl+D): opens it, or activates it when open.
    std::function<void(QWidget* owner)> openDock;
    // Whether the Dock window is open (the Dock button shows pressed exactly then).
    std::function<bool()> dockOpen;
    // The sent-work window, viewing (Ctrl+W) or recovering (Ctrl+O); true when it ended with
    // OK, after which a recovery may have brought dictations back into the Current folder.
    std::function<bool(QWidget* owner, bool recover)> runSentWork;
    // "Hardware Settings..." (devices, pedal and hot keys) and "Recipient Send Settings...".
    std::function<void(QWidget* owner)> runHardwareSettings;
    std::function<void(QWidget* owner)> runRecipientSettings;
    // "Help Contents" and F1.
    std::function<void(QWidget* owner)> openHelpContents;
    // Shown when the window has opened, unless this is the first run after installation.
    std::function<void(QWidget* owner)> showSplash;
    // Shown instead of the splash on the first run after installation.
    std::function<void(QWidget* owner)> runWelcomeWizard;
    bool firstRunAfterInstall = false;
    // Where the pedal or hand-unit is read from; null for this machine's devices.
    platform::ControlDevices* controlDevices = nullptr;
};

}  // namespace app
