#include "send/SendQueue.h"

#include <algorithm>
#include <cstdio>

#include "platform/ProfileFile.h"
#include "store/ProfileValues.h"

namespace send {

namespace {

constexpr std::string_view kSection = "bgsend";
constexpr std::string_view kCount = "count";
// Well inside what a settings-style file may hold (a few hundred bytes an entry).
constexpr int32_t kMaxQueueEntries = 10000;

std::string FileKey(int32_t i) {
    return store::EntryKey("file", i);
}
std::string SendToKey(int32_t i) {
    return store::EntryKey("sendto", i);
}
std::string IdKey(int32_t i) {
    return store::EntryKey("id", i);
}

}  // namespace

SendQueue::SendQueue(const store::Installation& installation)
    : m_installation(installation), m_file(installation.dataFolder + "bgsend.dat") {}

int32_t SendQueue::CountLocked() const {
    // A damaged count must not make the queue walk or renumber billions of entries.
    return std::clamp(store::ReadInt(m_file, kSection, kCount, 0), 0, kMaxQueueEntries);
}

int32_t SendQueue::Count() {
    std::lock_guard lock(m_lock);
    return CountLocked();
}

double SendQueue::ItemShare() {
    std::lock_guard lock(m_lock);
    return m_itemShare;
}

double SendQueue::ItemBase() {
    std::lock_guard lock(m_lock);
    return m_itemBase;
}

void SendQueue::EnqueueDictation(const std::string& audioFile, int32_t recipient) {
    {
        std::lock_guard lock(m_lock);
        const int32_t n = std::max(CountLocked(), 0);
        const uint32_t user = m_installation.user.number;
        // The entry's three keys in one replace; the count follows, as the worker only looks
        // at entries below it.
        const bool written = platform::profile::Edit(m_file, [&](platform::ProfileDocument& doc) {
            doc.Set(kSection, FileKey(n), audioFile);
            doc.Set(kSection, SendToKey(n),
                    RecipientFilePath(m_installation.dataFolder, user, recipient));
            doc.Set(kSection, IdKey(n), std::to_string(static_cast<int32_t>(user)));
            return true;
        });
        if (!written && m_onError) m_onError(kQueueFileError);
        if (written) SetQueueCountLocked(n + 1);
    }
    if (m_onEnqueued) m_onEnqueued();
}

bool SendQueue::SetQueueCount(int32_t count) {
    std::lock_guard lock(m_lock);
    return SetQueueCountLocked(count);
}

bool SendQueue::SetQueueCountLocked(int32_t count) {
    const bool written = store::WriteInt(m_file, kSection, kCount, count);
    if (count <= 0) {
        m_itemShare = 1.0;
        m_itemBase = 0.0;
    } else {
        if (1.0 / count < m_itemShare) m_itemShare = 1.0 / count;
        if (!(m_itemShare > 0.0)) m_itemShare = 1.0;
        m_itemBase = (1.0 / m_itemShare - count) * m_itemShare;
    }
    if (written && CountLocked() == count) return true;
    if (m_onError) m_onError(kQueueFileError);
    return false;
}

std::optional<QueueEntry> SendQueue::Head() {
    std::lock_guard lock(m_lock);
    if (CountLocked() <= 0) return std::nullopt;
    return QueueEntry{store::ReadText(m_file, kSection, FileKey(0)),
                      store::ReadText(m_file, kSection, SendToKey(0)),
                      static_cast<uint32_t>(store::ReadInt(m_file, kSection, IdKey(0), 0))};
}

std::vector<QueueEntry> SendQueue::Entries() {
    std::lock_guard lock(m_lock);
    std::vector<QueueEntry> entries;
    const int32_t count = CountLocked();
    for (int32_t i = 0; i < count; ++i) {
        entries.push_back({store::ReadText(m_file, kSection, FileKey(i)),
                           store::ReadText(m_file, kSection, SendToKey(i)),
                           static_cast<uint32_t>(store::ReadInt(m_file, kSection, IdKey(i), 0))});
    }
    return entries;
}

bool SendQueue::RemoveHead() {
    std::lock_guard lock(m_lock);
    const int32_t last = CountLocked() - 1;
    if (last < 0) return false;
    const bool moved = platform::profile::Edit(m_file, [&](platform::ProfileDocument& doc) {
        for (int32_t i = 0; i < last; ++i) {
            for (const auto& key : {FileKey, SendToKey, IdKey})
                doc.Set(kSection, key(i), doc.Get(kSection, key(i + 1)).value_or(""));
        }
        for (const auto& key : {FileKey, SendToKey, IdKey}) doc.Remove(kSection, key(last));
        return true;
    });
    if (!moved) {
        if (m_onError) m_onError(kQueueFileError);
        return false;
    }
    return SetQueueCountLocked(last);
}

}  // namespace send
