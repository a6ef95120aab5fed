#include "setup/SetupJob.h"

#include <QFile>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/AtomicFile.h"
#include "platform/TempFile.h"
#include "setup/InstallFolder.h"
#include "setup/LicenceTermsDialog.h"
#include "setup/PayloadExtractor.h"
#include "setup/PayloadLayout.h"
#include "setup/SetupTexts.h"
#include "store/Installation.h"
#include "store/SettingsKeys.h"
#include "ui/DialogHost.h"
#include "ui/DialogMessages.h"
#include "ui/ModalDialogs.h"
#include "ui/ResourceImages.h"

namespace setup {

namespace {

// How long the uninstaller's copy waits before it asks, so the process that started it has
// ended and its file can go too.
constexpr unsigned long kUninstallSettleMs = 150;

constexpr std::string_view kUninstallQuestion =
    "Are you sure you want to remove Orvane from this computer?";
constexpr std::string_view kUninstallTitle = "Uninstall Orvane";

bool StartDetached(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& folder) {
    QStringList list;
    for (const std::string& argument : arguments) list << QString::fromStdString(argument);
    return QProcess::startDetached(QString::fromStdString(program), list,
                                   QString::fromStdString(folder));
}

// Shows the copy's progress on the job's window and lets the user cancel between pieces.
class ExtractionProgress final : public PayloadExtractor::Observer {
  public:
    explicit ExtractionProgress(ui::LProgressDialog& job) : m_job(job) {}
    void EntryStarted(std::string_view fileName) override { m_job.SetText(fileName, 1); }
    bool Copied(uint64_t done, uint64_t total) override {
        m_job.SetProgress(total ? static_cast<double>(done) / static_cast<double>(total) : 1.0);
        return !m_job.PumpMessages();
    }

  private:
    ui::LProgressDialog& m_job;
};

std::string ProgramIcon() {
    QFile icon(ui::ImageResourceRoot() + QStringLiteral("/icons/1.svg"));
    if (!icon.open(QIODevice::ReadOnly)) return {};
    return icon.readAll().toStdString();
}

}  // namespace

SetupContext SetupContext::ForThisAccount(std::string programFile, bool startedWithArgument) {
    return SetupContext{std::move(programFile),
                        InstallFolderPath(),
                        platform::Registry::ForThisAccount(),
                        DesktopPlaces::ForThisAccount(),
                        platform::TemporaryFolder(),
                        startedWithArgument,
                        StartDetached};
}

SetupJob::SetupJob(Role role, SetupContext context)
    : ui::LProgressDialog(std::string(kSetupCaption)),
      m_role(role),
      m_context(std::move(context)) {}

uint32_t SetupJob::DoWork() {
    return m_role == Role::kInstall ? InstallJob() : UninstallJob();
}

void SetupJob::ShowInstallError(std::string_view text) {
    ui::ShowMessageBox(Window(), text, kInstallErrorTitle,
                       ui::MessageBoxStyle::kMbOk | ui::MessageBoxStyle::kMbIconExclamation);
}

bool SetupJob::InstallJob() {
    SetText("Installing Orvane", 0);
    SetText("Licence Terms", 1);
    LicenceTermsDialog licence;
    if (!licence.Run(Window())) return false;

    const std::string& folder = m_context.installFolder;
    (void)store::CreateUserFolders(store::UserRecordFor(folder, 0));  // the copy says if not
    if (PumpMessages()) return false;

    ExtractionProgress progress(*this);
    PayloadExtractor extractor(folder);
    PayloadExtractor::Result result = extractor.Extract(m_context.programFile, progress);
    if (result.outcome == PayloadExtractor::Outcome::kExtracted) result = extractor.Commit();
    switch (result.outcome) {
        case PayloadExtractor::Outcome::kExtracted:
            break;
        case PayloadExtractor::Outcome::kUnreadable:
        case PayloadExtractor::Outcome::kCancelled:
            return false;
        case PayloadExtractor::Outcome::kDamaged:
            ShowInstallError(kInstallErrorText);
            return false;
        case PayloadExtractor::Outcome::kWriteFailed:
            ShowInstallError("Orvane could not be installed: " + result.path +
                             " could not be written (" + std::strerror(result.error) +
                             ").\n\nNothing was changed. Please make room or check the folder's "
                             "permissions, and install again.");
            return false;
    }

    SetText("Finalizing", 1);
    FinishInstallation();
    return true;
}

void SetupJob::FinishInstallation() {
    const std::string& folder = m_context.installFolder;
    const std::string program = folder + std::string(kProgramFileName);
    const std::string uninstaller = folder + std::string(kUninstallerFileName);
    const DesktopPlaces& places = m_context.places;
    const std::string entryName(kProgramEntryName);
    // Each step that fails is skipped: the program itself is in place already.
    (void)platform::ReplaceFileContents(folder + std::string(kIconFileName), ProgramIcon());
    (void)WriteDesktopEntry(places.applications + entryName, ProgramDesktopEntry(folder), false);
    // A launcher only where the account has a desktop folder; none is made for it.
    std::error_code ec;
    if (std::filesystem::is_directory(places.desktop, ec))
        (void)WriteDesktopEntry(places.desktop + entryName, ProgramDesktopEntry(folder), true);
    (void)CopyFileReplacing(program, uninstaller);
    (void)RegisterUninstaller(m_context.registry, uninstaller);
    // The installed program plays no setup role again; its copy is the uninstaller.
    (void)AppendMarker(program, kProgramMarker);
    (void)AppendMarker(uninstaller, kUninstallerMarker);
    (void)WriteDesktopEntry(places.applications + std::string(kManualEntryName),
                            ManualDesktopEntry(folder), false);
    if (m_context.startProgram) (void)m_context.startProgram(program, {"/install"}, folder);
}

bool SetupJob::UninstallJob() {
    if (!m_context.startedWithArgument) return RestartFromTemporaryCopy();
    if (PumpMessages()) return false;
    QThread::msleep(kUninstallSettleMs);
    SetText(kUninstallTitle, 0);
    const int answer =
        ui::ShowMessageBox(Window(), kUninstallQuestion, kUninstallTitle,
                           ui::MessageBoxStyle::kMbYesNo | ui::MessageBoxStyle::kMbIconStop);
    if (answer != ui::kResultYes) return false;

    const std::string& folder = m_context.installFolder;
    const DesktopPlaces& places = m_context.places;
    RemoveDesktopEntry(places.desktop + std::string(kProgramEntryName), folder);
    (void)m_context.registry.DeleteKey(platform::RegistryScope::kMachine, kUninstallKey);
    RemoveDesktopEntry(places.applications + std::string(kProgramEntryName), folder);
    RemoveDesktopEntry(places.applications + std::string(kManualEntryName), folder);
    for (const std::string_view value :
         {store::registry_keys::kDataFiles, store::registry_keys::kProgramFiles})
        if (const auto recorded = RecordedFolder(m_context.registry, value))
            RemoveFolderFiles(*recorded);
    return true;
}

bool SetupJob::RestartFromTemporaryCopy() {
    // A folder of its own: a fixed name in a shared temporary folder could be taken over.
    std::string folder = m_context.temporaryFolder + "/" + kTemporaryCopyPrefix + "XXXXXX";
    if (!::mkdtemp(folder.data())) return false;
    const std::string copy = folder + "/" + std::string(kUninstallerFileName);
    if (!CopyFileReplacing(m_context.programFile, copy) || !m_context.startProgram ||
        !m_context.startProgram(copy, {"/uninstall"}, folder)) {
        ::unlink(copy.c_str());
        ::rmdir(folder.c_str());
        return false;
    }
    return true;
}

void RemoveTemporaryCopy(const std::string& programFile, const std::string& temporaryFolder) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(programFile).parent_path();
    std::error_code ec;
    const bool inTemporary = fs::equivalent(folder.parent_path(), temporaryFolder, ec) && !ec;
    if (!inTemporary || folder.filename().string().rfind(SetupJob::kTemporaryCopyPrefix, 0) != 0)
        return;
    ::unlink(programFile.c_str());
    ::rmdir(folder.c_str());
}

}  // namespace setup
