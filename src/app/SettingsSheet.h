#pragma once

class QWidget;

namespace platform {
class ControlDevices;
}

namespace store {
struct Installation;
}

namespace app {

// The property sheet titled "Settings" with the Devices and Keys pages, run modally over
// `owner`; the sheet's result (OK or Cancel).
int RunSettingsSheet(const store::Installation& installation, platform::ControlDevices& devices,
                     QWidget* owner);

}  // namespace app
