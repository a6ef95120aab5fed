#include "setup/LicenceTermsDialog.h"

#include <QFile>

#include "setup/SetupResources.h"
#include "ui/DialogMessages.h"
#include "ui/DialogTemplate.h"
#include "ui/ModalDialogs.h"

namespace setup {

const ui::DialogTemplate& LicenceTermsDialog::Template() {
    using ui::ControlKind;
    static const ui::DialogTemplate dialogTemplate{
        .name = "LicenceTermsDlg",
        .caption = "Orvane Licence Terms",
        .rect = {0, 0, 280, 190},
        .style = ui::kDialogCentered,
        .controls =
            {
                {.kind = ControlKind::kMultiLineEdit,
                 .id = kTermsId,
                 .rect = {7, 7, 266, 154},
                 .style = ui::kReadOnly | ui::kVScroll},
                {.kind = ControlKind::kPushButton,
                 .id = ui::kIdOk,
                 .rect = {145, 169, 60, 14},
                 .text = "I Agree",
                 .style = ui::kDefaultButton},
                {.kind = ControlKind::kPushButton,
                 .id = ui::kIdCancel,
                 .rect = {213, 169, 60, 14},
                 .text = "I Do Not Agree"},
            },
    };
    return dialogTemplate;
}

std::string LicenceTermsDialog::Terms() {
    InitSetupResources();
    QFile file(QStringLiteral(":/orvane/setup/licence.txt"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

bool LicenceTermsDialog::Run(QWidget* owner) {
    return ui::RunModal(*this, owner, Template()) == ui::kResultOk;
}

void LicenceTermsDialog::OnInitDialog() {
    SetControlText(kTermsId, Terms());
}

}  // namespace setup
