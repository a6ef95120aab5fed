#include "send/StatusPoller.h"

#include <unistd.h>

#include "send/FolderDelivery.h"
#include "send/RecipientRecord.h"
#include "send/StatusFile.h"
#include "send/UserRecipients.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"

namespace send {

namespace {

constexpr int kLowestPriority = -2;

}  // namespace

StatusPoller::StatusPoller() {
    CreateStopEvent();
}

StatusPoller::~StatusPoller() {
    EndThread();
}

void StatusPoller::SetNotifyTarget(platform::Dispatcher* dispatcher, platform::EndpointId endpoint,
                                   uint32_t message) {
    std::lock_guard lock(m_lock);
    m_dispatcher = dispatcher;
    m_endpoint = endpoint;
    m_message = message;
}

bool StatusPoller::Start(const store::Installation& installation) {
    if (IsRunning()) return true;
    {
        std::lock_guard lock(m_lock);
        m_dataFolder = installation.dataFolder;
        m_user = installation.user;
    }
    return StartThread(kLowestPriority);
}

void StatusPoller::Notify() {
    std::lock_guard lock(m_lock);
    if (m_dispatcher && m_endpoint != platform::kNoEndpoint)
        m_dispatcher->Post(m_endpoint, platform::Message{m_message, 0, 0});
}

void StatusPoller::Run() {
    std::string dataFolder;
    store::CurrentUserRecord user;
    {
        std::lock_guard lock(m_lock);
        dataFolder = m_dataFolder;
        user = m_user;
    }
    int32_t count = store::ReadInt(user.userFile, store::user_dat::kSendCount);
    if (count < 0) count = 0;
    if (count > kMaxRecipients) count = kMaxRecipients;
    const std::string statusName = FolderStatusFileName(user.number);
    for (int32_t index = 0; index < count && !StopRequested(); ++index) {
        RecipientRecord recipient;
        if (!LoadRecipient(recipient, RecipientFilePath(dataFolder, user.number, index))) continue;
        if (recipient.method != static_cast<uint32_t>(SendMethod::kFolder)) continue;
        const std::string path = FolderDestination(recipient.folder, statusName);
        if (path.empty()) continue;
        ApplyStatusFile(path, user.sentFolder);
        ::unlink(path.c_str());
    }
}

}  // namespace send
