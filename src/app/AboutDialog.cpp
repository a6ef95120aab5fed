#include "app/AboutDialog.h"

#include <QFont>
#include <QWidget>

#include <string>

#include "app/ProductTexts.h"
#include "ui/DialogTemplate.h"
#include "ui/ModalDialogs.h"

namespace app {

const ui::DialogTemplate& AboutDialog::Template() {
    using ui::ControlKind;
    static const ui::DialogTemplate dialogTemplate{
        .id = kTemplateId,
        .caption = "About Orvane",
        .rect = {0, 0, 210, 84},
        .style = ui::kDialogCentered,
        .fontPoints = 9,
        .controls =
            {
                {.kind = ControlKind::kIcon, .id = kIconId, .rect = {9, 9, 21, 20}, .resource = 1},
                {.kind = ControlKind::kStatic,
                 .id = kNameId,
                 .rect = {40, 9, 163, 11},
                 .text = std::string(kProductName)},
                {.kind = ControlKind::kStatic,
                 .id = kVersionId,
                 .rect = {40, 22, 163, 9},
                 .text = std::string(kVersionLine)},
                {.kind = ControlKind::kStatic,
                 .id = kCreditsId,
                 .rect = {40, 35, 163, 20},
                 .text = std::string(kCreditsLine)},
                {.kind = ControlKind::kPushButton,
                 .id = ui::kIdOk,
                 .rect = {153, 63, 50, 14},
                 .text = "OK",
                 .style = ui::kDefaultButton},
            },
    };
    return dialogTemplate;
}

void AboutDialog::Run(QWidget* owner) {
    ui::RunModal(*this, owner, Template());
}

void AboutDialog::OnInitDialog() {
    if (QWidget* name = Control(kNameId)) {
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
    }
}

}  // namespace app
