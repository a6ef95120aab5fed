/*
 * Imports an MP3 or wave file as a new dictation of the current user. It opens the source, peeks
 * at the next dictation number, writes the info file, then copies the audio through a copier into
 * a 16-bit mono wave at the source's rate. Only after all of that does it advance the user's next
 * number. Every failure after the info file is attempted removes both files and returns number 0
 * with the cause, which LoadFailureText turns into the message shown.
 */
#include "import/LoadAudioFile.h"

#include <unistd.h>

#include <filesystem>

#include "audio/WaveFile.h"
#include "import/Mp3Source.h"
#include "platform/ProfileFile.h"
#include "platform/WallClock.h"
#include "store/DictationFiles.h"
#include "store/DictationRecord.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"
#include "store/StorageError.h"

namespace import {

namespace {

// Number 0 in the outcome means no dictation was made.
LoadOutcome Failed(LoadFailure failure, int error = 0, store::NumberProblem numberProblem = {}) {
    return LoadOutcome{0, failure, error, numberProblem};
}

// What a copy that did not finish means for the load.
LoadOutcome CopyFailure(audio::CopyResult result, const audio::AudioSink& sink) {
    // A missing source and a stalled stream both mean the file could not be read. Every other
    // result, kWriteFailed included, is a write failure carrying the sink's error code.
    switch (result) {
        case audio::CopyResult::kCancelled:
            return Failed(LoadFailure::kCancelled);
        case audio::CopyResult::kUnconvertible:
            return Failed(LoadFailure::kUnconvertible);
        case audio::CopyResult::kNoSource:
        case audio::CopyResult::kStalled:
            return Failed(LoadFailure::kUnreadable);
        default:
            return Failed(LoadFailure::kNotWritten, sink.Error());
    }
}

}  // namespace

std::string LoadFailureText(const LoadOutcome& outcome) {
    switch (outcome.failure) {
        case LoadFailure::kNone:
            return {};
        case LoadFailure::kNoNumber:
            return store::DescribeNumberProblem(outcome.numberProblem);
        case LoadFailure::kUnreadable:
            return "The file is missing or is not a sound file Orvane can read.";
        case LoadFailure::kUnconvertible:
            return "Its channels or sample rate cannot be converted for a dictation.";
        case LoadFailure::kCancelled:
            return "Loading was cancelled.";
        case LoadFailure::kNotWritten:
            break;
    }
    // A write failure without an error code gets the generic text.
    if (outcome.error == 0) return "The dictation could not be written.";
    return store::StorageErrorText(outcome.error);
}

LoadOutcome LoadAudioFile(const store::CurrentUserRecord& user, const std::string& path,
                          const CopyProgress& progress) {
    // The copier captures `progress` by reference, which holds because the copier is only called
    // inside this call.
    return LoadAudioFile(
        user, path,
        AudioCopier([&](const audio::AudioSourcePtr& source, const audio::AudioSinkPtr& sink) {
            return CopyAudio(source, sink, progress);
        }));
}

LoadOutcome LoadAudioFile(const store::CurrentUserRecord& user, const std::string& path,
                          const AudioCopier& copy) {
    const std::filesystem::path source(path);
    const audio::AudioSourcePtr input =
        HasMp3Extension(path) ? OpenMp3Source(path) : audio::OpenWaveSource(path);
    if (!input || !input->IsValid()) return Failed(LoadFailure::kUnreadable);

    store::NumberProblem numberProblem;
    // The number is only peeked here; it is taken when the next number is written after the copy
    // succeeds. A load that fails earlier therefore leaves the number free for the next one.
    const int32_t number = store::PeekDictationNumber(user, &numberProblem);
    if (number == 0) return Failed(LoadFailure::kNoNumber, 0, numberProblem);
    const store::DictationPaths files = store::DictationPathsIn(user.currentFolder, number);
    const auto removeFiles = [&] {
        ::unlink(files.audio.c_str());
        ::unlink(files.info.c_str());
        platform::profile::Flush(files.info);
    };
    const bool written = platform::profile::Edit(files.info, [&](platform::ProfileDocument& doc) {
        // The name is the file name without folder or extension: "/tmp/Meeting 3.mp3" gives
        // "Meeting 3".
        doc.Set(store::info_dat::kSection, store::info_dat::kName, source.stem().string());
        doc.Set(store::info_dat::kSection, store::info_dat::kNumber, std::to_string(number));
        doc.Set(store::info_dat::kSection, store::info_dat::kDate,
                std::to_string(platform::LocalStampNow()));
        return true;
    });
    if (!written) {
        const int error = platform::profile::LastWriteError();
        removeFiles();
        return Failed(LoadFailure::kNotWritten, error);
    }

    // The sink keeps the source's sample rate, so the copy converts only channels and level.
    audio::AudioSinkPtr output = audio::CreateWaveSink(files.audio, input->SampleRate(), 0, 16, 1);
    // A copy that could not be written whole (a full disk) is a failed load.
    audio::CopyResult copied = copy(input, output);
    // A copy that finished but whose sink cannot finish counts as a write failure, so the
    // dictation is dropped.
    if (copied == audio::CopyResult::kCopied && !output->Finish())
        copied = audio::CopyResult::kWriteFailed;
    if (copied != audio::CopyResult::kCopied) {
        const LoadOutcome failure = CopyFailure(copied, *output);
        // The sink is released before its file is unlinked.
        output.reset();
        removeFiles();
        return failure;
    }
    output.reset();
    // If the next number cannot be recorded, the dictation is removed rather than left under a
    // number the next load would take again.
    if (!store::WriteInt(user.userFile, store::user_dat::kNextNumber, number + 1)) {
        const int error = platform::profile::LastWriteError();
        removeFiles();
        return Failed(LoadFailure::kNotWritten, error);
    }
    return LoadOutcome{number, LoadFailure::kNone, 0, {}};
}

}  // namespace import
