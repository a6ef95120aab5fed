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

// The most entries the queue holds, well inside what a settings-style file may hold (a few
// hundred bytes an entry).
inline constexpr int32_t kMaxQueueEntries = 10000;

// The queue file of an installation: "bgsend.dat" in the data folder.
std::string QueueFilePath(const store::Installation& installation);
// What the author is told when a dictation could not be queued (it stays in the list).
std::string EnqueueFailureText(const store::EnqueueResult& result, const std::string& queueFile);

// The background send queue of an installation: "bgsend.dat" in the data folder, section
// "bgsend", with "count" and per entry "file%d", "sendto%d" and "id%d"; entry 0 is the head.
// One queue serves all users. The main thread (enqueueing) and the send worker (taking the
// head) use it at once: each change of the file is one atomic replace, so neither ever sees
// an entry without its count or a count without its entry, and neither waits while the
// other's file is flushed to disk.
//
// The queue also keeps how much of the progress bar one entry takes (the item share, which
// never grows while the queue is busy) and how much of the batch is already done (the base),
// under the queue lock.
class SendQueue : public store::DictationQueue {
  public:
    // The installation supplies the data folder and the current user; it must outlive the queue.
    explicit SendQueue(const store::Installation& installation);

    bool HasRoom() override;
    // Appends an entry for the current user's recipient and then calls the enqueued callback
    // (the send worker starts from there). A full queue, or a queue file that cannot be
    // written, is reported to the caller and changes nothing.
    store::EnqueueResult EnqueueDictation(const std::string& audioFile, int32_t recipient) override;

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
    // Share and base for a queue that now holds `count` entries.
    void NoteCount(int32_t count);
    // Reports kQueueFileError through the error callback; returns false.
    bool ReportQueueFileError();

    const store::Installation& m_installation;
    const std::string m_file;
    std::mutex m_lock;  // guards the share and the base
    double m_itemShare = 1.0;
    double m_itemBase = 0.0;
    std::function<void()> m_onEnqueued;
    std::function<void(std::string_view)> m_onError;
};

}  // namespace send
