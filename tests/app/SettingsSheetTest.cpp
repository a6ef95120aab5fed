// The Settings sheet: the Devices page's fill, update and OK rules, the Test Controller, the
// Keys page with Add, Remove and Change, and the Press Key dialog's rules.
#include <QComboBox>
#include <QCoreApplication>
#include <QListWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/DevicesPage.h"
#include "app/KeysPage.h"
#include "app/PressKeyDialog.h"
#include "app/SelectCommandDialog.h"
#include "app/SettingsSheet.h"
#include "app/TestControllerDialog.h"
#include "control/FakeControlDevices.h"
#include "control/HotKeyList.h"
#include "platform/Dispatcher.h"
#include "platform/audio/virtual/VirtualAudioBackend.h"
#include "store/Installation.h"
#include "store/ProfileValues.h"
#include "support/TestFolder.h"
#include "support/TestInstallation.h"
#include "ui/DialogMessages.h"
#include "ui/LDBEdit.h"
#include "ui/ModalDialogs.h"
#include "ui/PropertySheetWindow.h"
#include "ui/RunModeless.h"
#include "ui/ScopedDialogHost.h"
#include "ui/ScriptedDialogHost.h"
#include "ui/VirtualKeys.h"

namespace {

using app::DevicesPage;
using app::KeysPage;
using testing_support::ReadFile;
using testing_support::TestFolder;
using testing_support::WriteFile;
using ModalRun = ui::ScriptedDialogHost::ModalRun;

class SettingsSheetTest : public ::testing::Test {
  protected:
    SettingsSheetTest() {
        platform::audio::InstallAudioBackend(
            std::make_shared<platform::audio::VirtualAudioBackend>(2, 3));
    }
    // Runs the sheet with `driver` working its Devices page.
    void RunDevicesPage(const std::function<void(ui::PropertySheetWindow&, DevicesPage&)>& driver) {
        host.AnswerModalRun([&](ModalRun& run) {
            ASSERT_NE(run.sheet, nullptr);
            EXPECT_EQ(run.sheet->windowTitle(), "Settings");
            driver(*run.sheet, *static_cast<DevicesPage*>(run.sheet->Page(0)));
        });
        app::RunSettingsSheet(installation, devices, nullptr);
    }
    static int Level(DevicesPage& page, int id) {
        return qobject_cast<ui::LDBEdit*>(page.Control(id))->Value();
    }
    static std::vector<std::string> Lines(const ui::LDialog& dialog, int id) {
        auto* combo = qobject_cast<QComboBox*>(dialog.Control(id));
        std::vector<std::string> lines;
        for (int i = 0; combo && i < combo->count(); ++i)
            lines.push_back(combo->itemText(i).toStdString());
        return lines;
    }

    TestFolder folder;
    store::Installation installation = testing_support::InstallationIn(folder);
    FakeControlDevices devices;
    ui::ScriptedDialogHost host;
    ui::ScopedDialogHost scopedHost{host};
};

TEST_F(SettingsSheetTest, DevicesPageShowsTheStoredSettings) {
    WriteFile(installation.settingsFile,
              "[settings]\nsoundin=1\nsoundoutdevice=2\nrecordvolume=-6dB\nvoiceactivate=-20dB\n"
              "soundoutvolume=3dB\n[control]\nport=4\ncontrol1=3\ncontrol2=11\ncontrol3=-5\n"
              "control4=10\n");
    devices.adapters = {"/dev/ttyUSB0"};
    RunDevicesPage([&](ui::PropertySheetWindow& sheet, DevicesPage& page) {
        EXPECT_EQ(page.Selection(DevicesPage::kRecordDeviceId), 1);
        EXPECT_EQ(page.Selection(DevicesPage::kPlayDeviceId), 2);
        EXPECT_EQ(Level(page, DevicesPage::kRecordVolumeId), -6);
        EXPECT_EQ(Level(page, DevicesPage::kVoiceActivateId), -20);
        EXPECT_EQ(Level(page, DevicesPage::kPlayVolumeId), 3);
        EXPECT_EQ(Lines(page, DevicesPage::kPortId),
                  (std::vector<std::string>{"None", "GamePort1", "GamePort2", "COM1", "COM2",
                                            "COM3", "COM4", "ttyUSB0"}));
        EXPECT_EQ(page.Selection(DevicesPage::kPortId), 4);
        EXPECT_EQ(Lines(page, DevicesPage::kFirstCommandId).size(), 11u);
        EXPECT_EQ(Lines(page, DevicesPage::kFirstCommandId)[9], "Create New Dictation");
        const int expected[] = {3, -1, -1, 10};  // indexes that name no command select nothing
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(page.Selection(DevicesPage::kFirstCommandId + 2 * i), expected[i]) << i;
        sheet.PressCancel();
    });
    EXPECT_EQ(store::ReadInt(installation.settingsFile, "control", "control2", 0), 11)
        << "Cancel writes nothing";
}

TEST_F(SettingsSheetTest, DevicesPageEnablesAndShowsByItsSelections) {
    WriteFile(installation.settingsFile, "[control]\nport=99\n");
    RunDevicesPage([&](ui::PropertySheetWindow& sheet, DevicesPage& page) {
        EXPECT_EQ(page.Selection(DevicesPage::kPortId), 0) << "a port beyond the list is None";
        for (int id = DevicesPage::kFirstButtonLabelId; id <= DevicesPage::kTestControllerId; ++id)
            EXPECT_FALSE(page.Control(id)->isEnabled()) << id;
        // The default input: the mixer button in the volume's place.
        page.SetSelection(DevicesPage::kInputChannelId, 0);
        page.UpdateControls();
        EXPECT_TRUE(page.Control(DevicesPage::kRecordVolumeId)->isHidden());
        EXPECT_FALSE(page.Control(DevicesPage::kRecordMixerId)->isHidden());

        page.SetSelection(DevicesPage::kPortId, 3);
        page.SendMessage(ui::kCommandMessage,
                         ui::MakeCommand(DevicesPage::kPortId, ui::kSelectionChange), 0);
        for (int id = DevicesPage::kFirstButtonLabelId; id <= DevicesPage::kTestControllerId; ++id)
            EXPECT_TRUE(page.Control(id)->isEnabled()) << id;
        sheet.PressCancel();
    });
}

TEST_F(SettingsSheetTest, OkWritesEveryListPositionAndLevel) {
    RunDevicesPage([&](ui::PropertySheetWindow& sheet, DevicesPage& page) {
        page.SetSelection(DevicesPage::kRecordDeviceId, 1);
        page.SetSelection(DevicesPage::kInputChannelId, 0);
        page.SetSelection(DevicesPage::kPlayDeviceId, 2);
        qobject_cast<ui::LDBEdit*>(page.Control(DevicesPage::kRecordVolumeId))->SetValue(-9);
        qobject_cast<ui::LDBEdit*>(page.Control(DevicesPage::kVoiceActivateId))->SetValue(-30);
        qobject_cast<ui::LDBEdit*>(page.Control(DevicesPage::kPlayVolumeId))->SetValue(6);
        page.SetSelection(DevicesPage::kPortId, 5);
        const int commands[] = {3, 4, -1, 8};
        for (int i = 0; i < 4; ++i)
            page.SetSelection(DevicesPage::kFirstCommandId + 2 * i, commands[i]);
        sheet.PressOk();
        EXPECT_TRUE(sheet.IsClosed());
    });
    const std::string settings = ReadFile(installation.settingsFile);
    for (const char* line : {"soundin=1", "soundinchan=-1", "recordvolume=-9dB",
                             "voiceactivate=-30dB", "soundoutdevice=2", "soundoutvolume=6dB",
                             "port=5", "control1=3", "control2=4", "control3=-1", "control4=8"})
        EXPECT_NE(settings.find(line), std::string::npos) << line << " in\n" << settings;
}

TEST_F(SettingsSheetTest, TestControllerShowsTheHeldSwitches) {
    FakeControlDevices::Device& com1 = devices.Serial("COM1");
    struct Step {
        platform::ModemLines lines;
        const char* text;
    };
    const Step steps[] = {
        {{false, false, false, false}, ""},  // nothing yet: the text stays as it is
        {{true, true, false, false}, "Button/Pedal 3"},
        {{true, true, true, false}, "Button/Pedal 123"},
        {{false, true, false, true}, "Button/Pedal 24"},
        {{false, false, false, false}, "Nothing pressed"},
    };
    host.AnswerModalRun([&](ModalRun& run) {
        for (const Step& step : steps) {
            com1.lines = step.lines;
            ASSERT_TRUE(run.dialog->ElapseTimer(app::TestControllerDialog::kTimerId));
            EXPECT_EQ(run.dialog->GetControlText(app::TestControllerDialog::kStateTextId),
                      step.text);
        }
    });
    app::TestControllerDialog(devices, control::kFirstComPort).Run(nullptr);

    // Opened elsewhere (the main window's port), or absent: it says so and samples nothing.
    com1.held = true;
    for (int32_t port : {control::kFirstComPort, control::kFirstComPort + 1}) {
        host.AnswerModalRun([&](ModalRun& run) {
            EXPECT_EQ(run.dialog->GetControlText(app::TestControllerDialog::kStateTextId),
                      "Unable to open port");
            EXPECT_FALSE(run.dialog->ElapseTimer(app::TestControllerDialog::kTimerId));
        });
        app::TestControllerDialog(devices, port).Run(nullptr);
    }
}

// The Keys page with its two dialogs answered by the test.
class ScriptedKeysPage final : public KeysPage {
  public:
    using KeysPage::KeysPage;
    std::function<void(int32_t)> pressKey = [](int32_t) {};
    std::function<bool(int32_t)> selectCommand = [](int32_t) { return false; };
    bool available = true;
    std::vector<int32_t> pressed, selected;

  protected:
    void RunPressKey(int32_t entry) override {
        pressed.push_back(entry);
        pressKey(entry);
    }
    bool RunSelectCommand(int32_t entry) override {
        selected.push_back(entry);
        return selectCommand(entry);
    }
    bool HotKeysAvailable() const override { return available; }
};

class KeysPageTest : public SettingsSheetTest {
  protected:
    void Open() { ASSERT_TRUE(ui::CreateModeless(page, nullptr, KeysPage::Template())); }
    ~KeysPageTest() override { page.DestroyWindow(); }
    std::vector<std::string> ListLines() {
        std::vector<std::string> lines;
        auto* list = qobject_cast<QListWidget*>(page.Control(KeysPage::kListId));
        for (int row = 0; list && row < list->count(); ++row)
            lines.push_back(list->item(row)->text().toStdString());
        return lines;
    }
    void Click(int id, int code = ui::kButtonClicked) {
        page.SendMessage(ui::kCommandMessage, ui::MakeCommand(id, code), 0);
    }
    ScriptedKeysPage page{installation.settingsFile};
};

TEST_F(KeysPageTest, ListsEachHotKeyWithItsCommand) {
    WriteFile(installation.settingsFile,
              "[keys]\nkeycount=4\nkey0=116\nkey0mod=3\ncommand0=3\nkey1=96\ncommand1=11\n"
              "key2=70000\ncommand2=4\nkey3=0\nkey3mod=4\ncommand3=-5\n");
    Open();
    EXPECT_EQ(ListLines(),
              (std::vector<std::string>{"Ctrl+Alt+F5  Record", "Num+0  ", "  Play", "Shift+  "}));
    EXPECT_TRUE(page.Control(KeysPage::kUnavailableId)->isHidden());
}

TEST_F(KeysPageTest, AddRunsSelectCommandEvenWhenPressKeyIsCancelled) {
    Open();
    EXPECT_FALSE(page.Control(KeysPage::kRemoveId)->isEnabled());
    page.selectCommand = [&](int32_t entry) {
        EXPECT_EQ(app::HotKeyEntryText(installation.settingsFile, entry), "Return")
            << "the key an entry has before one is chosen";
        return control::WriteHotKeyCommand(installation.settingsFile, entry, 5);
    };
    Click(KeysPage::kAddId);
    EXPECT_EQ(page.pressed, (std::vector<int32_t>{0}));
    EXPECT_EQ(ListLines(), (std::vector<std::string>{"Return  Go to start"}));

    // A second one whose Select Command is cancelled is not added.
    page.pressKey = [&](int32_t entry) {
        ASSERT_TRUE(control::WriteHotKeyKey(installation.settingsFile, entry, 'R', 2));
    };
    page.selectCommand = [](int32_t) { return false; };
    Click(KeysPage::kAddId);
    EXPECT_EQ(control::HotKeyCount(installation.settingsFile), 1);
}

TEST_F(KeysPageTest, RemoveAndChangeWorkOnTheSelectedLine) {
    WriteFile(installation.settingsFile,
              "[keys]\nkeycount=3\nkey0=116\ncommand0=3\nkey1=120\ncommand1=4\nkey2=118\n"
              "command2=7\n");
    Open();
    page.SelectListItem(KeysPage::kListId, 0);
    page.UpdateControls();
    EXPECT_TRUE(page.Control(KeysPage::kRemoveId)->isEnabled());
    Click(KeysPage::kRemoveId);
    EXPECT_EQ(ListLines(), (std::vector<std::string>{"F9  Play", "F7  Rewind"}));

    page.selectCommand = [&](int32_t entry) {
        return control::WriteHotKeyCommand(installation.settingsFile, entry, 8);
    };
    page.SelectListItem(KeysPage::kListId, 1);
    Click(KeysPage::kListId, ui::kDoubleClick);
    EXPECT_EQ(page.selected, (std::vector<int32_t>{1}));
    EXPECT_EQ(ListLines(), (std::vector<std::string>{"F9  Play", "F7  Fast Forward"}));
}

TEST_F(KeysPageTest, SaysWhyWhenHotKeysCannotWork) {
    page.available = false;
    Open();
    EXPECT_FALSE(page.Control(KeysPage::kUnavailableId)->isHidden());
    EXPECT_EQ(page.GetControlText(KeysPage::kUnavailableId), KeysPage::kUnavailableText);
}

class HeldModifiersPressKey final : public app::PressKeyDialog {
  public:
    using PressKeyDialog::PressKeyDialog;
    int32_t held = 0;

  protected:
    int32_t HeldModifiers() const override { return held; }
};

TEST_F(SettingsSheetTest, PressKeyTakesTheFirstKeyButNotEnterOrModifiersAlone) {
    HeldModifiersPressKey dialog(installation.settingsFile, 2);
    ASSERT_TRUE(ui::CreateModeless(dialog, nullptr, app::PressKeyDialog::Template()));
    const auto key = [&](uint32_t vk, uint32_t message = ui::kKeyDownMessage) {
        return dialog.PreTranslateMessage(dialog.Window(), message, vk, 0);
    };
    EXPECT_TRUE(key(ui::kVkReturn)) << "Enter is swallowed";
    EXPECT_FALSE(key(ui::kVkControl));
    EXPECT_FALSE(key(ui::kVkShift));
    EXPECT_FALSE(key(ui::kVkMenu, ui::kSysKeyDownMessage));
    EXPECT_FALSE(key(ui::kVkF5, ui::kKeyUpMessage)) << "key-ups are not taken";
    EXPECT_EQ(ReadFile(installation.settingsFile).find("key2"), std::string::npos);
    dialog.held = control::kHotKeyCtrl | control::kHotKeyShift;
    EXPECT_TRUE(key(ui::kVkF5));
    EXPECT_TRUE(dialog.Taken());
    EXPECT_EQ(app::HotKeyEntryText(installation.settingsFile, 2), "Ctrl+Shift+F5");
    platform::MainDispatcher().Pump();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.Window(), nullptr) << "the OK it posted closes it";
    EXPECT_FALSE(key(ui::kVkEscape)) << "Esc goes on to cancel the dialog";
}

}  // namespace
