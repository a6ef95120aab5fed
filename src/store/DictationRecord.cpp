#include "store/DictationRecord.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <utility>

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

// Adds every number the files of `folder` claim. A folder that does not exist claims none;
// false (errno in `error`) for one that cannot be read.
bool CollectClaims(const std::string& folder, std::unordered_set<int32_t>& claimed, int& error) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) {
        error = errno;
        return errno == ENOENT;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) break;
        const std::string_view name(entry->d_name);
        if (name.front() == '.') continue;
        if (const int32_t number = NumberOfFileName(name); number > 0) claimed.insert(number);
        if (name.ends_with(".dat")) {
            const int32_t number =
                ReadInt(folder + entry->d_name, info_dat::kSection, info_dat::kNumber, 0);
            if (number > 0) claimed.insert(number);
        }
    }
    error = errno;
    return errno == 0;
}

void Report(int* error, int value) {
    if (error) *error = value;
}

// Removes a file; true when it is gone (or was never there).
bool RemoveFile(const std::string& path, int* error) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    Report(error, errno);
    return false;
}

// Why a file could not be written, in the words of a message.
std::string WriteCause(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return "the disk is full";
        case EROFS:
        case EACCES:
        case EPERM:
            return "its folder is read-only";
        default:
            return error != 0 ? std::strerror(error) : "unknown error";
    }
}

bool Fail(NumberProblem* problem, NumberProblem::Kind kind, NumberProblem::Place place, int error) {
    if (problem) *problem = NumberProblem{kind, place, error};
    return false;
}

std::string PlaceName(NumberProblem::Place place) {
    switch (place) {
        case NumberProblem::kCurrentFolder:
            return "The folder of your dictations (Current)";
        case NumberProblem::kSentFolder:
            return "The folder of your sent dictations (Sent)";
        case NumberProblem::kUserFile:
            return "Your user file (user.dat)";
        case NumberProblem::kInfoFile:
            return "The new dictation's info file";
        case NumberProblem::kNowhere:
            break;
    }
    return "A file";
}

}  // namespace

std::string DescribeNumberProblem(const NumberProblem& problem) {
    const std::string cause = problem.error != 0 ? std::strerror(problem.error) : "unknown error";
    switch (problem.kind) {
        case NumberProblem::kNone:
            return {};
        case NumberProblem::kUsedUp:
            return "No dictation number is free: the dictation counter is at its limit.";
        case NumberProblem::kUnreadable:
            return PlaceName(problem.place) + " cannot be read (" + cause +
                   ").\n\nOrvane must see the dictations in it to give a new one a number of "
                   "its own.";
        case NumberProblem::kNotStored:
            return PlaceName(problem.place) + " cannot be written (" + WriteCause(problem.error) +
                   ").";
    }
    return {};
}

std::string DefaultDictationName(int32_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "Dictation %.3ld", static_cast<long>(number % 1000));
    return name;
}

int32_t PeekDictationNumber(const CurrentUserRecord& user, NumberProblem* problem) {
    std::unordered_set<int32_t> claimed;
    const std::pair<const std::string&, NumberProblem::Place> folders[] = {
        {user.currentFolder, NumberProblem::kCurrentFolder},
        {user.sentFolder, NumberProblem::kSentFolder}};
    for (const auto& [folder, place] : folders) {
        int error = 0;
        if (!CollectClaims(folder, claimed, error)) {
            Fail(problem, NumberProblem::kUnreadable, place, error);
            return 0;
        }
    }
    int32_t number = ReadInt(user.userFile, user_dat::kNextNumber);
    if (number < 1) number = 1;
    while (number <= kMaxDictationNumber && claimed.contains(number)) ++number;
    if (number > kMaxDictationNumber) {
        Fail(problem, NumberProblem::kUsedUp, NumberProblem::kNowhere, 0);
        return 0;
    }
    return number;
}

int32_t TakeDictationNumber(const CurrentUserRecord& user, NumberProblem* problem) {
    const int32_t number = PeekDictationNumber(user, problem);
    if (number == 0) return 0;
    if (!WriteInt(user.userFile, user_dat::kNextNumber, number + 1)) {
        Fail(problem, NumberProblem::kNotStored, NumberProblem::kUserFile,
             platform::profile::LastWriteError());
        return 0;
    }
    return number;
}

int32_t CreateDictation(const CurrentUserRecord& user, NumberProblem* problem,
                        std::string (*nameFor)(int32_t number)) {
    const int32_t number = TakeDictationNumber(user, problem);
    if (number == 0) return 0;
    const std::string info = DictationPathsIn(user.currentFolder, number).info;
    const bool written = platform::profile::Edit(info, [&](platform::ProfileDocument& doc) {
        doc.Set(info_dat::kSection, info_dat::kName, nameFor(number));
        doc.Set(info_dat::kSection, info_dat::kNumber, std::to_string(number));
        doc.Set(info_dat::kSection, info_dat::kDate, std::to_string(platform::LocalStampNow()));
        return true;
    });
    if (written) return number;
    Fail(problem, NumberProblem::kNotStored, NumberProblem::kInfoFile,
         platform::profile::LastWriteError());
    return 0;
}

bool RenameDictation(const CurrentUserRecord& user, int32_t number, std::string_view name,
                     int* error) {
    const std::string info = DictationPathsIn(user.currentFolder, number).info;
    if (WriteText(info, info_dat::kSection, info_dat::kName, name)) return true;
    Report(error, platform::profile::LastWriteError());
    return false;
}

bool SetPriority(const CurrentUserRecord& user, int32_t number, std::string_view priority,
                 int* error) {
    const std::string info = DictationPathsIn(user.currentFolder, number).info;
    if (WriteText(info, info_dat::kSection, info_dat::kPriority, priority)) return true;
    Report(error, platform::profile::LastWriteError());
    return false;
}

bool DeleteDictation(const CurrentUserRecord& user, int32_t number, int* error) {
    const DictationPaths paths = DictationPathsIn(user.currentFolder, number);
    const bool gone = RemoveFile(paths.audio, error) && RemoveFile(paths.notes, error) &&
                      RemoveFile(paths.info, error);
    platform::profile::Flush(paths.info);
    return gone;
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

bool SaveNotes(const CurrentUserRecord& user, int32_t number, std::string_view text, int* error) {
    std::string content(text);
    content.push_back('\0');
    if (platform::ReplaceFileContents(DictationPathsIn(user.currentFolder, number).notes, content))
        return true;
    Report(error, errno);
    return false;
}

}  // namespace store
