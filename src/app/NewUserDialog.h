#pragma once

#include <string>

#include "store/Installation.h"
#include "ui/LDialog.h"

namespace ui {
struct DialogTemplate;
}

namespace app {

// The new-user dialog (template 5): a name, an e-mail address and a user number. OK creates
// the user (store::CreateUser), which also makes it the installation's current user; input
// the store refuses, or a user that cannot be written, is explained in a message box and the
// dialog stays open. The installation must outlive the dialog. Main thread.
class NewUserDialog final : public ui::LDialog {
  public:
    static constexpr int kTemplateId = 5;
    static constexpr int kNameId = 101;
    static constexpr int kEmailId = 102;
    static constexpr int kNumberId = 103;
    // User numbers name folders of 8 digits.
    static constexpr int kNumberDigits = 8;

    static constexpr const char* kTitle = "New User";
    static constexpr const char* kNoNumberText = "Please enter a user number of up to 8 digits.";
    static constexpr const char* kNameTooShortText =
        "The name is too short. Please enter a name of at least 2 characters.";
    static constexpr const char* kEmailTooShortText =
        "The e-mail address is too short. Please enter an address of at least 3 characters.";
    // Followed by the cause (a read-only data folder, a full disk).
    static constexpr const char* kCannotWriteText = "The new user could not be saved.";

    explicit NewUserDialog(store::Installation& installation);

    static const ui::DialogTemplate& Template();

    void OnInitDialog() override;
    bool OnOK() override;

  private:
    void Refuse(const std::string& text, int focusId);

    store::Installation& m_installation;
};

}  // namespace app
