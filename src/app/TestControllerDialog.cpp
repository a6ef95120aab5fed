#include "app/TestControllerDialog.h"

#include <string>

#include "ui/DialogMessages.h"
#include "ui/DialogTemplate.h"
#include "ui/ModalDialogs.h"

namespace app {
namespace {

using ui::ControlKind;

ui::DialogTemplate BuildTemplate() {
    return {
        .id = TestControllerDialog::kTemplateId,
        .caption = "Test Controller",
        .rect = {30, 30, 160, 66},
        .style = ui::kDialogCentered,
        .controls =
            {
                {.kind = ControlKind::kStatic,
                 .rect = {7, 7, 146, 9},
                 .text = "Press a controller button/pedal."},
                {.kind = ControlKind::kStatic,
                 .id = TestControllerDialog::kStateTextId,
                 .rect = {7, 22, 146, 9}},
                {.kind = ControlKind::kPushButton,
                 .id = ui::kIdCancel,
                 .rect = {55, 45, 50, 14},
                 .text = "Cancel",
                 .style = ui::kDefaultButton},
            },
    };
}

std::string MaskText(control::SwitchMask mask) {
    if (mask == 0) return "Nothing pressed";
    std::string text = "Button/Pedal ";
    for (int i = 0; i < control::kSwitchCount; ++i)
        if ((mask & (1u << i)) != 0) text += static_cast<char>('1' + i);
    return text;
}

}  // namespace

TestControllerDialog::TestControllerDialog(platform::ControlDevices& devices, int32_t port)
    : m_port(devices), m_portNumber(port) {}

const ui::DialogTemplate& TestControllerDialog::Template() {
    static const ui::DialogTemplate t = BuildTemplate();
    return t;
}

int TestControllerDialog::Run(QWidget* owner) {
    return ui::RunModal(*this, owner, Template());
}

void TestControllerDialog::OnInitDialog() {
    m_shown = 0;
    if (!m_port.OpenControlPort(m_portNumber)) {
        SetControlText(kStateTextId, "Unable to open port");
        return;
    }
    SetTimer(kTimerId, kSampleMs);
}

void TestControllerDialog::OnDestroy() {
    KillTimer(kTimerId);
    m_port.CloseControlPort();
}

intptr_t TestControllerDialog::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == ui::kTimerMessage && static_cast<int>(wParam) == kTimerId) {
        const control::SwitchMask mask = m_port.ReadControlButtons();
        if (mask != m_shown) SetControlText(kStateTextId, MaskText(mask));
        m_shown = mask;
        SetTimer(kTimerId, kSampleMs);  // periodic
        return 1;
    }
    return LDialog::HandleMessage(message, wParam, lParam);
}

}  // namespace app
