#pragma once

#include "ui/LDialog.h"

class QWidget;

namespace ui {
struct DialogTemplate;
}

namespace app {

// The About box (template 4): the program icon, the product name in bold, the version line
// and the credits, with an OK button. Main thread.
class AboutDialog final : public ui::LDialog {
  public:
    static constexpr int kTemplateId = 4;
    static constexpr int kIconId = 100;
    static constexpr int kNameId = 101;
    static constexpr int kVersionId = 102;
    static constexpr int kCreditsId = 103;

    static const ui::DialogTemplate& Template();

    // Runs the box modally over `owner` until it is closed.
    void Run(QWidget* owner);

    void OnInitDialog() override;
};

}  // namespace app
