#include "app/LogOnDialog.h"

#include <algorithm>

#include "app/HelpTopics.h"
#include "app/NewUserDialog.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"
#include "store/Users.h"
#include "ui/DialogHost.h"
#include "ui/DialogTemplate.h"
#include "ui/ModalDialogs.h"

namespace app {
namespace {

using ui::ControlKind;

// A damaged count must not make the list read billions of entries.
constexpr int32_t kMaxListedUsers = 100000;

int32_t UserCount(const std::string& settingsFile) {
    return std::clamp(store::ReadInt(settingsFile, store::settings_ini::kUserCount), 1,
                      kMaxListedUsers);
}

uint32_t UserAt(const std::string& settingsFile, int32_t index) {
    return static_cast<uint32_t>(
        store::ReadInt(settingsFile, store::settings_ini::kUsersSection,
                       store::EntryKey(store::settings_ini::kUserPrefix, index), 0));
}

}  // namespace

LogOnDialog::LogOnDialog(store::Installation& installation) : m_installation(installation) {}

const ui::DialogTemplate& LogOnDialog::Template() {
    static const ui::DialogTemplate dialogTemplate{
        .id = kTemplateId,
        .caption = "Log On",
        .rect = {0, 0, 202, 134},
        .style = ui::kDialogCentered,
        .fontPoints = 9,
        .controls =
            {
                {.kind = ControlKind::kGroupBox, .rect = {7, 5, 120, 122}, .text = "User List"},
                {.kind = ControlKind::kListBox, .id = kUserListId, .rect = {14, 18, 106, 102}},
                {.kind = ControlKind::kPushButton,
                 .id = ui::kIdOk,
                 .rect = {134, 9, 62, 14},
                 .text = "Log On As User",
                 .style = ui::kDefaultButton},
                {.kind = ControlKind::kPushButton,
                 .id = kNewUserId,
                 .rect = {134, 27, 62, 14},
                 .text = "New User..."},
                {.kind = ControlKind::kPushButton,
                 .id = kRemoveUserId,
                 .rect = {134, 45, 62, 14},
                 .text = "Remove User"},
                {.kind = ControlKind::kPushButton,
                 .id = ui::kIdCancel,
                 .rect = {134, 113, 62, 14},
                 .text = "Close"},
            },
    };
    return dialogTemplate;
}

bool LogOnDialog::Run(QWidget* owner) {
    m_ending = Ending::kNotRun;
    return ui::RunModal(*this, owner, Template()) != ui::kResultFailed;
}

void LogOnDialog::OnInitDialog() {
    m_ending = Ending::kClosed;
    FillList();
}

void LogOnDialog::FillList() {
    ClearList(kUserListId);
    const std::string& settings = m_installation.settingsFile;
    const int32_t count = UserCount(settings);
    // The first user stays listed while it has a name or dictations; an unnamed, empty first
    // user left behind by the installation is not offered once there are others.
    for (int32_t i = store::ShowFirstUser(m_installation) ? 0 : 1; i < count; ++i) {
        const uint32_t number = UserAt(settings, i);
        const std::string userFile =
            store::UserRecordFor(m_installation.dataFolder, number).userFile;
        const int row =
            AddListRow(kUserListId, {store::ReadText(userFile, store::user_dat::kName)}, i);
        if (number == m_installation.user.number) SelectListItem(kUserListId, row);
    }
}

int32_t LogOnDialog::SelectedEntry() const {
    const int row = Selection(kUserListId);
    return row < 0 ? -1 : static_cast<int32_t>(ListRowData(kUserListId, row));
}

bool LogOnDialog::OnOK() {
    const int32_t entry = SelectedEntry();
    if (entry < 0) return false;
    const uint32_t number = UserAt(m_installation.settingsFile, entry);
    store::SelectUser(m_installation, number);
    // A settings file or account value that cannot be written leaves the stored choice as it
    // was; this session still works as the chosen user.
    static_cast<void>(
        store::SetCurrentUser(m_installation.settingsFile, m_installation.registry, number));
    m_ending = Ending::kLoggedOn;
    return true;
}

void LogOnDialog::OnCommand(int id, int code) {
    if (code != ui::kButtonClicked) return;
    if (id == kNewUserId) RunNewUser();
    if (id == kRemoveUserId) RemoveSelectedUser();
}

void LogOnDialog::OnHelp() {
    OpenHelpTopic(kHelpLogOn, Window());
}

void LogOnDialog::RunNewUser() {
    NewUserDialog newUser(m_installation);
    if (ui::RunModal(newUser, Window(), NewUserDialog::Template()) != ui::kResultOk) return;
    // The new user is the current one now; leave as Close does.
    m_ending = Ending::kNewUser;
    EndDialog(ui::kResultCancel);
}

void LogOnDialog::RemoveSelectedUser() {
    const int32_t entry = SelectedEntry();
    if (entry <= 0 || entry > UserCount(m_installation.settingsFile) - 1) return;
    const int answer =
        ui::ShowMessageBox(Window(), "Are you sure you want to remove this user?",
                           "Confirm Remove User", ui::kMbYesNoCancel | ui::kMbIconExclamation);
    if (answer != ui::kResultYes) return;
    if (store::RemoveFromUserList(m_installation.settingsFile, entry)) FillList();
}

}  // namespace app
