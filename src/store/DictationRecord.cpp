#include "store/DictationRecord.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <limits>

#include "platform/AtomicFile.h"
#include "platform/ProfileFile.h"
#include "platform/UniqueFd.h"
#include "platform/WallClock.h"
#include "store/DictationFiles.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"

namespace store {

namespace {

// Notes are typed text; anything larger is not a notes file.
constexpr size_t kMaxNotesSize = 16 * 1024 * 1024;

bool AnyFileExists(const DictationPaths& paths) {
    return ::access(paths.info.c_str(), F_OK) == 0 || ::access(paths.audio.c_str(), F_OK) == 0 ||
           ::access(paths.notes.c_str(), F_OK) == 0;
}

bool IsTaken(const CurrentUserRecord& user, int32_t number) {
    return AnyFileExists(DictationPathsIn(user.currentFolder, number)) ||
           AnyFileExists(DictationPathsIn(user.sentFolder, number));
}

}  // namespace

std::string DefaultDictationName(int32_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "Dictation %.3ld", static_cast<long>(number % 1000));
    return name;
}

int32_t PeekDictationNumber(const CurrentUserRecord& user) {
    int32_t number = ReadInt(user.userFile, user_dat::kNextNumber);
    if (number < 1) number = 1;
    while (IsTaken(user, number)) {
        if (number == std::numeric_limits<int32_t>::max()) return 0;
        ++number;
    }
    return number == std::numeric_limits<int32_t>::max() ? 0 : number;
}

int32_t TakeDictationNumber(const CurrentUserRecord& user) {
    const int32_t number = PeekDictationNumber(user);
    if (number == 0 || !WriteInt(user.userFile, user_dat::kNextNumber, number + 1)) return 0;
    return number;
}

int32_t CreateDictation(const CurrentUserRecord& user) {
    const int32_t number = TakeDictationNumber(user);
    if (number == 0) return 0;
    const std::string info = DictationPathsIn(user.currentFolder, number).info;
    const bool written = platform::profile::Edit(info, [&](platform::ProfileDocument& doc) {
        doc.Set(info_dat::kSection, info_dat::kName, DefaultDictationName(number));
        doc.Set(info_dat::kSection, info_dat::kNumber, std::to_string(number));
        doc.Set(info_dat::kSection, info_dat::kDate, std::to_string(platform::LocalStampNow()));
        return true;
    });
    return written ? number : 0;
}

bool RenameDictation(const CurrentUserRecord& user, int32_t number, std::string_view name) {
    const std::string info = DictationPathsIn(user.currentFolder, number).info;
    return WriteText(info, info_dat::kSection, info_dat::kName, name);
}

bool SetPriority(const CurrentUserRecord& user, int32_t number, std::string_view priority) {
    const std::string info = DictationPathsIn(user.currentFolder, number).info;
    return WriteText(info, info_dat::kSection, info_dat::kPriority, priority);
}

void DeleteDictation(const CurrentUserRecord& user, int32_t number) {
    const DictationPaths paths = DictationPathsIn(user.currentFolder, number);
    ::unlink(paths.audio.c_str());
    ::unlink(paths.info.c_str());
    ::unlink(paths.notes.c_str());
    platform::profile::Flush(paths.info);
}

std::string LoadNotes(const CurrentUserRecord& user, int32_t number) {
    const std::string path = DictationPathsIn(user.currentFolder, number).notes;
    platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return {};
    std::string text;
    char buffer[16384];
    ssize_t n;
    while ((n = ::read(fd.Get(), buffer, sizeof buffer)) > 0) {
        const std::string_view chunk(buffer, static_cast<size_t>(n));
        const size_t zero = chunk.find('\0');
        text.append(chunk.substr(0, zero));
        if (zero != std::string_view::npos || text.size() > kMaxNotesSize) break;
    }
    return text;
}

bool SaveNotes(const CurrentUserRecord& user, int32_t number, std::string_view text) {
    std::string content(text);
    content.push_back('\0');
    return platform::ReplaceFileContents(DictationPathsIn(user.currentFolder, number).notes,
                                         content);
}

}  // namespace store
