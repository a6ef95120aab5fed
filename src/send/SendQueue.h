#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "send/RecipientRecord.h"
#include "store/DictationQueue.h"
#include "store/Installation.h"

namespace send {

// One queued dictation: its audio file in the owner's Sent folder, the recipient file to send
// it to, and the number of the user who queued it.
struct QueueEntry {
    std::string audioFile;
    std::string recipientFile;
    uint32_t userNumber = 0;
};

inline constexpr std::string_view kQueueFileError =
    "Orvane internal files are read only or corrupt.";

// The background send queue of an installation: "bgsend.dat" in the data folder, section
// "bgsend", with "count" and per entry "file%d", "sendto%d" and "id%d"; entry 0 is the head.
// One queue serves all users. Every access goes through the queue lock, so the main thread
// (enqueueing) and the send worker (taking the head) can use it at once.
//
// The queue also keeps how much of the progress bar one entry takes (the item share, which
// never grows while the queue is busy) and how much of the batch is already done (the base).
class SendQueue : public store::DictationQueue {
  public:
    // The installation supplies the data folder and the current user; it must outlive the queue.
    explicit SendQueue(const store::Installation& installation);

    // Appends an entry for the current user's recipient and then calls the enqueued callback
    // (the send worker starts from there). A queue file that cannot be written reports
    // kQueueFileError through the error callback.
    void EnqueueDictation(const std::string& audioFile, int32_t recipient) override;

    // Stores the count and updates share and base. False (and kQueueFileError reported) when
    // the count read back differs, as in a read-only or damaged queue file.
    bool SetQueueCount(int32_t count);
    int32_t Count();
    // The head entry; nothing when the queue is empty.
    std::optional<QueueEntry> Head();
    // Every entry, head first.
    std::vector<QueueEntry> Entries();
    // Moves every later entry one place forward, deletes the last entry's keys and stores the
    // count one lower.
    bool RemoveHead();

    double ItemShare();
    double ItemBase();
    const std::string& File() const { return m_file; }

    void SetEnqueuedCallback(std::function<void()> callback) { m_onEnqueued = std::move(callback); }
    void SetErrorCallback(std::function<void(std::string_view)> callback) {
        m_onError = std::move(callback);
    }

  private:
    bool SetQueueCountLocked(int32_t count);
    int32_t CountLocked() const;

    const store::Installation& m_installation;
    const std::string m_file;
    std::mutex m_lock;
    double m_itemShare = 1.0;
    double m_itemBase = 0.0;
    std::function<void()> m_onEnqueued;
    std::function<void(std::string_view)> m_onError;
};

}  // namespace send
