#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace store {

// A dictation is three files named by its number as 8 digits: the info file (.dat, profile
// format, section "file"), the audio (.wav) and the notes (.txt, the text and one zero byte).
struct DictationPaths {
    std::string info;
    std::string audio;
    std::string notes;
};

// `folder` ends in "/" (a user's Current or Sent folder).
DictationPaths DictationPathsIn(const std::string& folder, int32_t number);
std::string DictationBaseName(int32_t number);  // "00001234"
// The info file beside a dictation's audio file: the same path with ".dat" for its extension.
std::string InfoFileBeside(const std::string& audioFile);
// The dictation number a file name ("00001234.wav", no folder) claims: 8 digits or more and
// an extension; 0 for any other name.
int32_t NumberOfFileName(std::string_view name);
// Whether a file name is a dictation's file with that extension (".wav"): "00001234.wav".
bool IsDictationFile(std::string_view name, std::string_view extension);

// Keys of the info file.
namespace info_dat {
inline constexpr std::string_view kSection = "file";
inline constexpr std::string_view kName = "name";
inline constexpr std::string_view kNumber = "number";
inline constexpr std::string_view kDate = "date";
inline constexpr std::string_view kPriority = "priority";
inline constexpr std::string_view kSendDate = "senddate";
inline constexpr std::string_view kRecipient = "recipient";
inline constexpr std::string_view kSendStatus = "sendstatus";
}  // namespace info_dat

inline constexpr std::string_view kPriorityHigh = "High";
inline constexpr std::string_view kPriorityNormal = "Normal";
inline constexpr std::string_view kPriorityLow = "Low";

inline constexpr std::string_view kStatusSending = "Sending";
inline constexpr std::string_view kStatusSent = "Sent";
inline constexpr std::string_view kStatusSendFailed = "Send Failed";

}  // namespace store
