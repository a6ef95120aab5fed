#include "import/LoadAudioFile.h"

#include <unistd.h>

#include <filesystem>

#include "audio/WaveFile.h"
#include "platform/ProfileFile.h"
#include "platform/WallClock.h"
#include "store/DictationFiles.h"
#include "store/DictationRecord.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"

namespace import {

namespace {

constexpr uint32_t kRateWhenUnreadable = 44100;

bool IsMp3(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".mp3";
}

}  // namespace

int32_t LoadAudioFile(const store::CurrentUserRecord& user, const std::string& path,
                      const CopyProgress& progress) {
    const int32_t number = store::PeekDictationNumber(user);
    if (number == 0) return 0;
    const store::DictationPaths files = store::DictationPathsIn(user.currentFolder, number);
    const std::filesystem::path source(path);
    const bool written = platform::profile::Edit(files.info, [&](platform::ProfileDocument& doc) {
        doc.Set(store::info_dat::kSection, store::info_dat::kName, source.stem().string());
        doc.Set(store::info_dat::kSection, store::info_dat::kNumber, std::to_string(number));
        doc.Set(store::info_dat::kSection, store::info_dat::kDate,
                std::to_string(platform::LocalStampNow()));
        return true;
    });

    // MP3 files need the MP3 decoder; until then they do not open.
    const audio::AudioSourcePtr input = IsMp3(source) ? nullptr : audio::OpenWaveSource(path);
    audio::AudioSinkPtr output = audio::CreateWaveSink(
        files.audio, input ? input->SampleRate() : kRateWhenUnreadable, 0, 16, 1);
    // A copy that could not be written whole (a full disk) is a failed load.
    const bool copied = written &&
                        CopyAudio(input, output, progress) == audio::CopyResult::kCopied &&
                        output->Finish();
    output.reset();

    if (!copied || !store::WriteInt(user.userFile, store::user_dat::kNextNumber, number + 1)) {
        ::unlink(files.audio.c_str());
        ::unlink(files.info.c_str());
        platform::profile::Flush(files.info);
        return 0;
    }
    return number;
}

}  // namespace import
