#include "send/SentWork.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "store/DictationFiles.h"
#include "store/ProfileValues.h"

namespace send {

namespace {

bool IsInfoFileName(std::string_view name) {
    return name.size() > 4 && name.substr(name.size() - 4) == ".dat" && name.front() != '.';
}

// The number of "NNNNNNNN.dat"; 0 for other names.
int32_t NumberOfFileName(const std::string& infoFile) {
    const std::string name = infoFile.substr(infoFile.find_last_of('/') + 1);
    if (name.size() != 12 || name.compare(8, 4, ".dat") != 0) return 0;
    if (!std::all_of(name.begin(), name.begin() + 8, [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return store::ParseInt(name.substr(0, 8));
}

}  // namespace

SentWorkLine ReadSentWorkLine(const std::string& infoFile, platform::Stamp now) {
    using namespace store::info_dat;
    platform::Stamp sent = store::ReadInt(infoFile, kSection, kSendDate, 0);
    if (sent < 1) sent = now;
    const platform::WallClockFields date = platform::FieldsFromStamp(sent);
    char day[16];
    std::snprintf(day, sizeof day, "%.4d-%.2d-%.2d", date.year, date.month, date.day);
    SentWorkLine line;
    line.text =
        std::string(day) + " " + store::ReadText(infoFile, kSection, kName, "Unknown Name") +
        ": Sent to [" + store::ReadText(infoFile, kSection, kRecipient, "Unknown Recipient") +
        "] status [" + store::ReadText(infoFile, kSection, kSendStatus, "Unknown Status") + "]";
    line.number = store::ReadInt(infoFile, kSection, kNumber, 0);
    if (line.number <= 0) line.number = NumberOfFileName(infoFile);
    return line;
}

std::vector<SentWorkLine> ListSentWork(const std::string& sentFolder, platform::Stamp now) {
    std::vector<SentWorkLine> lines;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(sentFolder.c_str()), ::closedir);
    if (!dir) return lines;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (!IsInfoFileName(entry->d_name)) continue;
        const std::string info = sentFolder + entry->d_name;
        lines.push_back(ReadSentWorkLine(info, now));
        // Another thread or program may change it before the next look.
        store::FlushProfile(info);
    }
    std::sort(lines.begin(), lines.end(),
              [](const SentWorkLine& a, const SentWorkLine& b) { return a.text < b.text; });
    return lines;
}

}  // namespace send
