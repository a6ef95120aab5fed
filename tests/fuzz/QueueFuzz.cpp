// The send queue on any queue file: the entries it lists agree with its count and head, and
// taking the head or adding a dictation changes exactly that entry and keeps every other.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/Registry.h"
#include "send/RecipientRecord.h"
#include "send/SendQueue.h"
#include "store/Installation.h"

namespace {

constexpr uint32_t kUser = 12;
constexpr int32_t kRecipient = 3;

bool SameEntry(const send::QueueEntry& a, const send::QueueEntry& b) {
    return a.audioFile == b.audioFile && a.recipientFile == b.recipientFile &&
           a.userNumber == b.userNumber;
}

bool SameEntries(const std::vector<send::QueueEntry>& a, const std::vector<send::QueueEntry>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameEntry);
}

const fuzz::ScratchFolder g_folder;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const store::Installation installation{
        g_folder.Path(), g_folder.Path("settings.ini"),
        platform::Registry({g_folder.Path("m.ini"), {}, g_folder.Path("a.ini")}),
        store::UserRecordFor(g_folder.Path(), kUser)};
    send::SendQueue queue(installation);
    std::ofstream(queue.File(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    const std::vector<send::QueueEntry> entries = queue.Entries();
    const int32_t count = queue.Count();
    FUZZ_CHECK(count >= 0 && count <= send::kMaxQueueEntries);
    FUZZ_CHECK(entries.size() == static_cast<size_t>(count));
    FUZZ_CHECK(queue.HasRoom() == (count < send::kMaxQueueEntries));
    const auto head = queue.Head();
    FUZZ_CHECK(head.has_value() == (count > 0));
    if (head) FUZZ_CHECK(SameEntry(*head, entries.front()));

    // Taking the head moves every later entry forward, exactly as it was.
    std::vector<send::QueueEntry> expected = entries;
    if (count > 0) {
        FUZZ_CHECK(queue.RemoveHead());
        expected.erase(expected.begin());
        FUZZ_CHECK(SameEntries(queue.Entries(), expected));
    } else {
        FUZZ_CHECK(!queue.RemoveHead());
    }

    // A dictation joins at the end, or is refused with nothing changed.
    const std::string audio = g_folder.Path("00000012/Sent/00000007.wav");
    const bool room = queue.HasRoom();
    const store::EnqueueResult result = queue.EnqueueDictation(audio, kRecipient);
    if (room) {
        FUZZ_CHECK(result.Queued());
        expected.push_back(
            {audio, send::RecipientFilePath(installation.dataFolder, kUser, kRecipient), kUser});
    } else {
        FUZZ_CHECK(result.kind == store::EnqueueResult::kFull);
    }
    FUZZ_CHECK(SameEntries(queue.Entries(), expected));
    return 0;
}
