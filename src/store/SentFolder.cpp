#include "store/SentFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <memory>

#include "audio/WaveRepair.h"
#include "platform/ProfileFile.h"
#include "platform/WallClock.h"
#include "store/DictationFiles.h"

namespace store {

namespace {

constexpr uint32_t kSentLifetimeHigh = 2000;  // about 9.94 days in 2^32 × 100 ns units
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;

// Moves a file over another of the same name; a missing source leaves the target alone.
void MoveReplacing(const std::string& from, const std::string& to) {
    ::rename(from.c_str(), to.c_str());
}

// When the file came into the Sent folder: its change time, which moving it there sets. Its
// creation time would be the recording's, so a dictation recorded ten days before it was sent
// would lose its sound at the next send, before the typist had it.
bool ArrivalTime(int dirFd, const char* name, timespec& arrived) {
    struct stat info {};
    if (::fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    arrived = info.st_ctim;
    return S_ISREG(info.st_mode);
}

}  // namespace

uint32_t FileTimeHigh(int64_t secondsSince1970, int64_t nanoseconds) {
    const int64_t units =
        (secondsSince1970 + kSecondsFrom1601To1970) * 10000000 + nanoseconds / 100;
    return units < 0 ? 0 : static_cast<uint32_t>(static_cast<uint64_t>(units) >> 32);
}

void CleanOutSentFolder(const std::string& sentFolder, int64_t now) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(sentFolder.c_str()), ::closedir);
    if (!dir) return;
    const uint32_t nowHigh = FileTimeHigh(now);
    while (const dirent* entry = ::readdir(dir.get())) {
        if (entry->d_name[0] == '.') continue;
        timespec arrived{};
        if (!ArrivalTime(::dirfd(dir.get()), entry->d_name, arrived)) continue;
        const uint32_t arrivedHigh = FileTimeHigh(arrived.tv_sec, arrived.tv_nsec);
        if (arrivedHigh == 0 || nowHigh <= arrivedHigh) continue;
        if (nowHigh - arrivedHigh > kSentLifetimeHigh)
            ::unlinkat(::dirfd(dir.get()), entry->d_name, 0);
    }
}

EnqueueResult MoveToSent(const CurrentUserRecord& user, int32_t number, int32_t recipient,
                         std::string_view recipientDescription, DictationQueue& queue) {
    if (!queue.HasRoom()) return {EnqueueResult::kFull, 0};
    CleanOutSentFolder(user.sentFolder, static_cast<int64_t>(std::time(nullptr)));
    const DictationPaths current = DictationPathsIn(user.currentFolder, number);
    const DictationPaths sent = DictationPathsIn(user.sentFolder, number);

    MoveReplacing(current.notes, sent.notes);
    platform::profile::Flush(current.info);
    MoveReplacing(current.info, sent.info);
    platform::profile::Flush(current.info);
    const bool marked = platform::profile::Edit(sent.info, [&](platform::ProfileDocument& doc) {
        doc.Set(info_dat::kSection, info_dat::kSendDate, std::to_string(platform::LocalStampNow()));
        doc.Set(info_dat::kSection, info_dat::kRecipient, recipientDescription);
        doc.Set(info_dat::kSection, info_dat::kSendStatus, kStatusSending);
        return true;
    });
    (void)marked;  // the send worker still sends it; only the status display would lag
    // A recording cut short by a crash goes with a header that says what it holds.
    audio::RepairWaveLength(current.audio);
    MoveReplacing(current.audio, sent.audio);
    const EnqueueResult queued = queue.EnqueueDictation(sent.audio, recipient);
    platform::profile::Flush(sent.info);
    if (queued.Queued()) return queued;

    // Not queued: back to Current as it was, so it is neither lost in Sent nor sent later.
    const bool unmarked = platform::profile::Edit(sent.info, [](platform::ProfileDocument& doc) {
        bool changed = false;
        for (const auto key : {info_dat::kSendDate, info_dat::kRecipient, info_dat::kSendStatus})
            changed = doc.Remove(info_dat::kSection, key) || changed;
        return changed;
    });
    (void)unmarked;  // the list does not show the send keys of a dictation in Current
    RecoverFromSent(user, number);
    return queued;
}

void RecoverFromSent(const CurrentUserRecord& user, int32_t number) {
    const DictationPaths current = DictationPathsIn(user.currentFolder, number);
    const DictationPaths sent = DictationPathsIn(user.sentFolder, number);
    MoveReplacing(sent.notes, current.notes);
    platform::profile::Flush(sent.info);
    MoveReplacing(sent.info, current.info);
    platform::profile::Flush(current.info);
    MoveReplacing(sent.audio, current.audio);
}

}  // namespace store
