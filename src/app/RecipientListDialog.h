#pragma once

#include <cstdint>

#include "store/Installation.h"
#include "ui/LDialog.h"

namespace ui {
struct DialogTemplate;
}

namespace app {

// "Recipient Send Settings" (template 12): the current user's Typist Recipients, one line per
// recipient in number order with the default marked and selected. Every change reaches the
// disk at once; OK and Cancel only close the window.
//
// "New Recipient..." opens the properties on the next number (over what a file left there
// holds) and counts the recipient only when they end with OK. "Properties..." (or a
// double-click on a line) edits the selected one. "Delete" asks first, then moves every later
// recipient file down one number; the default number stays as it was. Delete and Properties
// need a selection. Help opens topic 105. Main thread; the installation must outlive it.
class RecipientListDialog final : public ui::LDialog {
  public:
    static constexpr int kTemplateId = 12;
    static constexpr int kRecipientListId = 101;
    static constexpr int kNewId = 102;
    static constexpr int kPropertiesId = 103;
    static constexpr int kDeleteId = 104;

    static constexpr const char* kTitle = "Recipient Send Settings";
    static constexpr const char* kConfirmDeleteText =
        "Are you sure you want to delete this recipient?";
    static constexpr const char* kConfirmDeleteTitle = "Confirm Delete";
    static constexpr const char* kCannotDeleteText =
        "The recipient could not be deleted completely.";
    static constexpr const char* kCannotAddText =
        "The new recipient could not be added to your list.";

    explicit RecipientListDialog(const store::Installation& installation);

    static const ui::DialogTemplate& Template();
    void Run(QWidget* owner);

    void OnInitDialog() override;
    void OnHelp() override;
    void UpdateControls() override;
    void OnCommand(int id, int code) override;

  private:
    void Refill();
    void NewRecipient();
    void EditRecipient(int32_t index);
    void DeleteRecipient(int32_t index);

    const store::Installation& m_installation;
};

}  // namespace app
