#include "send/InstallationSender.h"

#include "send/EmailDelivery.h"

namespace send {

std::unique_ptr<RecipientSender> CreateInstallationSender(const store::Installation& installation) {
    auto sender = std::make_unique<RecipientSender>(installation.dataFolder);
    sender->SetDelivery(
        SendMethod::kEmail,
        std::make_unique<EmailDelivery>(installation.dataFolder, installation.settingsFile));
    return sender;
}

}  // namespace send
