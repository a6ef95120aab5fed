#include "store/RecordingRepair.h"

#include <dirent.h>

#include <memory>
#include <string>

#include "audio/WaveRepair.h"
#include "store/DictationFiles.h"

namespace store {

namespace {

void RepairFolder(const std::string& folder) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (IsDictationFile(entry->d_name, ".wav")) audio::RepairWaveLength(folder + entry->d_name);
    }
}

}  // namespace

void RepairRecordings(const CurrentUserRecord& user) {
    RepairFolder(user.currentFolder);
    RepairFolder(user.sentFolder);
}

}  // namespace store
