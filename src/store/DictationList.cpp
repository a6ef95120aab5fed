#include "store/DictationList.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <unordered_set>

#include "audio/FrameTicks.h"
#include "audio/WaveFile.h"
#include "platform/UniqueFd.h"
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

// The number in a file name "NNNNNNNN.dat"; 0 when the name is not of that form.
int32_t NumberFromFileName(const std::string& infoFile) {
    const size_t slash = infoFile.find_last_of('/');
    const std::string name = infoFile.substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.size() != 12 || name.compare(8, 4, ".dat") != 0) return 0;
    for (size_t i = 0; i < 8; ++i)
        if (name[i] < '0' || name[i] > '9') return 0;
    return ParseInt(name.substr(0, 8));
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
    if (row.number <= 0) row.number = NumberFromFileName(infoFile);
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

std::vector<DictationListing> ListDictations(const std::string& folder, DateOrder order) {
    std::vector<DictationListing> rows;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return rows;
    std::unordered_set<int32_t> listed;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (!EndsWithDat(entry->d_name)) continue;
        DictationListing row = ReadDictationListing(folder + entry->d_name, order);
        if (!listed.insert(row.number).second) continue;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace store
