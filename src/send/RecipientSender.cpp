#include "send/RecipientSender.h"

#include <cstdio>

#include "send/PrepareDictation.h"
#include "store/Installation.h"

namespace send {

namespace {

constexpr std::string_view kUnavailableTexts[] = {
    "E-mail delivery is not available in this version of Orvane.",
    "Delivery into a folder is not available in this version of Orvane.",
    "FTP delivery is not available in this version of Orvane.",
};

}  // namespace

RecipientSender::RecipientSender(std::string dataFolder) : m_dataFolder(std::move(dataFolder)) {
    for (size_t method = 0; method < m_deliveries.size(); ++method) {
        m_deliveries[method] = std::make_unique<UnavailableDelivery>(kUnavailableTexts[method]);
    }
}

void RecipientSender::SetDelivery(SendMethod method, std::unique_ptr<Delivery> delivery) {
    m_deliveries.at(static_cast<size_t>(method)) = std::move(delivery);
}

SendResult RecipientSender::Send(const QueueEntry& entry, const ItemProgress& item) {
    RecipientRecord recipient;
    if (!LoadRecipient(recipient, entry.recipientFile)) {
        item.services.ReportError(kRecipientUnreadableText);
        return SendResult::kFailed;
    }
    // A damaged method would otherwise count as delivered without anything leaving.
    if (recipient.method >= m_deliveries.size()) {
        item.services.ReportError(kUnknownMethodText);
        return SendResult::kFailed;
    }

    const std::string userFile = store::UserRecordFor(m_dataFolder, entry.userNumber).userFile;
    const PreparedFile prepared =
        PrepareForRecipient(item, entry.audioFile, entry.userNumber, userFile, recipient);
    if (prepared.result != SendResult::kSent) return prepared.result;

    const DeliveryJob job{prepared.path, recipient, entry.userNumber, item,
                          prepared.dictation.name};
    return m_deliveries[recipient.method]->Deliver(job);
}

}  // namespace send
