#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/HelpTopics.h"
#include "app/LogOnDialog.h"
#include "app/NewUserDialog.h"
#include "app/UserSettingsDialog.h"
#include "store/Installation.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"
#include "store/Users.h"
#include "support/TestFolder.h"
#include "ui/DialogMessages.h"
#include "ui/ModalDialogs.h"
#include "ui/ScopedDialogHost.h"
#include "ui/ScriptedDialogHost.h"

namespace {

using testing_support::ReadFile;
using testing_support::TestFolder;
using testing_support::WriteFile;
using ModalRun = ui::ScriptedDialogHost::ModalRun;

void Click(ui::LDialog& dialog, int id) {
    auto* button = qobject_cast<QAbstractButton*>(dialog.Control(id));
    ASSERT_NE(button, nullptr) << "button " << id;
    button->click();
}

std::vector<std::string> ListLines(const ui::LDialog& dialog) {
    std::vector<std::string> lines;
    if (auto* list = qobject_cast<QListWidget*>(dialog.Control(app::LogOnDialog::kUserListId)))
        for (int row = 0; row < list->count(); ++row)
            lines.push_back(list->item(row)->text().toStdString());
    return lines;
}

std::string SelectedLine(const ui::LDialog& dialog) {
    const int row = dialog.Selection(app::LogOnDialog::kUserListId);
    return row < 0 ? "(none)" : ListLines(dialog).at(static_cast<size_t>(row));
}

// An installation in a temporary folder: user 0 "First User" exists, as the installer leaves
// it, and help requests are recorded instead of opening a browser.
class UserDialogsTest : public ::testing::Test {
  protected:
    UserDialogsTest()
        : m_installation{m_folder.Path("data/"),
                         m_folder.Path("data/settings.ini"),
                         platform::Registry({m_folder.Path("machine.ini"),
                                             m_folder.Path("machine-fallback.ini"),
                                             m_folder.Path("account.ini")}),
                         {}} {
        m_previousOpener = app::SetHelpOpener([this](int topic) { m_helpTopics.push_back(topic); });
        AddUser(0, "First User");
        store::SelectUser(m_installation, 0);
    }
    ~UserDialogsTest() override { app::SetHelpOpener(m_previousOpener); }

    // Folders and user.dat of a user (not its place in the list).
    void AddUser(uint32_t number, const std::string& name) {
        const store::CurrentUserRecord user =
            store::UserRecordFor(m_installation.dataFolder, number);
        ASSERT_TRUE(store::CreateUserFolders(user));
        ASSERT_TRUE(store::WriteText(user.userFile, store::user_dat::kName, name));
    }
    void WriteSettings(const std::string& text) { WriteFile(m_installation.settingsFile, text); }
    std::string UserFolder(uint32_t number) const {
        return std::filesystem::path(
                   store::UserRecordFor(m_installation.dataFolder, number).userFile)
            .parent_path()
            .string();
    }
    std::vector<uint32_t> UserList() const {
        return store::ReadUserList(m_installation.settingsFile);
    }
    uint32_t StoredCurrentUser() const {
        return store::GetCurrentUser(m_installation.settingsFile, m_installation.registry);
    }

    TestFolder m_folder;
    store::Installation m_installation;
    ui::ScriptedDialogHost m_host;
    ui::ScopedDialogHost m_scoped{m_host};
    std::vector<int> m_helpTopics;
    app::HelpOpener m_previousOpener;
};

// --- Log On: the list ---

struct ListCase {
    const char* name;
    const char* settings;        // settings.ini
    const char* firstName;       // nullptr: the first user has no name
    const char* firstDictation;  // a file in the first user's Current folder, "" for none
    uint32_t currentUser;
    std::vector<std::string> lines;
    std::string selected;
};

TEST_F(UserDialogsTest, LogOnListShowsTheFirstUserWhileItHasANameOrDictations) {
    AddUser(1234, "Dana Author");
    AddUser(77, "Eli Author");
    const char* const two = "[users]\ncount=2\nuser0=0\nuser1=1234\n";
    const ListCase cases[] = {
        {"fresh installation", "", "First User", "", 0, {"First User"}, "First User"},
        {"count 0 reads as one entry",
         "[users]\ncount=0\n",
         "First User",
         "",
         0,
         {"First User"},
         "First User"},
        {"two entries", two, "First User", "", 1234, {"First User", "Dana Author"}, "Dana Author"},
        {"nameless first user without dictations",
         two,
         nullptr,
         "",
         1234,
         {"Dana Author"},
         "Dana Author"},
        {"current user not shown", two, nullptr, "", 0, {"Dana Author"}, "(none)"},
        {"nameless first user with a dictation",
         two,
         nullptr,
         "00000001.dat",
         0,
         {"", "Dana Author"},
         ""},
        {"three entries",
         "[users]\ncount=3\nuser0=0\nuser1=1234\nuser2=77\n",
         "First User",
         "",
         77,
         {"First User", "Dana Author", "Eli Author"},
         "Eli Author"},
        {"user without files",
         "[users]\ncount=3\nuser0=0\nuser1=555\nuser2=77\n",
         "First User",
         "",
         555,
         {"First User", "", "Eli Author"},
         ""},
    };
    const store::CurrentUserRecord first = store::UserRecordFor(m_installation.dataFolder, 0);
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings(c.settings);
        WriteFile(first.userFile, c.firstName ? std::string("[user]\nname=") + c.firstName : "");
        std::filesystem::remove(first.currentFolder + "00000001.dat");
        if (*c.firstDictation) WriteFile(first.currentFolder + c.firstDictation, "[file]\n");
        store::SelectUser(m_installation, c.currentUser);
        app::LogOnDialog dialog(m_installation);
        std::vector<std::string> lines;
        std::string selected;
        m_host.AnswerModalRun([&](ModalRun&) {
            lines = ListLines(dialog);
            selected = SelectedLine(dialog);
        });
        EXPECT_TRUE(dialog.Run(nullptr));
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(dialog.HowEnded(), app::LogOnDialog::Ending::kClosed);
        EXPECT_EQ(m_installation.user.number, c.currentUser);
    }
}

// --- Log On As User ---

TEST_F(UserDialogsTest, LogOnAsUserMakesTheSelectedUserCurrentEverywhere) {
    AddUser(1234, "Dana Author");
    AddUser(77, "Eli Author");
    WriteSettings("[users]\ncount=3\nuser0=0\nuser1=1234\nuser2=77\n");
    app::LogOnDialog dialog(m_installation);
    m_host.AnswerModalRun([&](ModalRun&) {
        dialog.SelectListItem(app::LogOnDialog::kUserListId, 2);
        Click(dialog, ui::kIdOk);
    });
    EXPECT_TRUE(dialog.Run(nullptr));
    EXPECT_EQ(dialog.Result(), ui::kResultOk);
    EXPECT_EQ(dialog.HowEnded(), app::LogOnDialog::Ending::kLoggedOn);
    EXPECT_EQ(m_installation.user.number, 77u);
    EXPECT_EQ(m_installation.user.currentFolder, UserFolder(77) + "/Current/");
    EXPECT_EQ(store::ReadInt(m_installation.settingsFile, store::settings_ini::kCurrentUser), 77);
    EXPECT_EQ(store::GetCurrentUser(m_folder.Path("missing.ini"), m_installation.registry), 77u);
}

TEST_F(UserDialogsTest, LogOnAsUserWithoutSelectionKeepsTheDialogOpen) {
    AddUser(1234, "Dana Author");
    WriteSettings("[users]\ncount=2\nuser0=0\nuser1=1234\n");
    // A nameless first user without dictations is not listed: nothing is selected.
    WriteFile(store::UserRecordFor(m_installation.dataFolder, 0).userFile, "");
    app::LogOnDialog dialog(m_installation);
    bool stillOpen = false;
    m_host.AnswerModalRun([&](ModalRun&) {
        ASSERT_EQ(dialog.Selection(app::LogOnDialog::kUserListId), -1);
        Click(dialog, ui::kIdOk);
        stillOpen = dialog.Window() != nullptr;
    });
    EXPECT_TRUE(dialog.Run(nullptr));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(dialog.HowEnded(), app::LogOnDialog::Ending::kClosed);
    EXPECT_EQ(m_installation.user.number, 0u);
    EXPECT_EQ(StoredCurrentUser(), 0u);
}

TEST_F(UserDialogsTest, HelpOpensTheLogOnTopic) {
    app::LogOnDialog dialog(m_installation);
    m_host.AnswerModalRun([&](ModalRun&) { dialog.SendMessage(ui::kHelpMessage, 0, 0); });
    EXPECT_TRUE(dialog.Run(nullptr));
    EXPECT_EQ(m_helpTopics, std::vector<int>{app::kHelpLogOn});
    EXPECT_EQ(app::kHelpLogOn, 108);
}

// --- New User... ---

struct CreateCase {
    const char* name;
    const char* settings;
    const char* number;
    std::vector<uint32_t> list;
};

TEST_F(UserDialogsTest, NewUserIsCreatedListedOnceAndLogOnCloses) {
    const CreateCase cases[] = {
        {"fresh installation", "", "1234", {0, 1234}},
        {"number already listed", "[users]\ncount=2\nuser0=0\nuser1=1234\n", "1234", {0, 1234}},
        {"leading zeros", "", "00001234", {0, 1234}},
    };
    for (const CreateCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings(c.settings);
        store::SelectUser(m_installation, 0);
        app::LogOnDialog dialog(m_installation);
        m_host.AnswerModalRun([&](ModalRun&) { Click(dialog, app::LogOnDialog::kNewUserId); });
        m_host.AnswerModalRun([&](ModalRun& run) {
            run.dialog->SetControlText(app::NewUserDialog::kNameId, "Dana Author");
            run.dialog->SetControlText(app::NewUserDialog::kEmailId, "dana@example.org");
            run.dialog->SetControlText(app::NewUserDialog::kNumberId, c.number);
            Click(*run.dialog, ui::kIdOk);
        });
        EXPECT_TRUE(dialog.Run(nullptr));
        EXPECT_EQ(dialog.HowEnded(), app::LogOnDialog::Ending::kNewUser);
        EXPECT_EQ(dialog.Result(), ui::kResultCancel);
        EXPECT_EQ(UserList(), c.list);
        EXPECT_EQ(m_installation.user.number, 1234u);
        EXPECT_EQ(StoredCurrentUser(), 1234u);
        EXPECT_TRUE(std::filesystem::is_directory(UserFolder(1234) + "/Sent"));
        EXPECT_TRUE(m_host.MessageBoxes().empty());
        EXPECT_EQ(m_host.UnusedAnswers(), 0u);

        // The next Log On lists the new user, selected, beside the named first user.
        app::LogOnDialog again(m_installation);
        std::vector<std::string> lines;
        std::string selected;
        m_host.AnswerModalRun([&](ModalRun&) {
            lines = ListLines(again);
            selected = SelectedLine(again);
        });
        EXPECT_TRUE(again.Run(nullptr));
        EXPECT_EQ(lines, (std::vector<std::string>{"First User", "Dana Author"}));
        EXPECT_EQ(selected, "Dana Author");
    }
}

TEST_F(UserDialogsTest, CancelledNewUserLeavesLogOnOpen) {
    app::LogOnDialog dialog(m_installation);
    bool stillOpen = false;
    m_host.AnswerModalRun([&](ModalRun&) {
        Click(dialog, app::LogOnDialog::kNewUserId);
        stillOpen = dialog.Window() != nullptr;
    });
    m_host.AnswerModalRun([&](ModalRun& run) {
        run.dialog->SetControlText(app::NewUserDialog::kNameId, "Dana Author");
        run.dialog->SetControlText(app::NewUserDialog::kEmailId, "dana@example.org");
        run.dialog->SetControlText(app::NewUserDialog::kNumberId, "1234");
        Click(*run.dialog, ui::kIdCancel);
    });
    EXPECT_TRUE(dialog.Run(nullptr));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(dialog.HowEnded(), app::LogOnDialog::Ending::kClosed);
    EXPECT_EQ(UserList(), std::vector<uint32_t>{0});
    EXPECT_FALSE(std::filesystem::exists(UserFolder(1234)));
}

struct RefusalCase {
    const char* name;
    const char* userName;
    const char* email;
    const char* number;
    const char* message;
};

TEST_F(UserDialogsTest, RefusedNewUserExplainsAndStaysOpen) {
    const RefusalCase cases[] = {
        {"short name", "D", "dana@example.org", "5", app::NewUserDialog::kNameTooShortText},
        {"short address", "Dana", "d@", "5", app::NewUserDialog::kEmailTooShortText},
        {"no number", "Dana", "dana@example.org", "", app::NewUserDialog::kNoNumberText},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        ui::ScriptedDialogHost host;
        ui::ScopedDialogHost scoped(host);
        app::NewUserDialog dialog(m_installation);
        bool stillOpen = false;
        host.AnswerModalRun([&](ModalRun&) {
            dialog.SetControlText(app::NewUserDialog::kNameId, c.userName);
            dialog.SetControlText(app::NewUserDialog::kEmailId, c.email);
            dialog.SetControlText(app::NewUserDialog::kNumberId, c.number);
            Click(dialog, ui::kIdOk);
            stillOpen = dialog.Window() != nullptr;
        });
        EXPECT_EQ(ui::RunModal(dialog, nullptr, app::NewUserDialog::Template()), ui::kResultCancel);
        EXPECT_TRUE(stillOpen);
        ASSERT_EQ(host.MessageBoxes().size(), 1u);
        EXPECT_EQ(host.MessageBoxes()[0].text, c.message);
        EXPECT_EQ(host.MessageBoxes()[0].title, "New User");
        EXPECT_EQ(host.MessageBoxes()[0].style, ui::kMbOk | ui::kMbIconExclamation);
        EXPECT_FALSE(std::filesystem::exists(UserFolder(5)));
        EXPECT_EQ(UserList(), std::vector<uint32_t>{0});
        EXPECT_EQ(m_installation.user.number, 0u);
    }
}

TEST_F(UserDialogsTest, NewUserThatCannotBeSavedExplainsAndStaysOpen) {
    // A folder where the new user's details file belongs: no replace can succeed.
    std::filesystem::create_directories(UserFolder(5) + "/user.dat");
    app::NewUserDialog dialog(m_installation);
    bool stillOpen = false;
    m_host.AnswerModalRun([&](ModalRun&) {
        dialog.SetControlText(app::NewUserDialog::kNameId, "Dana Author");
        dialog.SetControlText(app::NewUserDialog::kEmailId, "dana@example.org");
        dialog.SetControlText(app::NewUserDialog::kNumberId, "5");
        Click(dialog, ui::kIdOk);
        stillOpen = dialog.Window() != nullptr;
    });
    EXPECT_EQ(ui::RunModal(dialog, nullptr, app::NewUserDialog::Template()), ui::kResultCancel);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(m_host.MessageBoxes().size(), 1u);
    // Followed by the cause: here the file system refuses a folder in the file's place.
    EXPECT_EQ(
        m_host.MessageBoxes()[0].text.rfind(
            std::string(app::NewUserDialog::kCannotWriteText) + "\n\nThe file could not be", 0),
        0u)
        << m_host.MessageBoxes()[0].text;
    EXPECT_EQ(UserList(), std::vector<uint32_t>{0});
    EXPECT_EQ(m_installation.user.number, 0u);
    EXPECT_EQ(StoredCurrentUser(), 0u);
}

// --- Remove User ---

struct RemoveCase {
    const char* name;
    const char* settings;
    uint32_t currentUser;
    int selectRow;  // −1: leave the selection as the list was filled
    int answer;
    bool asked;
    std::vector<uint32_t> listAfter;
    std::vector<std::string> linesAfter;
};

TEST_F(UserDialogsTest, RemoveUserTakesOnlyConfirmedEntriesBeyondTheFirst) {
    AddUser(1234, "Dana Author");
    AddUser(77, "Eli Author");
    const char* const two = "[users]\ncount=2\nuser0=0\nuser1=1234\n";
    const char* const three = "[users]\ncount=3\nuser0=0\nuser1=1234\nuser2=77\n";
    const RemoveCase cases[] = {
        {"only other line of two", two, 1234, -1, ui::kResultYes, true, {0}, {"First User"}},
        {"middle of three",
         three,
         0,
         1,
         ui::kResultYes,
         true,
         {0, 77},
         {"First User", "Eli Author"}},
        {"answered No",
         two,
         1234,
         -1,
         ui::kResultNo,
         true,
         {0, 1234},
         {"First User", "Dana Author"}},
        {"answered Cancel",
         two,
         1234,
         -1,
         ui::kResultCancel,
         true,
         {0, 1234},
         {"First User", "Dana Author"}},
        {"no selection",
         two,
         555,
         -1,
         ui::kResultYes,
         false,
         {0, 1234},
         {"First User", "Dana Author"}},
        {"entry 0", "", 0, -1, ui::kResultYes, false, {0}, {"First User"}},
        {"entry 0 beside others",
         two,
         1234,
         0,
         ui::kResultYes,
         false,
         {0, 1234},
         {"First User", "Dana Author"}},
    };
    for (const RemoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings(c.settings);
        store::SelectUser(m_installation, c.currentUser);
        ui::ScriptedDialogHost host;
        ui::ScopedDialogHost scoped(host);
        host.AnswerMessageBox(c.answer);
        app::LogOnDialog dialog(m_installation);
        std::vector<std::string> lines;
        host.AnswerModalRun([&](ModalRun&) {
            if (c.selectRow >= 0) dialog.SelectListItem(app::LogOnDialog::kUserListId, c.selectRow);
            Click(dialog, app::LogOnDialog::kRemoveUserId);
            lines = ListLines(dialog);
        });
        EXPECT_TRUE(dialog.Run(nullptr));
        ASSERT_EQ(host.MessageBoxes().size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(host.MessageBoxes()[0].text, "Are you sure you want to remove this user?");
            EXPECT_EQ(host.MessageBoxes()[0].title, "Confirm Remove User");
            EXPECT_EQ(host.MessageBoxes()[0].style, ui::kMbYesNoCancel | ui::kMbIconExclamation);
        }
        EXPECT_EQ(UserList(), c.listAfter);
        EXPECT_EQ(lines, c.linesAfter);
        // Removing never switches the user and never deletes a folder.
        EXPECT_EQ(m_installation.user.number, c.currentUser);
        EXPECT_TRUE(std::filesystem::exists(UserFolder(1234) + "/user.dat"));
    }
}

// --- User Settings ---

constexpr const char* kDetails =
    "[user]\nname=Dana Author\nemail=dana@example.org\ncompany=Brook & Co\nphone=555 0100\n"
    "cell=555 0101\nfax=555 0102\naddress1=1 High Street\naddress2=Lowtown\naddress3=North\n"
    "address4=NN1 1AA\n";

TEST_F(UserDialogsTest, UserSettingsShowsTheDetailsWithNameAndEmailReadOnly) {
    WriteFile(m_installation.user.userFile, kDetails);
    app::UserSettingsDialog dialog(m_installation);
    m_host.AnswerModalRun([&](ModalRun&) {
        const std::pair<int, const char*> expected[] = {
            {101, "Dana Author"}, {102, "Brook & Co"}, {103, "dana@example.org"}, {104, "555 0100"},
            {105, "555 0101"},    {106, "555 0102"},   {107, "1 High Street"},    {108, "Lowtown"},
            {109, "North"},       {110, "NN1 1AA"}};
        for (const auto& [id, text] : expected) {
            SCOPED_TRACE(id);
            EXPECT_EQ(dialog.GetControlText(id), text);
            auto* edit = qobject_cast<QLineEdit*>(dialog.Control(id));
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->isReadOnly(), id == 101 || id == 103);
        }
    });
    EXPECT_EQ(ui::RunModal(dialog, nullptr, app::UserSettingsDialog::Template()),
              ui::kResultCancel);
}

TEST_F(UserDialogsTest, UserSettingsOkWritesTheEditableDetailsOnly) {
    WriteFile(m_installation.user.userFile, kDetails);
    app::UserSettingsDialog dialog(m_installation);
    m_host.AnswerModalRun([&](ModalRun&) {
        // Changed behind the user's back: must still not reach the file.
        dialog.SetControlText(app::UserSettingsDialog::kNameId, "Someone Else");
        dialog.SetControlText(app::UserSettingsDialog::kEmailId, "else@example.org");
        dialog.SetControlText(app::UserSettingsDialog::kCompanyId, "Brook Partners");
        dialog.SetControlText(app::UserSettingsDialog::kPhoneId, "");
        dialog.SetControlText(app::UserSettingsDialog::kAddress1Id + 3, "NN2 2BB");
        Click(dialog, ui::kIdOk);
    });
    EXPECT_EQ(ui::RunModal(dialog, nullptr, app::UserSettingsDialog::Template()), ui::kResultOk);
    const std::string& file = m_installation.user.userFile;
    EXPECT_EQ(store::ReadText(file, store::user_dat::kName), "Dana Author");
    EXPECT_EQ(store::ReadText(file, store::user_dat::kEmail), "dana@example.org");
    EXPECT_EQ(store::ReadText(file, store::user_dat::kCompany), "Brook Partners");
    EXPECT_EQ(store::ReadText(file, "user", "phone", "missing"), "");
    EXPECT_EQ(store::ReadText(file, store::user_dat::kCell), "555 0101");
    EXPECT_EQ(store::ReadText(file, store::user_dat::kAddress3), "North");
    EXPECT_EQ(store::ReadText(file, store::user_dat::kAddress4), "NN2 2BB");
    EXPECT_TRUE(m_host.MessageBoxes().empty());
}

TEST_F(UserDialogsTest, UserSettingsOkOnAUserWithoutDetailsStoresEmptyValues) {
    const std::string& file = m_installation.user.userFile;
    std::filesystem::remove(file);
    app::UserSettingsDialog dialog(m_installation);
    m_host.AnswerModalRun([&](ModalRun&) { Click(dialog, ui::kIdOk); });
    EXPECT_EQ(ui::RunModal(dialog, nullptr, app::UserSettingsDialog::Template()), ui::kResultOk);
    for (const char* key : {"company", "phone", "cell", "fax", "address1", "address4"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(store::ReadText(file, "user", key, "missing"), "");
    }
    EXPECT_EQ(store::ReadText(file, "user", "name", "missing"), "missing");
    EXPECT_EQ(store::ReadText(file, "user", "email", "missing"), "missing");
}

// A user without a name (an installation made before the first user was named after the
// account) can be given one here, once; names follow the New User rule of 2 characters.
TEST_F(UserDialogsTest, UserSettingsNameAUserThatHasNone) {
    struct Case {
        const char* name;
        const char* typed;
        const char* stored;  // nullptr: still no name
        bool refused;
    };
    const Case cases[] = {
        {"a name", "  Dana Author ", "Dana Author", false},
        {"left empty", "", nullptr, false},
        {"too short", "D", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::ScriptedDialogHost host;
        ui::ScopedDialogHost scoped(host);
        WriteFile(m_installation.user.userFile, "[user]\nemail=dana@example.org\n");
        app::UserSettingsDialog dialog(m_installation);
        bool nameEditable = false;
        bool stillOpen = false;
        host.AnswerModalRun([&](ModalRun&) {
            auto* edit = qobject_cast<QLineEdit*>(dialog.Control(app::UserSettingsDialog::kNameId));
            nameEditable = edit && !edit->isReadOnly();
            auto* email =
                qobject_cast<QLineEdit*>(dialog.Control(app::UserSettingsDialog::kEmailId));
            EXPECT_TRUE(email && email->isReadOnly());
            dialog.SetControlText(app::UserSettingsDialog::kNameId, c.typed);
            Click(dialog, ui::kIdOk);
            stillOpen = dialog.Window() != nullptr;
        });
        EXPECT_EQ(ui::RunModal(dialog, nullptr, app::UserSettingsDialog::Template()),
                  c.refused ? ui::kResultCancel : ui::kResultOk);
        EXPECT_TRUE(nameEditable);
        EXPECT_EQ(stillOpen, c.refused);
        EXPECT_EQ(store::ReadText(m_installation.user.userFile, "user", "name", "(none)"),
                  c.stored ? c.stored : "(none)");
        ASSERT_EQ(host.MessageBoxes().size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_EQ(host.MessageBoxes()[0].text, app::NewUserDialog::kNameTooShortText);
        }
    }
}

TEST_F(UserDialogsTest, UserSettingsCancelWritesNothing) {
    WriteFile(m_installation.user.userFile, kDetails);
    app::UserSettingsDialog dialog(m_installation);
    m_host.AnswerModalRun([&](ModalRun&) {
        dialog.SetControlText(app::UserSettingsDialog::kCompanyId, "Brook Partners");
        dialog.SetControlText(app::UserSettingsDialog::kFaxId, "");
        Click(dialog, ui::kIdCancel);
    });
    EXPECT_EQ(ui::RunModal(dialog, nullptr, app::UserSettingsDialog::Template()),
              ui::kResultCancel);
    EXPECT_EQ(ReadFile(m_installation.user.userFile), kDetails);
}

TEST_F(UserDialogsTest, UserSettingsThatCannotBeSavedStayOpen) {
    // A folder where the details file should be: no replace can succeed, whoever runs this.
    std::filesystem::remove(m_installation.user.userFile);
    std::filesystem::create_directory(m_installation.user.userFile);
    app::UserSettingsDialog dialog(m_installation);
    bool stillOpen = false;
    m_host.AnswerModalRun([&](ModalRun&) {
        dialog.SetControlText(app::UserSettingsDialog::kCompanyId, "Brook Partners");
        Click(dialog, ui::kIdOk);
        stillOpen = dialog.Window() != nullptr;
    });
    EXPECT_EQ(ui::RunModal(dialog, nullptr, app::UserSettingsDialog::Template()),
              ui::kResultCancel);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(m_host.MessageBoxes().size(), 1u);
    EXPECT_EQ(m_host.MessageBoxes()[0].text.rfind(
                  std::string(app::UserSettingsDialog::kCannotWriteText) + "\n\nThe file could", 0),
              0u)
        << m_host.MessageBoxes()[0].text;
}

}  // namespace
