#include "app/SettingsSheet.h"

#include "app/DevicesPage.h"
#include "app/KeysPage.h"
#include "app/ResourceIds.h"
#include "store/Installation.h"
#include "ui/LDBEdit.h"
#include "ui/ModalDialogs.h"
#include "ui/PropertySheetTemplate.h"

namespace app {

int RunSettingsSheet(const store::Installation& installation, platform::ControlDevices& devices,
                     QWidget* owner) {
    ui::LDBEdit::Register();
    DevicesPage devicesPage(installation, devices);
    KeysPage keysPage(installation.settingsFile);
    ui::PropertySheetTemplate sheet{
        .caption = "Settings", .iconId = kProgramIconId, .flags = ui::kSheetNoApplyButton};
    sheet.pages.push_back({&devicesPage, &DevicesPage::Template()});
    sheet.pages.push_back({&keysPage, &KeysPage::Template()});
    return ui::RunPropertySheet(sheet, owner);
}

}  // namespace app
