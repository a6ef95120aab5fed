#pragma once

#include <string_view>

// The texts the author sees when a dictation cannot be copied into a typist's folder or
// uploaded to a typist's server. The server texts end with what the buttons of the background
// error box do.
namespace send::delivery_text {

inline constexpr std::string_view kCopyFailed = "Unable to copy files over network";
inline constexpr std::string_view kNoInternet =
    "Unable to connect to Internet.\n\nClick OK to continue to attempt to connect when you send "
    "your next file. Click Cancel to clear all pending send files.";
inline constexpr std::string_view kLogOnFailed =
    "Unable to log onto server.\n\nClick OK to continue to attempt to connect when you send your "
    "next file. Click Cancel to clear all pending send files.";
inline constexpr std::string_view kNoDirectory =
    "Unable to find server directory.\n\nClick OK to continue to attempt to connect when you "
    "send your next file. Click Cancel to clear all pending send files.";
inline constexpr std::string_view kUploadFailed =
    "Unable to upload the file to the server.\n\nClick OK to continue to attempt to connect when "
    "you send your next file. Click Cancel to clear all pending send files.";

}  // namespace send::delivery_text
