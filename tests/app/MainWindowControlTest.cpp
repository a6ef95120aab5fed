// The main window's pedal and hot keys: sampling the control port on its timer, pressing and
// releasing the switches' commands, hot-key reports and their release timer, and the port and
// hot keys let go around the Settings sheet.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>
#include <memory>
#include <string>

#include "app/MainWindow.h"
#include "app/MainWindowGround.h"
#include "app/MainWindowIds.h"
#include "app/MainWindowTemplate.h"
#include "control/FakeControlDevices.h"
#include "store/DictationFiles.h"
#include "store/DictationRecord.h"
#include "store/ProfileValues.h"
#include "support/RampWave.h"
#include "ui/DialogMessages.h"
#include "ui/VirtualKeys.h"

namespace {

using testing_support::WriteRampWave;

class ControlWindow final : public app::MainWindow {
  public:
    using MainWindow::MainWindow;
    uint32_t tickCount = 100000;

  protected:
    void ShowPopupMenu(const ui::MenuTemplate&, QPoint) override {}
    uint32_t TickCount() const override { return tickCount; }
};

class MainWindowControlTest
    : public testing_support::MainWindowGround<ControlWindow, app::SendProgressSource> {
  protected:
    void Settings(const std::string& text) {
        testing_support::WriteFile(installation.settingsFile, text);
    }
    void OpenWithDevices() {
        const int32_t number = store::CreateDictation(installation.user);
        WriteRampWave(store::DictationPathsIn(installation.user.currentFolder, number).audio, 8000,
                      80000);
        hooks.controlDevices = &devices;
        window =
            std::make_unique<ControlWindow>(installation, player, recorder, send, sendQueue, hooks);
        ASSERT_TRUE(ui::CreateModeless(*window, nullptr, app::MainWindowTemplate()));
    }
    bool Recording() const { return recorder.GetState() != audio::SoundRecorder::State::Stopped; }
    // One sample of the pedal `ms` after the last.
    void Sample(int ms = 50) {
        window->tickCount += static_cast<uint32_t>(ms);
        ASSERT_TRUE(window->ElapseTimer(app::kPedalTimerId)) << "the port is not sampled";
    }
    void HotKey(int identifier, int afterMs) {
        window->tickCount += static_cast<uint32_t>(afterMs);
        window->SendMessage(ui::kHotKeyMessage, static_cast<uintptr_t>(identifier), 0);
    }
    FakeControlDevices devices;
    app::MainWindowHooks hooks;
};

TEST_F(MainWindowControlTest, PedalHeldRecordsWhileHeldAndATapLatches) {
    Settings("[control]\nport=3\ncontrol1=3\ncontrol2=4\n");
    FakeControlDevices::Device& com1 = devices.Serial("COM1");
    OpenWithDevices();
    EXPECT_EQ(window->TimerInterval(app::kPedalTimerId), 500) << "first sample after 500 ms";
    com1.lines->clearToSend = true;
    Sample(500);
    EXPECT_TRUE(Recording());
    EXPECT_EQ(window->TimerInterval(app::kPedalTimerId), 50) << "then every 50 ms";
    Sample(2000);
    com1.lines->clearToSend = false;
    Sample();
    EXPECT_FALSE(Recording()) << "held for 2 s: stopped on release";

    com1.lines->clearToSend = true;
    Sample();
    com1.lines->clearToSend = false;
    Sample(200);
    EXPECT_TRUE(Recording()) << "tapped: keeps recording";
    com1.lines->clearToSend = true;
    Sample(3000);
    com1.lines->clearToSend = false;
    Sample(100);
    EXPECT_FALSE(Recording()) << "the next tap stops it";
}

TEST_F(MainWindowControlTest, UnreadableSettingsPressNothing) {
    struct Case {
        const char* settings;
        bool polled;
    };
    const Case cases[] = {
        {"[control]\nport=99\ncontrol1=3\n", false},
        {"[control]\nport=-2\ncontrol1=3\n", false},
        {"[control]\nport=3\ncontrol1=11\ncontrol2=-5\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        Settings(c.settings);
        devices.Serial("COM1").lines = platform::ModemLines{true, false, true, false};
        OpenWithDevices();
        EXPECT_EQ(window->TimerInterval(app::kPedalTimerId) >= 0, c.polled);
        if (c.polled) Sample(500);
        EXPECT_FALSE(Recording());
        EXPECT_FALSE(player.IsOpen());
        window->DestroyWindow();
    }
}

TEST_F(MainWindowControlTest, HotKeyTapLatchesAndTheWindowsKeyUpsWait) {
    Settings("[keys]\nkeycount=2\nkey0=116\ncommand0=3\nkey1=120\ncommand1=4\n");
    OpenWithDevices();
    HotKey(0, 0);
    EXPECT_TRUE(Recording());
    EXPECT_EQ(window->TimerInterval(app::kHotKeyTimerId), 600);
    // F5 is also the window's own Record key: its key-up is not the hot key's release.
    EXPECT_FALSE(window->PreTranslateMessage(window->Control(app::kDictationListId),
                                             ui::kKeyUpMessage, ui::kVkF5, 0));
    HotKey(1, 300);  // Play's hot key while Record's is active: the wait starts again
    EXPECT_EQ(window->TimerInterval(app::kHotKeyTimerId), 250);
    window->tickCount += 250;
    ASSERT_TRUE(window->ElapseTimer(app::kHotKeyTimerId));
    EXPECT_TRUE(Recording()) << "550 ms after the press: a tap, latched";
    EXPECT_FALSE(window->HotKeyActive());

    HotKey(0, 3000);
    window->tickCount += 600;
    ASSERT_TRUE(window->ElapseTimer(app::kHotKeyTimerId));
    EXPECT_FALSE(Recording()) << "the second tap stops it";
}

TEST_F(MainWindowControlTest, SettingsWindowsLetThePortGoAndOpenTheStoredOneAfter) {
    // The Settings sheet from its menu item, and the welcome pages after installation (whose
    // buttons open the sheet too).
    for (const bool welcome : {false, true}) {
        SCOPED_TRACE(welcome ? "welcome pages" : "Hardware Settings");
        Settings("[control]\nport=3\ncontrol1=3\ncontrol4=3\n");
        devices.Serial("COM1");
        FakeControlDevices::Device& com2 = devices.Serial("COM2");
        com2.lines = platform::ModemLines{};
        bool closedWhileShown = false;
        const std::function<void(QWidget*)> settingsWindow = [&](QWidget*) {
            closedWhileShown = window->TimerInterval(app::kPedalTimerId) < 0;
            ASSERT_TRUE(store::WriteInt(installation.settingsFile, "control", "port", 4));
        };
        hooks.runHardwareSettings = welcome ? nullptr : settingsWindow;
        hooks.runWelcomeWizard = welcome ? settingsWindow : nullptr;
        hooks.firstRunAfterInstall = welcome;
        OpenWithDevices();
        if (welcome)
            QCoreApplication::processEvents();  // the pages come once the window is up
        else
            window->OnCommand(app::kCmdHardwareSettings, ui::kButtonClicked);
        EXPECT_TRUE(closedWhileShown);
        EXPECT_EQ(window->ControlPortNumber(), 4);
        com2.lines->carrierDetect = true;  // Button/Pedal 4 of the newly chosen port
        Sample(500);
        EXPECT_TRUE(Recording());
        window->DestroyWindow();
        recorder.Stop();
    }
}

}  // namespace
