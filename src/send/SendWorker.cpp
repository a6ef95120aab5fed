#include "send/SendWorker.h"

#include <filesystem>

#include "store/DictationFiles.h"
#include "store/ProfileValues.h"

namespace send {

namespace {

constexpr int kLowestPriority = -2;
constexpr size_t kMaxErrorText = 511;

}  // namespace

SendWorker::SendWorker(SendQueue& queue, DictationSender& sender)
    : m_queue(queue), m_sender(sender) {
    CreateStopEvent();
}

SendWorker::~SendWorker() {
    // Not abandoned after a time-out, as Stop does: the run may still use the members.
    EndThread();
}

void SendWorker::Start() {
    StartThread(kLowestPriority);
}

std::string SendWorker::TakeError() {
    std::lock_guard lock(m_errorLock);
    if (!m_errorFlag) return {};
    m_errorFlag = false;
    return std::move(m_errorText);
}

void SendWorker::ReportError(std::string_view text) {
    std::lock_guard lock(m_errorLock);
    if (m_errorFlag) return;
    m_errorText.assign(text.substr(0, kMaxErrorText));
    m_errorFlag = true;
}

void SendWorker::OnStart() {
    PostNotify();
}

void SendWorker::OnEnd() {
    StoreProgress(0.0);
    PostNotify();
}

void SendWorker::Run() {
    for (;;) {
        const std::optional<QueueEntry> head = m_queue.Head();
        if (!head) return;
        const SendResult result = SendQueuedItem(*head);
        if (m_onOutcome) m_onOutcome(*head, result);
        if (result == SendResult::kStopped) return;
        // A queue that cannot be shortened would send the same entry for ever.
        if (!m_queue.RemoveHead()) return;
    }
}

SendResult SendWorker::SendQueuedItem(const QueueEntry& entry) {
    if (StopRequested()) return SendResult::kStopped;
    const ItemProgress item{*this, m_queue.ItemBase(), m_queue.ItemShare()};
    const SendResult result = m_sender.Send(entry, item);
    const std::string info = store::InfoFileBeside(entry.audioFile);
    // A dictation removed from Sent while it waited gets no info file of a few keys.
    std::error_code error;
    if (!std::filesystem::exists(info, error)) return result;
    bool written = true;
    if (result == SendResult::kSent) {
        written = store::WriteText(info, store::info_dat::kSection, store::info_dat::kSendStatus,
                                   store::kStatusSent);
    } else if (result == SendResult::kFailed) {
        written = store::WriteText(info, store::info_dat::kSection, store::info_dat::kSendStatus,
                                   store::kStatusSendFailed);
    }
    if (!written) ReportError(kQueueFileError);
    store::FlushProfile(info);
    return result;
}

}  // namespace send
