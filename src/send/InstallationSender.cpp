#include "send/InstallationSender.h"

#include "send/EmailDelivery.h"
#include "send/FolderDelivery.h"
#include "send/FtpDelivery.h"

namespace send {

std::unique_ptr<RecipientSender> CreateInstallationSender(const store::Installation& installation) {
    auto sender = std::make_unique<RecipientSender>(installation.dataFolder);
    sender->SetDelivery(
        SendMethod::kEmail,
        std::make_unique<EmailDelivery>(installation.dataFolder, installation.settingsFile));
    sender->SetDelivery(SendMethod::kFolder, std::make_unique<FolderDelivery>());
    sender->SetDelivery(SendMethod::kFtp, std::make_unique<FtpDelivery>(installation.dataFolder));
    return sender;
}

}  // namespace send
