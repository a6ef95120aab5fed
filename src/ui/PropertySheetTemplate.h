#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

class LDialog;
struct DialogTemplate;

// One page: the dialog object (usually an LPropertyPage) and its template (child style).
// Both must outlive the sheet's run.
struct PropertySheetPage {
    LDialog* page = nullptr;
    const DialogTemplate* dialogTemplate = nullptr;
    bool hasHelp = true;  // the sheet shows its Help button while this page is current
};

enum PropertySheetFlag : uint32_t {
    kSheetNoFlags = 0,
    kSheetNoApplyButton = 1u << 0,
    kSheetWizard = 1u << 1,  // Back / Next / Finish instead of tabs and OK / Apply
};

// A property sheet: pages shown one at a time (tabs, or wizard steps), sharing OK and Cancel.
struct PropertySheetTemplate {
    std::string caption{};
    int iconId = 0;  // icon resource of the window, 0 for none
    uint32_t flags = kSheetNoFlags;
    std::vector<PropertySheetPage> pages{};
    int startPage = 0;
};

// Wizard buttons a page asks for when it becomes current (PropertySheetWindow::SetWizardButtons).
enum WizardButton : uint32_t {
    kWizardBack = 1u << 0,
    kWizardNext = 1u << 1,
    kWizardFinish = 1u << 2,
};

}  // namespace ui
