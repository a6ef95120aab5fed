#pragma once

#include "store/Installation.h"
#include "ui/LPropertyPage.h"

namespace platform {
class ControlDevices;
}

namespace ui {
struct DialogTemplate;
}

namespace app {

// The "Devices" page of the Settings sheet (template 6): the record device and its input line,
// the record volume or the button that opens the system's record mixer in its place, the
// voice activate level, the play device and volume, the control port with the commands of
// Button/Pedal 1 … 4, and the Test Controller. The lists are unsorted, so a position is the
// stored device, port or command. The sheet's OK writes everything; Cancel nothing. The
// installation and devices must outlive the page. Main thread.
class DevicesPage final : public ui::LPropertyPage {
  public:
    static constexpr int kTemplateId = 6;
    static constexpr int kRecordDeviceId = 100;
    static constexpr int kInputChannelId = 101;
    static constexpr int kRecordVolumeId = 102;
    static constexpr int kRecordMixerId = 103;
    static constexpr int kVoiceActivateId = 104;
    static constexpr int kPlayDeviceId = 105;
    static constexpr int kPlayVolumeId = 106;
    static constexpr int kPortId = 110;
    static constexpr int kFirstButtonLabelId = 111;  // 113, 115, 117
    static constexpr int kFirstCommandId = 112;      // 114, 116, 118
    static constexpr int kTestControllerId = 119;

    DevicesPage(const store::Installation& installation, platform::ControlDevices& devices);

    static const ui::DialogTemplate& Template();

    void OnInitDialog() override;
    void UpdateControls() override;
    void OnCommand(int id, int code) override;
    bool OnOK() override;
    void OnHelp() override;

  private:
    const store::Installation& m_installation;
    platform::ControlDevices& m_devices;
};

}  // namespace app
