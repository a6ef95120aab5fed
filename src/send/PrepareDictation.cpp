#include "send/PrepareDictation.h"

#include <cinttypes>
#include <cstdio>

#include "platform/WallClock.h"
#include "send/DctBuilder.h"
#include "send/ProcessAudio.h"
#include "store/DictationFiles.h"
#include "store/ProfileValues.h"

namespace send {

namespace {

// The conversion reports up to 1/1.1 of this part of the item; the container follows from
// 0.42 of the item.
constexpr double kConversionShare = 0.4;

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string WithoutExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

// "wav00003-01234.wav" and its kin.
std::string OutputName(const char* prefix, uint32_t user, uint32_t number, const char* extension) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%.5" PRIu32 "-%.5" PRIu32 "%s", prefix, user, number,
                  extension);
    return name;
}

audio::WaveFormat RecipientFormat(const RecipientRecord& recipient) {
    return audio::ParseWaveFormat(recipient.audioFormat).value_or(audio::WaveFormat{});
}

// Converts into `destination`, which is deleted again unless the result is kSent.
SendResult Convert(const ItemProgress& item, const std::string& audioFile,
                   const std::string& destination, const RecipientRecord& recipient) {
    const SendResult result = ProcessAudio(item.Span(0.0, kConversionShare), audioFile, destination,
                                           RecipientFormat(recipient));
    if (result != SendResult::kSent) std::remove(destination.c_str());
    return result;
}

}  // namespace

dct::DictationFields ReadDictationFields(const std::string& audioFile, uint32_t userNumber) {
    using namespace store::info_dat;
    const std::string info = store::InfoFileBeside(audioFile);
    dct::DictationFields dictation;
    dictation.userNumber = userNumber;
    dictation.name = store::ReadText(info, kSection, kName);
    dictation.number = static_cast<uint32_t>(store::ReadInt(info, kSection, kNumber, 0));
    dictation.date =
        static_cast<uint32_t>(store::ReadInt(info, kSection, kDate, platform::LocalStampNow()));
    dictation.priority = dct::PriorityByte(store::ReadText(info, kSection, kPriority));
    return dictation;
}

SendResult BuildContainerFor(const ItemProgress& item, const std::string& audioFile,
                             const std::string& container, const dct::DictationFields& dictation,
                             const std::string& userFile, const RecipientRecord& recipient) {
    const std::string compressed = WithoutExtension(audioFile) + ".tmp";
    SendResult result = Convert(item, audioFile, compressed, recipient);
    if (result != SendResult::kSent) return result;
    result = BuildDct(item.Whole(), container, dictation, ReadDctAuthor(userFile),
                      WithoutExtension(audioFile) + ".txt", compressed, recipient);
    std::remove(compressed.c_str());
    if (result != SendResult::kSent) std::remove(container.c_str());
    return result;
}

PreparedFile PrepareForRecipient(const ItemProgress& item, const std::string& audioFile,
                                 uint32_t userNumber, const std::string& userFile,
                                 const RecipientRecord& recipient) {
    const dct::DictationFields dictation = ReadDictationFields(audioFile, userNumber);
    const std::string folder = FolderOf(audioFile);
    const bool asWave = (recipient.flags & kRecipientSendAsWave) != 0;
    const std::string output =
        folder + (asWave ? OutputName("wav", userNumber, dictation.number, ".wav")
                         : OutputName("dct", userNumber, dictation.number, ".dct"));
    const SendResult result =
        asWave ? Convert(item, audioFile, output, recipient)
               : BuildContainerFor(item, audioFile, output, dictation, userFile, recipient);
    if (result != SendResult::kSent) return {result, {}, dictation};
    return {SendResult::kSent, output, dictation};
}

}  // namespace send
