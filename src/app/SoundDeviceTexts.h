#pragma once

// What the author is told when the sound card cannot play or record.
namespace app {

inline constexpr const char* kPlaybackErrorText =
    "Unable to start playback.\n\nThis might mean you do not have a sound card installed or the "
    "sound card is being used by another application. Please check the Hardware Settings.";
inline constexpr const char* kRecordErrorText =
    "Unable to start record device.\n\nThis might mean you do not have a sound card installed or "
    "the sound card is being used by another application. Please check the Hardware Settings.";
inline constexpr const char* kSoundDeviceErrorTitle = "Sound Device Error";

}  // namespace app
