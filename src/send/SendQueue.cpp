#include "send/SendQueue.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/ProfileFile.h"
#include "store/ProfileValues.h"

namespace send {

namespace {

constexpr std::string_view kSection = "bgsend";
constexpr std::string_view kCount = "count";

std::string FileKey(int32_t i) {
    return store::EntryKey("file", i);
}
std::string SendToKey(int32_t i) {
    return store::EntryKey("sendto", i);
}
std::string IdKey(int32_t i) {
    return store::EntryKey("id", i);
}

// The three keys of an entry, as EntryKey numbers them: "file12", "sendto12", "id12".
enum EntryField { kFileField, kSendToField, kIdField };
constexpr std::string_view kFieldNames[] = {"file", "sendto", "id"};

struct EntryKeyParts {
    EntryField field;
    int32_t index;
};

// Which entry a key of the section belongs to (any case, as the reader matches keys); nothing
// for keys of another form.
std::optional<EntryKeyParts> ParseEntryKey(std::string_view key) {
    for (const EntryField field : {kFileField, kSendToField, kIdField}) {
        const std::string_view name = kFieldNames[field];
        if (key.size() <= name.size() ||
            !platform::EqualsIgnoringCase(key.substr(0, name.size()), name))
            continue;
        const std::string_view digits = key.substr(name.size());
        // Decimal without leading zeros, as written, and no larger than the queue goes.
        if (digits.size() > 5 || (digits.size() > 1 && digits[0] == '0') ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        return EntryKeyParts{field, store::ParseInt(digits)};
    }
    return std::nullopt;
}

// The count as stored, never below 0.
int32_t StoredCount(const platform::ProfileDocument& doc) {
    const auto text = doc.Get(kSection, kCount);
    return std::max(text ? store::ParseInt(*text) : 0, 0);
}

}  // namespace

std::string EnqueueFailureText(const store::EnqueueResult& result, const std::string& queueFile) {
    if (result.kind == store::EnqueueResult::kFull) {
        return "The background send queue is full: " + std::to_string(kMaxQueueEntries) +
               " dictations are waiting to be sent.\n\nThis dictation stays in your list; send "
               "it again once the waiting dictations have gone.";
    }
    std::string text(kQueueFileError);
    text += "\n\n" + queueFile;
    if (result.error != 0) text += std::string(": ") + std::strerror(result.error);
    return text + "\n\nThis dictation stays in your list.";
}

std::string QueueFilePath(const store::Installation& installation) {
    return installation.dataFolder + "bgsend.dat";
}

SendQueue::SendQueue(const store::Installation& installation)
    : m_installation(installation), m_file(QueueFilePath(installation)) {}

int32_t SendQueue::Count() {
    // A damaged count must not make the queue walk or renumber billions of entries.
    return std::clamp(store::ReadInt(m_file, kSection, kCount, 0), 0, kMaxQueueEntries);
}

bool SendQueue::HasRoom() {
    return store::ReadInt(m_file, kSection, kCount, 0) < kMaxQueueEntries;
}

double SendQueue::ItemShare() {
    std::lock_guard lock(m_lock);
    return m_itemShare;
}

double SendQueue::ItemBase() {
    std::lock_guard lock(m_lock);
    return m_itemBase;
}

store::EnqueueResult SendQueue::EnqueueDictation(const std::string& audioFile, int32_t recipient) {
    const uint32_t user = m_installation.user.number;
    const std::string recipientFile = RecipientFilePath(m_installation.dataFolder, user, recipient);
    int32_t count = 0;
    bool full = false;
    // The entry's three keys and the count in one replace, so the worker (which looks only at
    // entries below the count) never finds a half-written entry, and a full queue is refused
    // before its last entry is overwritten.
    const bool written = platform::profile::Edit(m_file, [&](platform::ProfileDocument& doc) {
        count = StoredCount(doc);
        full = count >= kMaxQueueEntries;
        if (full) return false;
        doc.Set(kSection, FileKey(count), audioFile);
        doc.Set(kSection, SendToKey(count), recipientFile);
        doc.Set(kSection, IdKey(count), std::to_string(static_cast<int32_t>(user)));
        doc.Set(kSection, kCount, std::to_string(count + 1));
        return true;
    });
    if (!written) return {store::EnqueueResult::kCannotWrite, platform::profile::LastWriteError()};
    if (full) return {store::EnqueueResult::kFull, 0};
    NoteCount(count + 1);
    if (m_onEnqueued) m_onEnqueued();
    return {};
}

bool SendQueue::SetQueueCount(int32_t count) {
    const bool written = store::WriteInt(m_file, kSection, kCount, count);
    NoteCount(count);
    if (written && store::ReadInt(m_file, kSection, kCount, 0) == count) return true;
    return ReportQueueFileError();
}

void SendQueue::NoteCount(int32_t count) {
    std::lock_guard lock(m_lock);
    if (count <= 0) {
        m_itemShare = 1.0;
        m_itemBase = 0.0;
        return;
    }
    if (1.0 / count < m_itemShare) m_itemShare = 1.0 / count;
    if (!(m_itemShare > 0.0)) m_itemShare = 1.0;
    m_itemBase = (1.0 / m_itemShare - count) * m_itemShare;
}

bool SendQueue::ReportQueueFileError() {
    if (m_onError) m_onError(kQueueFileError);
    return false;
}

std::optional<QueueEntry> SendQueue::Head() {
    if (Count() <= 0) return std::nullopt;
    // Only the worker removes the head, and an enqueue touches only entries past the count.
    return QueueEntry{store::ReadText(m_file, kSection, FileKey(0)),
                      store::ReadText(m_file, kSection, SendToKey(0)),
                      static_cast<uint32_t>(store::ReadInt(m_file, kSection, IdKey(0), 0))};
}

std::vector<QueueEntry> SendQueue::Entries() {
    // One version of the file, so a head removed meanwhile does not show an entry twice, read
    // in one pass however many entries the count claims.
    const platform::ProfileDocument doc = platform::profile::ReadDocument(m_file);
    const size_t count = static_cast<size_t>(std::min(StoredCount(doc), kMaxQueueEntries));
    std::vector<QueueEntry> entries(count);
    // The first of keys that appear twice counts, as for every reader of the file.
    std::vector<std::array<bool, 3>> seen(count);
    for (const auto& [key, value] : doc.Entries(kSection)) {
        const auto parts = ParseEntryKey(key);
        if (!parts || static_cast<size_t>(parts->index) >= count) continue;
        if (std::exchange(seen[parts->index][parts->field], true)) continue;
        const std::string text = value.substr(0, store::kMaxValueLength);
        QueueEntry& entry = entries[parts->index];
        switch (parts->field) {
            case kFileField:
                entry.audioFile = text;
                break;
            case kSendToField:
                entry.recipientFile = text;
                break;
            case kIdField:
                entry.userNumber = static_cast<uint32_t>(store::ParseInt(text));
                break;
        }
    }
    return entries;
}

bool SendQueue::RemoveHead() {
    int32_t last = -1;
    // The move forward and the new count in one replace: a crash never leaves the count
    // naming an entry that was already moved away. The head's keys go and every later entry's
    // keys are numbered one lower, in one pass, so a damaged count costs no more than the
    // lines the file holds, and values move exactly as they are.
    const bool written = platform::profile::Edit(m_file, [&](platform::ProfileDocument& doc) {
        last = std::min(StoredCount(doc), kMaxQueueEntries) - 1;
        if (last < 0) return false;
        doc.RenameKeys(kSection, [&](std::string_view key) -> std::optional<std::string> {
            const auto parts = ParseEntryKey(key);
            if (!parts || parts->index > last) return std::nullopt;
            if (parts->index == 0) return std::string();
            return store::EntryKey(kFieldNames[parts->field], parts->index - 1);
        });
        doc.Set(kSection, kCount, std::to_string(last));
        return true;
    });
    if (!written) return ReportQueueFileError();
    if (last < 0) return false;
    NoteCount(last);
    return true;
}

}  // namespace send
