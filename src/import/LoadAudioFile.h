#pragma once

#include <cstdint>
#include <string>

#include "import/CopyAudio.h"
#include "store/Installation.h"

namespace import {

// Loads a WAV file as a new dictation of the user: writes the info file (named after the
// file, without folder and extension), copies the audio into the Current folder as 16-bit mono
// PCM at the file's own sample rate, and advances the dictation counter. On failure or cancel
// the new dictation's files are deleted and the counter stays. Returns the new number, or 0.
int32_t LoadAudioFile(const store::CurrentUserRecord& user, const std::string& path,
                      const CopyProgress& progress = {});

}  // namespace import
