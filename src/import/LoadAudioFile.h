#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "import/CopyAudio.h"
#include "store/DictationRecord.h"
#include "store/Installation.h"

namespace import {

enum class LoadFailure : uint8_t {
    kNone,
    kNoNumber,       // no dictation number can be had: `numberProblem` says why
    kUnreadable,     // the file is missing or not a sound file the program reads
    kUnconvertible,  // its channels or sample rate cannot be brought to a dictation's
    kNotWritten,     // a file of the new dictation could not be written; `error` says why
    kCancelled,      // the progress callback asked to stop
};

struct LoadOutcome {
    int32_t number = 0;  // the new dictation; 0 when loading failed
    LoadFailure failure = LoadFailure::kNone;
    int error = 0;  // with kNotWritten: the errno of the write that failed, 0 when unknown
    store::NumberProblem numberProblem;  // with kNoNumber
};

// Why a load failed, as a sentence for the author ("The disk is full."); empty after success.
std::string LoadFailureText(const LoadOutcome& outcome);

// Copies a source into a sink as CopyAudio does (the window runs the copy under its progress
// window).
using AudioCopier = std::function<audio::CopyResult(const audio::AudioSourcePtr& source,
                                                    const audio::AudioSinkPtr& sink)>;

// Loads a WAV or MP3 file (by its extension, ".mp3" in any case) as a new dictation of the
// user: writes the info file (named after the file, without folder and extension), copies the
// audio through `copy` into the Current folder as 16-bit mono PCM at the file's own sample
// rate, and advances the dictation counter. A file that cannot be read leaves everything as it
// was; on any later failure or cancel the new dictation's files are deleted and the counter
// stays.
[[nodiscard]] LoadOutcome LoadAudioFile(const store::CurrentUserRecord& user,
                                        const std::string& path, const AudioCopier& copy);
// The same with a plain CopyAudio reporting to `progress`.
[[nodiscard]] LoadOutcome LoadAudioFile(const store::CurrentUserRecord& user,
                                        const std::string& path, const CopyProgress& progress = {});

}  // namespace import
