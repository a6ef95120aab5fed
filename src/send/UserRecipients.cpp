#include "send/UserRecipients.h"

#include <algorithm>

#include "store/ProfileValues.h"
#include "store/SentFolder.h"
#include "store/SettingsKeys.h"

namespace send {

int32_t RecipientCount(const store::Installation& installation) {
    return std::clamp(store::ReadInt(installation.user.userFile, store::user_dat::kSendCount), 0,
                      kMaxRecipients);
}

int32_t DefaultRecipient(const store::Installation& installation) {
    const int32_t chosen =
        store::ReadInt(installation.user.userFile, store::user_dat::kSendDefault);
    return chosen >= 0 && chosen < RecipientCount(installation) ? chosen : 0;
}

RecipientRecord LoadUserRecipient(const store::Installation& installation, int32_t index) {
    RecipientRecord record;
    LoadRecipient(record,
                  RecipientFilePath(installation.dataFolder, installation.user.number, index));
    return record;
}

store::EnqueueResult HandToSendQueue(const store::Installation& installation, int32_t number,
                                     int32_t recipient, store::DictationQueue& queue) {
    const std::string description =
        DescribeRecipient(LoadUserRecipient(installation, recipient), false);
    return store::MoveToSent(installation.user, number, recipient, description, queue);
}

std::vector<std::string> DescribeUserRecipients(const store::Installation& installation) {
    const int32_t count = RecipientCount(installation);
    const int32_t byDefault = DefaultRecipient(installation);
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        lines.push_back(DescribeRecipient(LoadUserRecipient(installation, i), i == byDefault));
    return lines;
}

}  // namespace send
