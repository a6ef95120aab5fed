#pragma once

#include <cstdint>
#include <string>

#include "audio/InsertProgress.h"

namespace audio {

enum class InsertResult {
    Done,       // the recording now lies at the insert position, the old rest after it
    Cancelled,  // the user cancelled while the tail was being saved; the dictation is unchanged
    Failed,     // nothing was inserted (see below for the state of the files)
    // The dictation could not be written to the end (a full disk): it is cut at the insert
    // position or somewhere in what followed, with a header that describes what it holds. The
    // tail file holds the dictation's whole rest and the recording file is untouched; the
    // caller must keep both, as they are the only complete copies.
    Incomplete,
};

// Splices a finished recording into a dictation at `insertTicks` (1/10000 s), pushing what
// followed that point back behind the recording.
//
// `dictationPath` must be a 16-bit mono PCM WAV file with its data behind our 46-byte header,
// the layout a sink can cut in place; `recordingPath` a mono PCM WAV file of any rate, which is
// resampled to the dictation's rate. `tailPath` names a work file that is created or
// overwritten; the caller owns it and removes it afterwards. A position beyond the
// dictation's end inserts at the end.
//
// Three phases: (1) the dictation from the insert position to its end is copied to the tail
// file; (2) the dictation is cut at the insert position and the recording written after it;
// (3) the tail is copied back behind the recording. `progress` is asked about cancelling only
// once, after phase 1. From phase 2 on the dictation is being rewritten and the tail exists
// only in the work file, so the job always runs to the end then: it never returns with the
// dictation cut and the tail missing. When writing the dictation, or its final header, fails
// in phase 2 or 3 the job stops there with Incomplete.
//
// Failed, before the dictation is touched, when either file cannot be opened or has another
// layout, or when the tail file cannot be created, written and finished whole;
// also Failed, with the tail file complete, when the dictation cannot be reopened for writing
// at phase 2. All files are opened and closed within the call; all copying goes through one
// buffer of kMaxBlockFrames frames, allocated once.
[[nodiscard]] InsertResult InsertRecording(const std::string& dictationPath,
                                           const std::string& recordingPath, int64_t insertTicks,
                                           const std::string& tailPath, InsertProgress& progress);

}  // namespace audio
