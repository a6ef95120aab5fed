#include "setup/SetupRole.h"

#include "setup/InstallFolder.h"
#include "setup/SetupJob.h"

namespace setup {

void RunSetupRole(SetupRoleKind role, const std::string& programFile, bool startedWithArgument) {
    SetupContext context = SetupContext::ForThisAccount(programFile, startedWithArgument);
    // The job tells the user when the folder cannot be written; nothing to say here.
    (void)CreateInstallFolder(context.installFolder);
    (void)RecordInstallFolder(context.registry, context.installFolder);
    const std::string temporaryFolder = context.temporaryFolder;
    SetupJob job(
        role == SetupRoleKind::kInstaller ? SetupJob::Role::kInstall : SetupJob::Role::kUninstall,
        std::move(context));
    (void)job.Run(nullptr);
    if (role == SetupRoleKind::kUninstaller && startedWithArgument)
        RemoveTemporaryCopy(programFile, temporaryFolder);
}

}  // namespace setup
