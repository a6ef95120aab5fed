// The main window's pedal or hand-unit and its system-wide hot keys: both press and release
// control commands on the transport.
#include <QWidget>

#include <string>

#include "app/MainWindow.h"
#include "app/MainWindowIds.h"
#include "control/HotKeyList.h"
#include "platform/control/ControlDevices.h"
#include "store/Installation.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"
#include "ui/DialogMessages.h"
#include "ui/SystemHotKeys.h"

namespace app {

namespace keys = store::settings_ini;

bool MainWindow::PressControlCommand(control::ControlCommand command) {
    return m_transport->ExecuteControlCommand(command, TickCount());
}

void MainWindow::ReleaseControlCommand(control::ControlCommand command, uint32_t thresholdMs) {
    m_transport->ReleaseControlCommand(command, thresholdMs, TickCount());
}

void MainWindow::OpenControlPort() {
    if (m_controlPort.OpenControlPort(
            store::ReadInt(m_installation.settingsFile, keys::kControlPort)))
        SetTimer(kPedalTimerId, control::SwitchPolling::kFirstSampleMs);
}

void MainWindow::CloseControlPort() {
    KillTimer(kPedalTimerId);
    m_controlPort.CloseControlPort();
}

void MainWindow::PollControlPort() {
    const std::string& settings = m_installation.settingsFile;
    m_switches.Sample(
        m_controlPort.ReadControlButtons(),
        [&settings](int switchIndex) {
            return store::ReadInt(settings, keys::kControlSection,
                                  store::EntryKey(keys::kControlButtonPrefix, switchIndex + 1),
                                  control::kNoAction);
        },
        *this);
    // A command may have closed the window (a message box's loop).
    if (Window()) SetTimer(kPedalTimerId, control::SwitchPolling::kSampleMs);
}

void MainWindow::RegisterHotKeys() {
    if (!m_hotKeys) {
        // Reports are posted, so that each runs from the window's own message handling.
        m_hotKeys = std::make_unique<ui::SystemHotKeys>([this](int identifier) {
            PostMessage(ui::kHotKeyMessage, static_cast<uintptr_t>(identifier), 0);
        });
    }
    std::vector<ui::SystemHotKeys::Combination> combinations;
    for (const control::HotKey& hotKey : control::ReadHotKeys(m_installation.settingsFile))
        combinations.push_back(
            {static_cast<uint32_t>(hotKey.key), static_cast<uint32_t>(hotKey.modifiers)});
    static_cast<void>(m_hotKeys->Register(combinations));
}

void MainWindow::UnregisterHotKeys() {
    if (m_hotKeys) m_hotKeys->Unregister();
}

void MainWindow::RunWithControlsReleased(const std::function<void(QWidget* owner)>& run) {
    UnregisterHotKeys();
    CloseControlPort();
    if (run) run(Window());
    if (!Window()) return;
    OpenControlPort();
    RegisterHotKeys();
}

void MainWindow::OnHotKey(int identifier) {
    const std::string& settings = m_installation.settingsFile;
    const int wait = m_hotKeyCommands.OnHotKey(
        identifier, [&settings](int id) { return control::ReadHotKey(settings, id).command; },
        *this);
    if (wait > 0 && Window()) SetTimer(kHotKeyTimerId, wait);
}

}  // namespace app
