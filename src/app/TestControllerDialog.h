#pragma once

#include <cstdint>

#include "control/ControlPort.h"
#include "ui/LDialog.h"

class QWidget;

namespace ui {
struct DialogTemplate;
}

namespace app {

// The "Test Controller" dialog (template 20): opens its own control port and shows which
// switches are held, every 50 ms ("Button/Pedal 24" for switches 2 and 4, "Nothing pressed"
// once they are let go), or "Unable to open port". The devices must outlive the dialog.
class TestControllerDialog final : public ui::LDialog {
  public:
    static constexpr int kTemplateId = 20;
    static constexpr int kStateTextId = 101;
    static constexpr int kTimerId = 1;
    static constexpr int kSampleMs = 50;

    TestControllerDialog(platform::ControlDevices& devices, int32_t port);

    static const ui::DialogTemplate& Template();
    // Runs it modally over `owner`.
    int Run(QWidget* owner);

    void OnInitDialog() override;
    void OnDestroy() override;
    intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

  private:
    control::ControlPort m_port;
    int32_t m_portNumber;
    control::SwitchMask m_shown = 0;
};

}  // namespace app
