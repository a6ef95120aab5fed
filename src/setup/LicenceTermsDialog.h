#pragma once

#include <string>

#include "ui/LDialog.h"

class QWidget;

namespace ui {
struct DialogTemplate;
}

namespace setup {

// The licence terms the installer shows before it copies anything: the terms in a read-only
// text box, "I Agree" (OK) and "I Do Not Agree" (Cancel).
class LicenceTermsDialog final : public ui::LDialog {
  public:
    static constexpr int kTermsId = 100;

    static const ui::DialogTemplate& Template();
    // The terms, as the installation file carries them.
    static std::string Terms();

    // Modal over `owner`; true only when the user chose "I Agree".
    bool Run(QWidget* owner);

    void OnInitDialog() override;
};

}  // namespace setup
