#include <QCoreApplication>
#include <QPixmap>
#include <QSize>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "Scenes.h"
#include "app/EmailSettingsDialog.h"
#include "app/LogOnDialog.h"
#include "app/MainWindow.h"
#include "app/MainWindowTemplate.h"
#include "app/RecipientListDialog.h"
#include "app/RecipientPropertiesDialog.h"
#include "app/SendProgressSource.h"
#include "app/SendToRecipientDialog.h"
#include "app/UserSettingsDialog.h"
#include "app/WorkProgressDialog.h"
#include "audio/SoundPlayer.h"
#include "audio/SoundRecorder.h"
#include "audio/WaveFile.h"
#include "audio/codec/CodecRegistry.h"
#include "audio/codec/FormatTags.h"
#include "dock/DockDialog.h"
#include "platform/Dispatcher.h"
#include "platform/audio/virtual/VirtualAudioBackend.h"
#include "send/EmailSettings.h"
#include "send/RecipientRecord.h"
#include "send/SendQueue.h"
#include "send/StatusPoller.h"
#include "store/DictationFiles.h"
#include "store/DictationRecord.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"
#include "store/Users.h"
#include "ui/ChooseWaveFormat.h"
#include "ui/DialogWindow.h"
#include "ui/LDialog.h"
#include "ui/ModalDialogs.h"

namespace screenshots {
namespace {

// An installation in a temporary folder with a named user and, when asked, a few dictations.
class SampleInstallation {
  public:
    explicit SampleInstallation(bool withDictations) : installation(Open()) {
        (void)store::WriteText(installation.user.userFile, store::user_dat::kName,
                               "Dr. Ann Author");
        (void)store::WriteText(installation.user.userFile, store::user_dat::kEmail,
                               "ann@example.org");
        (void)store::WriteText(installation.user.userFile, store::user_dat::kCompany,
                               "Northside Clinic");
        if (withDictations) AddDictations();
    }

    void AddRecipients() {
        const struct {
            const char* name;
            send::SendMethod method;
            const char* detail;
        } recipients[] = {
            {"Carol (typing pool)", send::SendMethod::kEmail, "typing@northside.example"},
            {"Office share", send::SendMethod::kFolder, "/srv/dictations/incoming"},
            {"Transcribe Ltd", send::SendMethod::kFtp, "ftp.transcribe.example"},
        };
        int32_t index = 0;
        for (const auto& recipient : recipients) {
            send::RecipientRecord record;
            record.name = recipient.name;
            record.method = static_cast<uint32_t>(recipient.method);
            record.email = record.folder = record.server = recipient.detail;
            (void)send::SaveRecipient(
                record, send::RecipientFilePath(installation.dataFolder, installation.user.number,
                                                index++));
        }
        (void)store::WriteInt(installation.user.userFile, store::user_dat::kSendCount, index);
        (void)store::WriteInt(installation.user.userFile, store::user_dat::kSendDefault, 1);
    }

    // Sends the dictations made by AddDictations (without a queue): each gets a send date, the
    // recipient and a status as the typist's answers leave them.
    void MarkDictationsSent() {
        const char* statuses[] = {"Typed", "Typing", "Sent", "Checked"};
        const auto& user = installation.user;
        const platform::Stamp march7 = 1709812800;
        for (int32_t number = 1; number <= 4; ++number) {
            const store::DictationPaths current =
                store::DictationPathsIn(user.currentFolder, number);
            const store::DictationPaths sent = store::DictationPathsIn(user.sentFolder, number);
            for (const auto& [from, to] :
                 {std::pair{current.notes, sent.notes}, std::pair{current.info, sent.info},
                  std::pair{current.audio, sent.audio}})
                std::rename(from.c_str(), to.c_str());
            (void)store::WriteInt(sent.info, "file", store::info_dat::kSendDate,
                                  march7 + (number / 2) * 86400);
            (void)store::WriteText(sent.info, "file", store::info_dat::kRecipient,
                                   "Office share (/srv/dictations/incoming)");
            (void)store::WriteText(sent.info, "file", store::info_dat::kSendStatus,
                                   statuses[number - 1]);
        }
    }

  private:
    QTemporaryDir m_folder;  // first: everything below lives in it

  public:
    store::Installation installation;

  private:
    std::string Path(const char* name) const { return m_folder.filePath(name).toStdString(); }

    store::Installation Open() const {
        const platform::Registry registry({Path("machine.ini"), {}, Path("account.ini")});
        (void)registry.WriteString(platform::RegistryScope::kMachine,
                                   store::registry_keys::kFolders, store::registry_keys::kDataFiles,
                                   Path("data"));
        return store::OpenInstallation(registry);
    }

    void AddDictations() {
        struct Sample {
            const char* name;
            int seconds;
            std::string_view priority;
            const char* notes;
        };
        const Sample samples[] = {
            {"Clinic letter - Mr Baker", 95, store::kPriorityHigh, "Copy to GP. Urgent referral."},
            {"Discharge summary", 242, store::kPriorityNormal, "Ward 4, bed 12"},
            {"Meeting minutes", 61, store::kPriorityLow, ""},
            {"Referral - Ms Lee", 38, store::kPriorityNormal, "Enclose the scan report"},
        };
        const auto& user = installation.user;
        for (const Sample& sample : samples) {
            const int32_t number = store::CreateDictation(user);
            (void)store::RenameDictation(user, number, sample.name);
            (void)store::SetPriority(user, number, sample.priority);
            if (*sample.notes) (void)store::SaveNotes(user, number, sample.notes);
            auto sink = audio::CreateWaveSink(
                store::DictationPathsIn(user.currentFolder, number).audio, 8000, 0, 16, 1);
            std::vector<audio::Sample> silence(8000);
            for (int s = 0; s < sample.seconds; ++s) sink->Write(silence.data(), 8000);
        }
    }
};

void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// The main window at its smallest, or made larger by `grow` pixels.
QPixmap MainWindowScene(bool withDictations, QSize grow = {}) {
    SampleInstallation sample(withDictations);
    platform::audio::VirtualAudioBackend backend;
    audio::SoundPlayer player(backend, platform::MainDispatcher());
    audio::SoundRecorder recorder(backend, platform::MainDispatcher());
    app::SendProgressSource noSending;
    send::SendQueue sendQueue(sample.installation);
    app::MainWindow window(sample.installation, player, recorder, noSending, sendQueue);
    if (!ui::CreateModeless(window, nullptr, app::MainWindowTemplate())) return {};
    if (!grow.isEmpty()) {
        window.Window()->show();
        window.Window()->resize(window.Window()->minimumSize() + grow);
    }
    Settle();
    const QPixmap picture = window.Window()->grab();
    window.DestroyWindow();
    return picture;
}

// Opens `dialog` modeless, lets it draw and returns its picture.
QPixmap Grab(ui::LDialog& dialog, const ui::DialogTemplate& dialogTemplate) {
    if (!ui::CreateModeless(dialog, nullptr, dialogTemplate)) return {};
    Settle();
    const QPixmap picture = dialog.Window()->grab();
    dialog.DestroyWindow();
    return picture;
}

// The format an author picks for a typist who listens on a telephone line: GSM 6.10, 8 kHz.
audio::WaveFormat Gsm8k() {
    for (const audio::WaveFormat& format : audio::codec::ProducibleFormats(1)) {
        if (format.formatTag == audio::codec::kTagGsm610 && format.samplesPerSec == 8000)
            return format;
    }
    return {};
}

// A recipient as an author sets one up: e-mail, GSM 6.10 at 8 kHz.
send::RecipientRecord GsmEmailRecipient() {
    send::RecipientRecord record;
    record.name = "Carol (typing pool)";
    record.method = static_cast<uint32_t>(send::SendMethod::kEmail);
    record.email = "typing@northside.example";
    const std::vector<uint8_t> format = audio::WaveFormatBytes(Gsm8k());
    record.audioFormat.fill(0);
    std::copy(format.begin(), format.end(), record.audioFormat.begin());
    return record;
}

template <typename Dialog>
QPixmap DialogScene(const ui::DialogTemplate& dialogTemplate, bool withRecipients = false) {
    SampleInstallation sample(false);
    if (withRecipients) sample.AddRecipients();
    Dialog dialog(sample.installation);
    return Grab(dialog, dialogTemplate);
}

}  // namespace

QPixmap WorkProgressScene() {
    SampleInstallation sample(true);
    sample.MarkDictationsSent();
    platform::audio::VirtualAudioBackend backend;
    send::StatusPoller poller;
    app::WorkProgressDialog dialog(sample.installation,
                                   app::WorkProgressDialog::Mode::kWorkProgress, poller, backend,
                                   platform::MainDispatcher());
    if (!ui::CreateModeless(dialog, nullptr, app::WorkProgressDialog::Template())) return {};
    (void)poller.Stop(5000);
    platform::MainDispatcher().Pump();
    dialog.SetSelection(app::WorkProgressDialog::kListId, 1);
    dialog.UpdateControls();
    Settle();
    const QPixmap picture = dialog.Window()->grab();
    dialog.DestroyWindow();
    return picture;
}

QPixmap MainWindowEmptyScene() {
    return MainWindowScene(false);
}
QPixmap MainWindowScene() {
    return MainWindowScene(true);
}
QPixmap MainWindowLargerScene() {
    return MainWindowScene(true, QSize(240, 160));
}
QPixmap LogOnScene() {
    return DialogScene<app::LogOnDialog>(app::LogOnDialog::Template());
}
QPixmap UserSettingsScene() {
    return DialogScene<app::UserSettingsDialog>(app::UserSettingsDialog::Template());
}
QPixmap SendToRecipientScene() {
    return DialogScene<app::SendToRecipientDialog>(app::SendToRecipientDialog::Template(), true);
}

QPixmap RecipientListScene() {
    return DialogScene<app::RecipientListDialog>(app::RecipientListDialog::Template(), true);
}
QPixmap RecipientPropertiesScene() {
    SampleInstallation sample(false);
    sample.AddRecipients();
    send::RecipientRecord record = GsmEmailRecipient();
    app::RecipientPropertiesDialog dialog(sample.installation, record, 0);
    return Grab(dialog, app::RecipientPropertiesDialog::Template());
}
QPixmap EmailSettingsScene() {
    SampleInstallation sample(false);
    send::EmailSettings settings;
    settings.useMapi = false;
    settings.mailHost = "mail.northside.example:587";
    settings.useTls = true;
    settings.user = "ann.author";
    settings.password = "not shown";
    (void)send::WriteEmailSettings(sample.installation.settingsFile, sample.installation.dataFolder,
                                   settings);
    app::EmailSettingsDialog dialog(sample.installation);
    return Grab(dialog, app::EmailSettingsDialog::Template());
}
QPixmap DockScene() {
    SampleInstallation sample(false);
    (void)store::WriteInt(sample.installation.user.userFile, store::user_dat::kNextNumber, 17);
    // The Dock lists the program's sound card, here a virtual one playing a portable's tape.
    auto card = std::make_shared<platform::audio::VirtualAudioBackend>();
    platform::audio::InstallAudioBackend(card);
    audio::SoundRecorder recorder(*card, platform::MainDispatcher());
    QPixmap picture;
    {
        dock::DockDialog dockWindow(sample.installation, recorder, *card);
        dockWindow.Open(nullptr);
        if (dockWindow.IsOpen()) {
            // Two and a half seconds of a voice-like warble, a little louder each second.
            std::vector<int16_t> tape(20000);
            for (size_t i = 0; i < tape.size(); ++i)
                tape[i] = static_cast<int16_t>((i / 9 % 2 == 0 ? 1 : -1) *
                                               static_cast<int>(2500 + i / 4));
            card->Capture(0)->Feed(tape);
            for (int step = 0; step < 25; ++step) {
                card->Advance(100);
                platform::MainDispatcher().Pump();
            }
            dockWindow.SetControlText(dock::DockDialog::kNotesId,
                                      "Site visit, Ward 4. Two letters and the minutes.");
            Settle();
            picture = dockWindow.Window()->grab();
            dockWindow.DestroyWindow();  // as Cancel: the sample tape goes
        }
    }
    platform::audio::InstallAudioBackend(nullptr);
    return picture;
}

QPixmap WaveFormatChooserScene() {
    ui::WaveFormatChooser chooser(Gsm8k(), 1);
    return Grab(chooser,
                ui::WaveFormatChooser::Template(app::RecipientPropertiesDialog::kFormatTitle));
}

}  // namespace screenshots
