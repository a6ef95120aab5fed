#pragma once

#include <cstdint>

#include "store/Installation.h"
#include "ui/LDialog.h"

class QWidget;

namespace ui {
struct DialogTemplate;
}

namespace app {

// The Log On dialog (template 19): lists the installation's users and switches to one,
// creates a new user (NewUserDialog) or takes a user off the list. Switching or creating
// changes `installation`'s current user and the stored current user; removing never does,
// and no user folder is ever deleted. The installation must outlive the dialog. Main thread.
//
// The list shows entries 1 … count − 1, and entry 0 (the installation's first user, which cannot
// be removed) as long as store::ShowFirstUser offers it; each line carries its entry index, and
// the current user's line is selected.
class LogOnDialog final : public ui::LDialog {
  public:
    static constexpr int kTemplateId = 19;
    static constexpr int kUserListId = 101;
    static constexpr int kNewUserId = 103;
    static constexpr int kRemoveUserId = 104;

    // How the dialog ended.
    enum class Ending { kNotRun, kLoggedOn, kNewUser, kClosed };

    explicit LogOnDialog(store::Installation& installation);

    static const ui::DialogTemplate& Template();

    // Runs the dialog modally over `owner`. True when it ran, whichever way it ended: the
    // caller then shows the (possibly new) current user and refills its dictation list from
    // that user's folders. False only when the window could not be opened.
    [[nodiscard]] bool Run(QWidget* owner);
    Ending HowEnded() const { return m_ending; }

    void OnInitDialog() override;
    bool OnOK() override;  // Log On As User
    void OnCommand(int id, int code) override;
    void OnHelp() override;

  private:
    void FillList();
    void RemoveSelectedUser();
    void RunNewUser();
    // The entry index of the selected line, −1 with no selection.
    int32_t SelectedEntry() const;

    store::Installation& m_installation;
    Ending m_ending = Ending::kNotRun;
};

}  // namespace app
