#include <sys/stat.h>
#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/EmailSettingsDialog.h"
#include "app/HelpTopics.h"
#include "app/MailTestRunner.h"
#include "app/RecipientListDialog.h"
#include "app/RecipientPropertiesDialog.h"
#include "audio/codec/CodecRegistry.h"
#include "audio/codec/FormatTags.h"
#include "send/EmailSettings.h"
#include "send/LoopbackSockets.h"
#include "send/MailPeer.h"
#include "send/RecipientRecord.h"
#include "store/Installation.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"
#include "store/Users.h"
#include "support/TestFolder.h"
#include "ui/ChooseWaveFormat.h"
#include "ui/DialogMessages.h"
#include "ui/ScopedDialogHost.h"
#include "ui/ScriptedDialogHost.h"

namespace {

using app::RecipientListDialog;
using Properties = app::RecipientPropertiesDialog;
using app::EmailSettingsDialog;
using ModalRun = ui::ScriptedDialogHost::ModalRun;
using testing_support::TestFolder;
namespace keys = store::user_dat;

void Click(ui::LDialog& dialog, int id) {
    auto* button = qobject_cast<QAbstractButton*>(dialog.Control(id));
    ASSERT_NE(button, nullptr) << "button " << id;
    ASSERT_TRUE(button->isEnabled()) << "button " << id << " is greyed";
    button->click();
}

std::vector<std::string> Lines(ui::LDialog& dialog) {
    std::vector<std::string> lines;
    if (auto* list =
            qobject_cast<QListWidget*>(dialog.Control(RecipientListDialog::kRecipientListId)))
        for (int row = 0; row < list->count(); ++row)
            lines.push_back(list->item(row)->text().toStdString());
    return lines;
}

std::vector<uint8_t> FormatOf(uint16_t tag, uint32_t rate) {
    for (const audio::WaveFormat& format : audio::codec::ProducibleFormats(1))
        if (format.formatTag == tag && format.samplesPerSec == rate)
            return audio::WaveFormatBytes(format);
    return {};
}

// An installation in a temporary folder with user 0 selected and its folders made; help
// requests are recorded instead of opening a browser.
class RecipientDialogsTest : public ::testing::Test {
  protected:
    RecipientDialogsTest()
        : m_installation{m_folder.Path("data/"),
                         m_folder.Path("data/settings.ini"),
                         platform::Registry({m_folder.Path("machine.ini"),
                                             m_folder.Path("machine-fallback.ini"),
                                             m_folder.Path("account.ini")}),
                         {}} {
        m_previousOpener = app::SetHelpOpener([this](int topic) { m_helpTopics.push_back(topic); });
        store::SelectUser(m_installation, 0);
        EXPECT_TRUE(store::CreateUserFolders(m_installation.user));
    }
    ~RecipientDialogsTest() override { app::SetHelpOpener(m_previousOpener); }

    std::string File(int index) const {
        return send::RecipientFilePath(m_installation.dataFolder, 0, index);
    }
    void AddRecipient(int index, const std::string& name, const std::string& email) {
        send::RecipientRecord record;
        record.name = name;
        record.email = email;
        ASSERT_TRUE(send::SaveRecipient(record, File(index)));
    }
    send::RecipientRecord Stored(int index) const {
        send::RecipientRecord record;
        EXPECT_TRUE(send::LoadRecipient(record, File(index)));
        return record;
    }
    int32_t UserInt(const store::IntKey& key) const {
        return store::ReadInt(m_installation.user.userFile, key);
    }
    void SetUserInt(const store::IntKey& key, int32_t value) {
        ASSERT_TRUE(store::WriteInt(m_installation.user.userFile, key, value));
    }
    // Runs the properties of recipient `index` with `driver`; whether it ended with OK.
    bool RunProperties(int index, send::RecipientRecord& record,
                       const std::function<void(ui::LDialog&)>& driver) {
        Properties dialog(m_installation, record, index);
        m_host.AnswerModalRun([&](ModalRun&) { driver(dialog); });
        return dialog.Run(nullptr);
    }

    TestFolder m_folder;
    store::Installation m_installation;
    ui::ScriptedDialogHost m_host;
    ui::ScopedDialogHost m_scoped{m_host};
    std::vector<int> m_helpTopics;
    app::HelpOpener m_previousOpener;
};

// --- Recipient Send Settings ---

TEST_F(RecipientDialogsTest, ListShowsEveryRecipientWithTheDefaultMarkedAndSelected) {
    RecipientListDialog empty(m_installation);
    bool greyed = false;
    m_host.AnswerModalRun([&](ModalRun&) {
        greyed = !empty.Control(RecipientListDialog::kDeleteId)->isEnabled() &&
                 !empty.Control(RecipientListDialog::kPropertiesId)->isEnabled();
        EXPECT_TRUE(Lines(empty).empty());
        empty.SendMessage(ui::kHelpMessage, 0, 0);
    });
    empty.Run(nullptr);
    EXPECT_TRUE(greyed) << "Delete and Properties need a selection";
    EXPECT_EQ(m_helpTopics, std::vector<int>{app::kHelpRecipientList});

    AddRecipient(0, "Office", "office@example.org");
    AddRecipient(1, "Home", "home@example.org");
    SetUserInt(keys::kSendCount, 2);
    SetUserInt(keys::kSendDefault, 1);
    RecipientListDialog dialog(m_installation);
    m_host.AnswerModalRun([&](ModalRun&) {
        EXPECT_EQ(Lines(dialog), (std::vector<std::string>{"Office (office@example.org)",
                                                           "Home DEFAULT (home@example.org)"}));
        EXPECT_EQ(dialog.Selection(RecipientListDialog::kRecipientListId), 1);
        EXPECT_TRUE(dialog.Control(RecipientListDialog::kDeleteId)->isEnabled());
        Click(dialog, ui::kIdOk);
    });
    dialog.Run(nullptr);
    EXPECT_EQ(dialog.Result(), ui::kResultOk);
}

// A second recipient: GSM 6.10 at 8 kHz, made the default, shown as such; the recording rate
// follows the default recipient. A cancelled new recipient is not counted.
TEST_F(RecipientDialogsTest, NewRecipientIsCountedOnlyWithOk) {
    AddRecipient(0, "Office", "office@example.org");
    SetUserInt(keys::kSendCount, 1);
    SetUserInt(keys::kSampleRate, 22050);
    RecipientListDialog dialog(m_installation);
    std::vector<std::string> after;
    m_host.AnswerModalRun([&](ModalRun&) {
        Click(dialog, RecipientListDialog::kNewId);  // cancelled below
        EXPECT_EQ(UserInt(keys::kSendCount), 1);
        Click(dialog, RecipientListDialog::kNewId);
        after = Lines(dialog);
    });
    m_host.AnswerModalRun([&](ModalRun& run) {
        run.dialog->SetControlText(Properties::kNameId, "Typing Pool");
        Click(*run.dialog, ui::kIdCancel);
    });
    m_host.AnswerModalRun([&](ModalRun& run) {
        ui::LDialog& properties = *run.dialog;
        EXPECT_EQ(properties.GetControlText(Properties::kNameId), "Untitled");
        EXPECT_EQ(properties.GetControlText(Properties::kAudioFormatNameId),
                  "PCM, 8.000 kHz, 8 Bit, Mono, 7 KB/s");
        properties.SetControlText(Properties::kNameId, "Typing Pool");
        properties.SetControlText(Properties::kEmailId, "pool@example.org");
        Click(properties, Properties::kAudioFormatId);
        EXPECT_EQ(properties.GetControlText(Properties::kAudioFormatNameId),
                  "GSM 6.10, 8.000 kHz, Mono, 1 KB/s");
        Click(properties, Properties::kSetDefaultId);
        EXPECT_FALSE(properties.Control(Properties::kSetDefaultId)->isEnabled());
        EXPECT_EQ(UserInt(keys::kSendDefault), 1) << "at once";
        Click(properties, ui::kIdOk);
    });
    m_host.AnswerModalRun([&](ModalRun& run) {  // the format chooser
        EXPECT_EQ(m_host.ModalRuns().back().caption, "Select Wave File Format");
        auto* tags =
            qobject_cast<QComboBox*>(run.dialog->Control(ui::WaveFormatChooser::kFormatTagId));
        const int gsm = tags->findText("GSM 6.10");
        tags->setCurrentIndex(gsm);
        emit tags->activated(gsm);
        Click(*run.dialog, ui::kIdOk);
    });
    dialog.Run(nullptr);
    EXPECT_EQ(m_host.UnusedAnswers(), 0u);
    EXPECT_EQ(after, (std::vector<std::string>{"Office (office@example.org)",
                                               "Typing Pool DEFAULT (pool@example.org)"}));
    EXPECT_EQ(UserInt(keys::kSendCount), 2);
    EXPECT_EQ(UserInt(keys::kSendDefault), 1);
    EXPECT_EQ(UserInt(keys::kSampleRate), 8000);
    const send::RecipientRecord stored = Stored(1);
    EXPECT_EQ(stored.name, "Typing Pool");
    const std::vector<uint8_t> gsm = FormatOf(audio::codec::kTagGsm610, 8000);
    EXPECT_TRUE(std::equal(gsm.begin(), gsm.end(), stored.audioFormat.begin()));
    EXPECT_EQ(stored.audioFormat[gsm.size()], 0);
}

TEST_F(RecipientDialogsTest, DeleteMovesTheLaterRecipientsDownAndKeepsTheDefaultNumber) {
    AddRecipient(0, "Zero", "0@example.org");
    AddRecipient(1, "One", "1@example.org");
    AddRecipient(2, "Two", "2@example.org");
    SetUserInt(keys::kSendCount, 3);
    SetUserInt(keys::kSendDefault, 2);
    RecipientListDialog dialog(m_installation);
    std::vector<std::string> kept, after;
    m_host.AnswerMessageBox(ui::kResultCancel);
    m_host.AnswerMessageBox(ui::kResultOk);
    m_host.AnswerModalRun([&](ModalRun&) {
        dialog.SelectListItem(RecipientListDialog::kRecipientListId, 1);
        Click(dialog, RecipientListDialog::kDeleteId);
        kept = Lines(dialog);
        dialog.SelectListItem(RecipientListDialog::kRecipientListId, 1);
        Click(dialog, RecipientListDialog::kDeleteId);
        after = Lines(dialog);
    });
    dialog.Run(nullptr);
    ASSERT_EQ(m_host.MessageBoxes().size(), 2u);
    EXPECT_EQ(m_host.MessageBoxes()[0].text, "Are you sure you want to delete this recipient?");
    EXPECT_EQ(m_host.MessageBoxes()[0].title, "Confirm Delete");
    EXPECT_EQ(m_host.MessageBoxes()[0].style, ui::kMbOkCancel | ui::kMbIconExclamation);
    EXPECT_EQ(kept.size(), 3u) << "Cancel deletes nothing";
    // The default (2) now points past the end: recipient 0 stands in for it.
    EXPECT_EQ(after,
              (std::vector<std::string>{"Zero DEFAULT (0@example.org)", "Two (2@example.org)"}));
    EXPECT_EQ(UserInt(keys::kSendCount), 2);
    EXPECT_EQ(UserInt(keys::kSendDefault), 2);
    EXPECT_EQ(Stored(1).name, "Two");
    EXPECT_FALSE(std::filesystem::exists(File(2)));
}

// --- Send To Typist Recipient Properties ---

TEST_F(RecipientDialogsTest, FieldsFollowTheMethodTheFormatAndTheEncryptionBox) {
    struct State {
        int method;
        bool wave;
        bool encrypt;
        std::vector<int> enabled, greyed;
    };
    const int email = Properties::kEmailMethodId, folder = Properties::kFolderMethodId,
              ftp = Properties::kFtpMethodId;
    const State states[] = {
        {email,
         false,
         false,
         {Properties::kEmailId, Properties::kEmailSettingsId, Properties::kEncryptId,
          Properties::kAudioFormatId},
         {Properties::kFolderId, Properties::kBrowseId, Properties::kServerId, Properties::kKeyId}},
        {folder,
         false,
         true,
         {Properties::kFolderId, Properties::kBrowseId, Properties::kKeyId},
         {Properties::kEmailId, Properties::kEmailSettingsId, Properties::kUserId}},
        {ftp,
         true,
         true,
         {Properties::kServerId, Properties::kUserId, Properties::kPasswordId,
          Properties::kDirectoryId, Properties::kAudioFormatId},
         {Properties::kFolderId, Properties::kEncryptId, Properties::kKeyId}},
    };
    send::RecipientRecord record;
    RunProperties(0, record, [&](ui::LDialog& dialog) {
        for (const State& state : states) {
            SCOPED_TRACE(state.method);
            Click(dialog, state.method);
            Click(dialog, state.wave ? Properties::kWaveId : Properties::kDctId);
            if (dialog.IsChecked(Properties::kEncryptId) != state.encrypt)
                Click(dialog, Properties::kEncryptId);
            for (int id : state.enabled) EXPECT_TRUE(dialog.Control(id)->isEnabled()) << id;
            for (int id : state.greyed) EXPECT_FALSE(dialog.Control(id)->isEnabled()) << id;
        }
    });
}

TEST_F(RecipientDialogsTest, OkSavesTheFieldsCutToTheirSizes) {
    send::RecipientRecord record;
    m_host.AnswerFolderChoice("/srv/typist/in");
    const bool ok = RunProperties(3, record, [&](ui::LDialog& dialog) {
        dialog.SetControlText(Properties::kNameId, std::string(40, 'n'));
        Click(dialog, Properties::kFolderMethodId);
        Click(dialog, Properties::kBrowseId);
        Click(dialog, Properties::kEncryptId);
        dialog.SetControlText(Properties::kKeyId, "secret key");
        Click(dialog, ui::kIdOk);
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(m_host.FolderChoosers(), std::vector<std::string>{"Locate network folder..."});
    const send::RecipientRecord stored = Stored(3);
    EXPECT_EQ(stored.name, std::string(31, 'n'));
    EXPECT_EQ(stored.method, static_cast<uint32_t>(send::SendMethod::kFolder));
    EXPECT_EQ(stored.folder, "/srv/typist/in");
    EXPECT_EQ(stored.flags, send::kRecipientEncrypt);
    EXPECT_EQ(stored.key, "secret key");
    EXPECT_EQ(record.folder, "/srv/typist/in") << "the caller's record follows";
    EXPECT_EQ(UserInt(keys::kSampleRate), 8000) << "not the default: the rate stays";
    EXPECT_FALSE(store::ReadText(m_installation.user.userFile, "settings", "samplerate").size());
}

TEST_F(RecipientDialogsTest, WavNeedsAYesAndTheDialogClosesEitherWay) {
    struct Case {
        const char* name;
        uint32_t flagsBefore;
        int answer;  // 0: no question expected
        uint32_t flagsAfter;
    };
    const Case cases[] = {
        {"answered No", 0, ui::kResultNo, 0},
        {"answered Cancel", send::kRecipientEncrypt, ui::kResultCancel, send::kRecipientEncrypt},
        {"answered Yes", 0, ui::kResultYes, send::kRecipientSendAsWave},
        {"already WAV", send::kRecipientSendAsWave, 0, send::kRecipientSendAsWave},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        send::RecipientRecord record;
        record.flags = c.flagsBefore;
        if (c.answer) m_host.AnswerMessageBox(c.answer);
        const size_t boxes = m_host.MessageBoxes().size();
        EXPECT_TRUE(RunProperties(0, record, [&](ui::LDialog& dialog) {
            Click(dialog, Properties::kWaveId);
            Click(dialog, ui::kIdOk);
        }));
        EXPECT_EQ(Stored(0).flags, c.flagsAfter);
        ASSERT_EQ(m_host.MessageBoxes().size(), boxes + (c.answer ? 1 : 0));
        if (!c.answer) continue;
        const auto& box = m_host.MessageBoxes().back();
        EXPECT_EQ(box.text,
                  "Are you sure you want to user the WAV file format?\r\nWAV files do not "
                  "contain the sender information, notes and cannot be encrypted or "
                  "automatically downloaded by Penvale.");
        EXPECT_EQ(box.title, "Confirm File Format");
        EXPECT_EQ(box.style, ui::kMbYesNoCancel | ui::kMbIconStop);
    }
}

TEST_F(RecipientDialogsTest, TheDefaultRecipientsRateBecomesTheRecordingRate) {
    SetUserInt(keys::kSendDefault, 1);
    SetUserInt(keys::kSampleRate, 8000);
    const std::vector<uint8_t> gsm11 = FormatOf(audio::codec::kTagGsm610, 11025);
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        send::RecipientRecord record;
        std::copy(gsm11.begin(), gsm11.end(), record.audioFormat.begin());
        bool setDefaultGreyed = false;
        RunProperties(index, record, [&](ui::LDialog& dialog) {
            setDefaultGreyed = !dialog.Control(Properties::kSetDefaultId)->isEnabled();
            Click(dialog, ui::kIdOk);
        });
        EXPECT_EQ(setDefaultGreyed, index == 1);
        EXPECT_EQ(UserInt(keys::kSampleRate), index == 1 ? 11025 : 8000);
    }
}

TEST_F(RecipientDialogsTest, ARecipientThatCannotBeSavedIsReportedAndTheDialogStays) {
    std::filesystem::remove_all(std::filesystem::path(m_installation.user.userFile).parent_path());
    send::RecipientRecord record;
    bool stillOpen = false;
    RunProperties(0, record, [&](ui::LDialog& dialog) {
        Click(dialog, ui::kIdOk);
        stillOpen = dialog.Window() != nullptr;
        dialog.SendMessage(ui::kHelpMessage, 0, 0);
    });
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(m_host.MessageBoxes().size(), 1u);
    EXPECT_EQ(m_host.MessageBoxes()[0].text, "The recipient could not be saved.");
    EXPECT_EQ(m_helpTopics, std::vector<int>{app::kHelpRecipientProperties});
}

// --- Advanced Email Settings ---

TEST_F(RecipientDialogsTest, EmailSettingsRefuseAnEmptyHostAfterWritingTheKeys) {
    const std::string& settings = m_installation.settingsFile;
    EmailSettingsDialog dialog(m_installation);
    bool hostGreyed = false, stillOpen = false;
    m_host.AnswerModalRun([&](ModalRun&) {
        EXPECT_TRUE(dialog.IsChecked(EmailSettingsDialog::kMailAgentId)) << "absent is true";
        hostGreyed = !dialog.Control(EmailSettingsDialog::kMailHostId)->isEnabled();
        Click(dialog, EmailSettingsDialog::kSmtpId);
        EXPECT_TRUE(dialog.Control(EmailSettingsDialog::kMailHostId)->isEnabled());
        Click(dialog, ui::kIdOk);
        stillOpen = dialog.Window() != nullptr;
        EXPECT_EQ(store::ReadText(settings, "email", "usemapi"), "false");
        dialog.SetControlText(EmailSettingsDialog::kMailHostId, "smtp.example.org");
        Click(dialog, ui::kIdOk);
    });
    EXPECT_TRUE(dialog.Run(nullptr));
    EXPECT_TRUE(hostGreyed);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(m_host.MessageBoxes().size(), 1u);
    EXPECT_EQ(m_host.MessageBoxes()[0].text,
              "You must enter a mail host name to use the simple SMTP option "
              "(eg. mail.example.com).");
    EXPECT_EQ(m_host.MessageBoxes()[0].title, "Error");
    EXPECT_EQ(store::ReadText(settings, "email", "mailhost"), "smtp.example.org");

    // Back to the mail agent: both keys written, no question.
    EmailSettingsDialog again(m_installation);
    m_host.AnswerModalRun([&](ModalRun&) {
        EXPECT_EQ(again.GetControlText(EmailSettingsDialog::kMailHostId), "smtp.example.org");
        Click(again, EmailSettingsDialog::kMailAgentId);
        Click(again, ui::kIdOk);
    });
    EXPECT_TRUE(again.Run(nullptr));
    EXPECT_EQ(store::ReadText(settings, "email", "usemapi"), "true");
    EXPECT_EQ(m_host.MessageBoxes().size(), 1u);
}

TEST_F(RecipientDialogsTest,
       EmailSettingsKeepTheSecureConnectionAndTheLoginWithThePasswordPrivate) {
    const std::string& settings = m_installation.settingsFile;
    const int smtpOnly[] = {EmailSettingsDialog::kMailHostId, EmailSettingsDialog::kUseTlsId,
                            EmailSettingsDialog::kUserId, EmailSettingsDialog::kPasswordId,
                            EmailSettingsDialog::kSendTestId};
    EmailSettingsDialog dialog(m_installation);
    m_host.AnswerModalRun([&](ModalRun&) {
        for (int id : smtpOnly) EXPECT_FALSE(dialog.Control(id)->isEnabled()) << id;
        Click(dialog, EmailSettingsDialog::kSmtpId);
        for (int id : smtpOnly) EXPECT_TRUE(dialog.Control(id)->isEnabled()) << id;
        dialog.SetControlText(EmailSettingsDialog::kMailHostId, "smtp.example.org:587");
        Click(dialog, EmailSettingsDialog::kUseTlsId);
        dialog.SetControlText(EmailSettingsDialog::kUserId, "ann");
        dialog.SetControlText(EmailSettingsDialog::kPasswordId, "s3cret pass");
        Click(dialog, ui::kIdOk);
    });
    ASSERT_TRUE(dialog.Run(nullptr));
    EXPECT_EQ(store::ReadText(settings, "email", "usetls"), "true");
    EXPECT_EQ(store::ReadText(settings, "email", "mailuser"), "ann");
    EXPECT_EQ(testing_support::ReadFile(settings).find("s3cret"), std::string::npos)
        << "the password is in the settings file";
    const std::string passwordFile = send::MailPasswordFile(m_installation.dataFolder);
    EXPECT_EQ(testing_support::ReadFile(passwordFile), "s3cret pass");
    struct stat status {};
    ASSERT_EQ(::stat(passwordFile.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // Shown again as stored, the password masked; unticking the box is kept too.
    EmailSettingsDialog again(m_installation);
    m_host.AnswerModalRun([&](ModalRun&) {
        EXPECT_TRUE(again.IsChecked(EmailSettingsDialog::kSmtpId));
        EXPECT_TRUE(again.IsChecked(EmailSettingsDialog::kUseTlsId));
        EXPECT_EQ(again.GetControlText(EmailSettingsDialog::kUserId), "ann");
        EXPECT_EQ(again.GetControlText(EmailSettingsDialog::kPasswordId), "s3cret pass");
        auto* password = qobject_cast<QLineEdit*>(again.Control(EmailSettingsDialog::kPasswordId));
        ASSERT_NE(password, nullptr);
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        Click(again, EmailSettingsDialog::kUseTlsId);
        Click(again, ui::kIdOk);
    });
    ASSERT_TRUE(again.Run(nullptr));
    EXPECT_EQ(store::ReadText(settings, "email", "usetls"), "false");
    EXPECT_TRUE(m_host.MessageBoxes().empty());
}

// Lets the window's events and the main dispatcher's notices run until `done` or 20 s.
bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents();
        platform::MainDispatcher().Pump();
        (void)platform::MainDispatcher().WaitForMessages(20);
    }
    return true;
}

// Chooses SMTP with `host` in the open dialog and presses Send Test Message.
void StartTest(EmailSettingsDialog& dialog, const std::string& host) {
    Click(dialog, EmailSettingsDialog::kSmtpId);
    dialog.SetControlText(EmailSettingsDialog::kMailHostId, host);
    Click(dialog, EmailSettingsDialog::kSendTestId);
}

TEST_F(RecipientDialogsTest, SendTestMessageGoesToTheAuthorThroughTheHostAsTypedAndSaysHowItWent) {
    const std::string reason = mail_testing::PeerUnavailableReason();
    if (!reason.empty()) GTEST_SKIP() << reason;
    mail_testing::MailPeer sink({"sink", m_folder.Path()});
    ASSERT_NE(sink.Port(), 0) << sink.FirstLine();
    const std::string host = "127.0.0.1:" + std::to_string(sink.Port());
    const std::string nobody = "127.0.0.1:" + std::to_string(mail_testing::UnusedLoopbackPort());

    EmailSettingsDialog dialog(m_installation);
    m_host.AnswerModalRun([&](ModalRun&) {
        // Without an address of the author's own there is nobody to send it to.
        StartTest(dialog, host);
        EXPECT_FALSE(dialog.TestRunning());
        ASSERT_TRUE(
            store::WriteText(m_installation.user.userFile, keys::kEmail, "ann@example.org"));

        Click(dialog, EmailSettingsDialog::kSendTestId);
        EXPECT_TRUE(dialog.TestRunning());
        EXPECT_FALSE(dialog.Control(EmailSettingsDialog::kSendTestId)->isEnabled());
        EXPECT_EQ(dialog.GetControlText(EmailSettingsDialog::kSendTestId), "Sending...");
        EXPECT_TRUE(PumpUntil([&] { return !dialog.TestRunning(); }));
        EXPECT_TRUE(dialog.Control(EmailSettingsDialog::kSendTestId)->isEnabled());
        EXPECT_EQ(dialog.GetControlText(EmailSettingsDialog::kSendTestId), "Send Test Message");

        dialog.SetControlText(EmailSettingsDialog::kMailHostId, nobody);
        Click(dialog, EmailSettingsDialog::kSendTestId);
        EXPECT_TRUE(PumpUntil([&] { return !dialog.TestRunning(); }));
        Click(dialog, ui::kIdCancel);
    });
    EXPECT_FALSE(dialog.Run(nullptr));

    ASSERT_EQ(m_host.MessageBoxes().size(), 3u);
    EXPECT_EQ(m_host.MessageBoxes()[0].text, EmailSettingsDialog::kNoOwnAddressText);
    EXPECT_EQ(m_host.MessageBoxes()[1].text,
              "The test message was sent to ann@example.org through " + host + ".");
    EXPECT_EQ(m_host.MessageBoxes()[1].style & ui::kMbIconMask, ui::kMbIconInformation);
    EXPECT_EQ(m_host.MessageBoxes()[2].text,
              "The test message could not be sent:\n\nUnable to connect to mail host server");
    EXPECT_EQ(m_host.MessageBoxes()[2].style & ui::kMbIconMask, ui::kMbIconExclamation);
    for (const auto& box : m_host.MessageBoxes()) EXPECT_EQ(box.title, "Send Test Message");

    const std::string fields = m_folder.Path("message-1.fields");
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(fields); }));
    const std::string message = testing_support::ReadFile(fields);
    EXPECT_NE(message.find("header.Subject=Orvane Test Message"), std::string::npos) << message;
    EXPECT_NE(message.find("header.To=ann@example.org"), std::string::npos) << message;
    // The host was only tried: Cancel leaves the settings as they were.
    EXPECT_EQ(store::ReadText(m_installation.settingsFile, "email", "mailhost"), "");
}

TEST_F(RecipientDialogsTest, ClosingTheWindowStopsATestThatHangs) {
    const std::string reason = mail_testing::PeerUnavailableReason();
    if (!reason.empty()) GTEST_SKIP() << reason;
    // A mail host that greets and then never answers HELO.
    const std::string script = m_folder.Path("stall.script");
    const std::string transcript = m_folder.Path("stall.transcript");
    testing_support::WriteFile(script, "send 220 slow.example ESMTP\nexpect\nstall\n");
    mail_testing::MailPeer stalling({"script", script, transcript});
    ASSERT_NE(stalling.Port(), 0) << stalling.FirstLine();
    ASSERT_TRUE(store::WriteText(m_installation.user.userFile, keys::kEmail, "ann@example.org"));

    EmailSettingsDialog dialog(m_installation);
    m_host.AnswerModalRun([&](ModalRun&) {
        StartTest(dialog, "127.0.0.1:" + std::to_string(stalling.Port()));
        // The click came back while the host keeps the test waiting.
        EXPECT_TRUE(dialog.TestRunning());
        EXPECT_TRUE(PumpUntil([&] {
            return testing_support::ReadFile(transcript).find("C: HELO") != std::string::npos;
        }));
        EXPECT_TRUE(dialog.TestRunning());
        Click(dialog, ui::kIdCancel);
    });
    EXPECT_FALSE(dialog.Run(nullptr));
    EXPECT_FALSE(dialog.TestRunning());
    EXPECT_TRUE(m_host.MessageBoxes().empty()) << m_host.MessageBoxes()[0].text;

    // The stopped test has ended: the next one starts at once.
    mail_testing::MailPeer sink({"sink", m_folder.Path()});
    ASSERT_NE(sink.Port(), 0) << sink.FirstLine();
    EmailSettingsDialog next(m_installation);
    m_host.AnswerModalRun([&](ModalRun&) {
        StartTest(next, "127.0.0.1:" + std::to_string(sink.Port()));
        EXPECT_TRUE(next.TestRunning());
        EXPECT_TRUE(PumpUntil([&] { return !next.TestRunning(); }));
        Click(next, ui::kIdCancel);
    });
    EXPECT_FALSE(next.Run(nullptr));
    ASSERT_EQ(m_host.MessageBoxes().size(), 1u);
    EXPECT_EQ(m_host.MessageBoxes()[0].text.rfind("The test message was sent to", 0), 0u)
        << m_host.MessageBoxes()[0].text;
}

}  // namespace
