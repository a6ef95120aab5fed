#pragma once

#include "store/Installation.h"
#include "ui/LDialog.h"

namespace ui {
struct DialogTemplate;
}

namespace app {

// The User Settings dialog (template 13): the current user's details from section "user" of
// its user.dat. Name (101) and e-mail address (103) are shown read-only and never written:
// they are fixed when the user is created; only a user that has no name yet may type one (of
// at least 2 characters; left empty, the user stays nameless). OK writes company, phone, cell, fax
// and the four address lines back (an empty edit stores an empty value); Cancel writes nothing. A
// details file that cannot be written is reported and the dialog stays open. The installation must
// outlive the dialog. Main thread.
class UserSettingsDialog final : public ui::LDialog {
  public:
    static constexpr int kTemplateId = 13;
    static constexpr int kNameId = 101;
    static constexpr int kCompanyId = 102;
    static constexpr int kEmailId = 103;
    static constexpr int kPhoneId = 104;
    static constexpr int kCellId = 105;
    static constexpr int kFaxId = 106;
    static constexpr int kAddress1Id = 107;  // … 110 for address lines 2 to 4

    // Followed by the cause (a read-only folder, a full disk).
    static constexpr const char* kCannotWriteText = "Your details could not be saved.";

    explicit UserSettingsDialog(const store::Installation& installation);

    static const ui::DialogTemplate& Template();

    void OnInitDialog() override;
    bool OnOK() override;

  private:
    const store::Installation& m_installation;
    bool m_naming = false;  // the user had no name when the dialog opened
};

}  // namespace app
