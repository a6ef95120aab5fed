#include "app/DevicesPage.h"

#include <cerrno>
#include <string>
#include <vector>

#include "app/HelpTopics.h"
#include "app/RecordMixer.h"
#include "app/TestControllerDialog.h"
#include "control/ControlCommandTable.h"
#include "control/ControlPort.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"
#include "store/StorageError.h"
#include "ui/DialogHost.h"
#include "ui/DialogTemplate.h"
#include "ui/LDBEdit.h"
#include "ui/ModalDialogs.h"

namespace app {
namespace {

using ui::ControlKind;
namespace keys = store::settings_ini;

constexpr int kLabelX = 14;
constexpr int kFieldX = 96;
constexpr int kFieldWidth = 140;

ui::ControlTemplate Label(int y, const char* text, int id = ui::kIdStatic) {
    return {.kind = ControlKind::kStatic, .id = id, .rect = {kLabelX, y + 2, 80, 9}, .text = text};
}
ui::ControlTemplate List(int y, int id, int width = kFieldWidth) {
    return {.kind = ControlKind::kComboBox, .id = id, .rect = {kFieldX, y, width, 80}};
}
ui::ControlTemplate Level(int y, int id) {
    return {.kind = ControlKind::kCustom,
            .id = id,
            .rect = {kFieldX, y, 100, 12},
            .style = ui::LDBEdit::kFramed,
            .className = ui::LDBEdit::kClassName};
}

ui::DialogTemplate BuildTemplate() {
    ui::DialogTemplate t{
        .id = DevicesPage::kTemplateId,
        .caption = "Devices",
        .rect = {0, 0, 250, 252},
        .style = ui::kDialogChild,
    };
    auto& c = t.controls;
    c.push_back({.kind = ControlKind::kGroupBox, .rect = {7, 4, 236, 80}, .text = "Recording"});
    c.push_back(Label(16, "Record Device:"));
    c.push_back(List(16, DevicesPage::kRecordDeviceId));
    c.push_back(Label(32, "Input Channel:"));
    c.push_back(List(32, DevicesPage::kInputChannelId));
    c.push_back(Label(48, "Record Volume:"));
    // The volume and the mixer button share a place: one is shown at a time.
    c.push_back(Level(48, DevicesPage::kRecordVolumeId));
    c.push_back({.kind = ControlKind::kPushButton,
                 .id = DevicesPage::kRecordMixerId,
                 .rect = {kFieldX, 47, kFieldWidth, 14},
                 .text = "Open System Record Mixer"});
    c.push_back(Label(66, "Voice Activate Level:"));
    c.push_back(Level(66, DevicesPage::kVoiceActivateId));
    c.push_back({.kind = ControlKind::kGroupBox, .rect = {7, 88, 236, 46}, .text = "Playback"});
    c.push_back(Label(100, "Play Device:"));
    c.push_back(List(100, DevicesPage::kPlayDeviceId));
    c.push_back(Label(116, "Play Volume:"));
    c.push_back(Level(116, DevicesPage::kPlayVolumeId));
    c.push_back({.kind = ControlKind::kGroupBox,
                 .rect = {7, 138, 236, 108},
                 .text = "Foot Pedal / Hand Control"});
    c.push_back(Label(150, "Use Control Port"));
    c.push_back(List(150, DevicesPage::kPortId));
    static const char* const kButtons[] = {"Button/Pedal 1", "Button/Pedal 2", "Button/Pedal 3",
                                           "Button/Pedal 4"};
    for (int i = 0; i < control::kSwitchCount; ++i) {
        const int y = 168 + i * 16;
        c.push_back(Label(y, kButtons[i], DevicesPage::kFirstButtonLabelId + 2 * i));
        c.push_back(List(y, DevicesPage::kFirstCommandId + 2 * i));
    }
    c.push_back({.kind = ControlKind::kPushButton,
                 .id = DevicesPage::kTestControllerId,
                 .rect = {kFieldX, 228, 80, 14},
                 .text = "Test Controller..."});
    return t;
}

std::vector<std::string> CommandNames() {
    std::vector<std::string> names;
    for (const control::ControlCommandEntry& entry : control::kControlCommands)
        names.emplace_back(entry.name);
    return names;
}

std::string ButtonKey(int i) {
    return store::EntryKey(keys::kControlButtonPrefix, i + 1);
}

}  // namespace

DevicesPage::DevicesPage(const store::Installation& installation, platform::ControlDevices& devices)
    : m_installation(installation), m_devices(devices) {}

const ui::DialogTemplate& DevicesPage::Template() {
    static const ui::DialogTemplate t = BuildTemplate();
    return t;
}

void DevicesPage::OnInitDialog() {
    const std::string& settings = m_installation.settingsFile;
    FillWaveInDevices(kRecordDeviceId, kInputChannelId,
                      ui::PackDeviceSelection(store::ReadInt(settings, keys::kSoundIn),
                                              store::ReadInt(settings, keys::kSoundInChannel)));
    const auto setLevel = [this](int id, int value) {
        if (auto* edit = qobject_cast<ui::LDBEdit*>(Control(id))) edit->SetValue(value);
    };
    setLevel(kRecordVolumeId, store::ReadLevel(settings, keys::kRecordVolume));
    setLevel(kVoiceActivateId, store::ReadLevel(settings, keys::kVoiceActivate));
    FillWaveOutDevices(kPlayDeviceId, store::ReadInt(settings, keys::kSoundOutDevice));
    setLevel(kPlayVolumeId, store::ReadLevel(settings, keys::kSoundOutVolume));

    std::vector<std::string> ports;
    for (const control::ControlPortEntry& entry : control::ListControlPorts(m_devices))
        ports.push_back(entry.label);
    const int portCount = static_cast<int>(ports.size());
    FillCombo(kPortId, ports);
    // A port the machine does not have (any more) shows as "None".
    const int port = store::ReadInt(settings, keys::kControlPort);
    SetSelection(kPortId, port >= 0 && port < portCount ? port : 0);
    const std::vector<std::string> commands = CommandNames();
    for (int i = 0; i < control::kSwitchCount; ++i) {
        FillCombo(kFirstCommandId + 2 * i, commands);
        // An index that names no command selects nothing.
        SetSelection(kFirstCommandId + 2 * i,
                     store::ReadInt(settings, keys::kControlSection, ButtonKey(i), 0));
    }
}

void DevicesPage::UpdateControls() {
    const bool lineChosen = Selection(kInputChannelId) > 0;
    HideControl(kRecordVolumeId, !lineChosen);
    HideControl(kRecordMixerId, lineChosen);
    const bool port = Selection(kPortId) > 0;
    for (int id = kFirstButtonLabelId; id <= kTestControllerId; ++id) EnableControl(id, port);
}

void DevicesPage::OnCommand(int id, int code) {
    switch (id) {
        case kRecordDeviceId:
            if (code == ui::kSelectionChange) FillInputChannels(kRecordDeviceId, kInputChannelId);
            return;
        case kRecordMixerId:
            if (code == ui::kButtonClicked) StartRecordMixer(Window());
            return;
        case kTestControllerId:
            if (code == ui::kButtonClicked)
                TestControllerDialog(m_devices, Selection(kPortId)).Run(Window());
            return;
        default:
            return;
    }
}

bool DevicesPage::OnOK() {
    const std::string& settings = m_installation.settingsFile;
    const auto level = [this](int id) {
        const auto* edit = qobject_cast<ui::LDBEdit*>(Control(id));
        return edit ? edit->Value() : 0;
    };
    bool written =
        store::WriteInt(settings, keys::kSoundIn,
                        static_cast<int8_t>(Selection(kRecordDeviceId))) &&
        store::WriteInt(settings, keys::kSoundInChannel, Selection(kInputChannelId) - 1) &&
        store::WriteLevel(settings, keys::kRecordVolume, level(kRecordVolumeId)) &&
        store::WriteLevel(settings, keys::kVoiceActivate, level(kVoiceActivateId)) &&
        store::WriteInt(settings, keys::kSoundOutDevice, Selection(kPlayDeviceId)) &&
        store::WriteLevel(settings, keys::kSoundOutVolume, level(kPlayVolumeId)) &&
        store::WriteInt(settings, keys::kControlPort, Selection(kPortId));
    for (int i = 0; written && i < control::kSwitchCount; ++i)
        written = store::WriteInt(settings, keys::kControlSection, ButtonKey(i),
                                  Selection(kFirstCommandId + 2 * i));
    if (written) return true;
    const int error = errno;
    ui::ShowMessageBox(
        Window(),
        "The settings could not be saved.\n\n" + store::StorageErrorText(error, "settings folder"),
        "Settings", ui::kMbOk | ui::kMbIconExclamation);
    return false;
}

void DevicesPage::OnHelp() {
    OpenHelpTopic(kHelpDevices, Window());
}

}  // namespace app
