#include "store/DictationList.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <unordered_set>

#include "audio/FrameTicks.h"
#include "audio/WaveFile.h"
#include "platform/ProfileFile.h"
#include "platform/UniqueFd.h"
#include "platform/WallClock.h"
#include "store/DictationFiles.h"
#include "store/ProfileValues.h"

namespace store {

namespace {

constexpr size_t kNotesPreviewBytes = 127;

std::string NotesPreview(const std::string& notesFile) {
    platform::UniqueFd fd(::open(notesFile.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return {};
    char buffer[kNotesPreviewBytes];
    const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    std::string preview;
    for (ssize_t i = 0; i < n && buffer[i] != '\0'; ++i) {
        const auto c = static_cast<unsigned char>(buffer[i]);
        preview.push_back(c < ' ' ? ' ' : buffer[i]);
    }
    return preview;
}

// The number of an info or audio file named "NNNNNNNN.dat" or ".wav"; 0 for other names.
int32_t NumberOfDictationFile(std::string_view name, std::string_view extension) {
    return IsDictationFile(name, extension) ? NumberOfFileName(name) : 0;
}

std::string FileName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return path.substr(slash == std::string::npos ? 0 : slash + 1);
}

// Gives the audio of dictation `number` an info file that lists it: its own number and, where
// missing, a name and the audio's time. Keys already there stay.
bool GiveInfoFile(const DictationPaths& paths, int32_t number) {
    struct stat audio {};
    const platform::Stamp date = ::stat(paths.audio.c_str(), &audio) == 0
                                     ? platform::LocalStampAt(audio.st_mtime)
                                     : platform::LocalStampNow();
    return platform::profile::Edit(paths.info, [&](platform::ProfileDocument& doc) {
        doc.Set(info_dat::kSection, info_dat::kNumber, std::to_string(number));
        const auto name = doc.Get(info_dat::kSection, info_dat::kName);
        if (!name || name->empty())
            doc.Set(info_dat::kSection, info_dat::kName, RecoveredName(number));
        if (!doc.Get(info_dat::kSection, info_dat::kDate))
            doc.Set(info_dat::kSection, info_dat::kDate, std::to_string(date));
        return true;
    });
}

bool EndsWithDat(const char* name) {
    const std::string_view n(name);
    return n.size() > 4 && n.substr(n.size() - 4) == ".dat" && n.front() != '.';
}

}  // namespace

std::string FormatListLength(int64_t ticks) {
    const int64_t seconds = ticks < 0 ? 0 : ticks / 10000;
    char text[32];
    std::snprintf(text, sizeof text, "%.2lld:%.2lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

int64_t AudioLengthTicks(const std::string& audioFile) {
    const audio::AudioSourcePtr source = audio::OpenWaveSource(audioFile);
    if (!source) return 0;
    return audio::FramesToTicks(source->GetLength(), source->SampleRate());
}

DictationListing ReadDictationListing(const std::string& infoFile, DateOrder order) {
    DictationListing row;
    row.number = ReadInt(infoFile, info_dat::kSection, info_dat::kNumber, 0);
    if (row.number <= 0) row.number = NumberOfDictationFile(FileName(infoFile), ".dat");
    row.name = ReadText(infoFile, info_dat::kSection, info_dat::kName);
    row.date = ReadInt(infoFile, info_dat::kSection, info_dat::kDate, 0);
    row.dateText = FormatListDate(row.date, order);
    row.timeText = FormatListTime(row.date);
    row.priority = ReadText(infoFile, info_dat::kSection, info_dat::kPriority, kPriorityNormal);

    const std::string folder = infoFile.substr(0, infoFile.find_last_of('/') + 1);
    const DictationPaths paths = DictationPathsIn(folder, row.number);
    row.lengthTicks = AudioLengthTicks(paths.audio);
    row.lengthText = FormatListLength(row.lengthTicks);
    row.notesPreview = NotesPreview(paths.notes);
    return row;
}

std::string RecoveredName(int32_t number) {
    return "Recovered recording " + std::to_string(number);
}

std::vector<DictationListing> ListDictations(const std::string& folder, DateOrder order) {
    std::vector<DictationListing> rows;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return rows;
    std::unordered_set<int32_t> listed;
    std::vector<int32_t> audio;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (const int32_t number = NumberOfDictationFile(entry->d_name, ".wav"); number > 0)
            audio.push_back(number);
        if (!EndsWithDat(entry->d_name)) continue;
        DictationListing row = ReadDictationListing(folder + entry->d_name, order);
        if (!listed.insert(row.number).second) continue;
        rows.push_back(std::move(row));
    }
    for (const int32_t number : audio) {
        if (listed.contains(number)) continue;
        const DictationPaths paths = DictationPathsIn(folder, number);
        // Listed even when its info file cannot be written (a read-only folder).
        const bool written = GiveInfoFile(paths, number);
        DictationListing row = ReadDictationListing(paths.info, order);
        row.number = number;
        if (!written && row.name.empty()) row.name = RecoveredName(number);
        listed.insert(number);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace store
