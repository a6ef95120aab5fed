#include "audio/InsertRecording.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "audio/AudioSink.h"
#include "audio/AudioSource.h"
#include "audio/FrameTicks.h"
#include "audio/PcmWaveHeader.h"
#include "audio/RateSourceConverter.h"
#include "audio/StreamCopy.h"
#include "audio/WaveFile.h"
#include "audio/WaveFormat.h"
#include "audio/WaveParser.h"

namespace audio {
namespace {

constexpr int kDictationBits = 16;

// A sink that reopens a file keeps its first frames in place, so the file must already be in
// the exact format and header size the sink writes.
bool IsCuttableDictation(const std::string& path) {
    const std::optional<WaveLayout> layout = ReadWaveLayout(path);
    return layout && IsPcmFormat(layout->format) && layout->format.channels == 1 &&
           layout->format.bitsPerSample == kDictationBits &&
           layout->dataStart == static_cast<uint64_t>(kPcmWaveHeaderBytes);
}

struct CopyProgress {
    InsertProgress& report;
    int64_t copied;
    int64_t total;  // never 0: one frame more than all copies together
};

// Copies `source` from its position to its end (see CopyToEnd in StreamCopy.h), reporting
// the progress of the whole job.
CopyResult CopyRest(AudioSource& source, AudioSink& sink, std::vector<Sample>& buffer,
                    CopyProgress& progress) {
    const int64_t before = progress.copied;
    return CopyToEnd(source, sink, buffer, [&](int64_t written) {
        progress.copied = before + written;
        if (written > 0) {
            progress.report.SetProgress(static_cast<double>(progress.copied) /
                                        static_cast<double>(progress.total));
        }
        return true;
    });
}

}  // namespace

InsertResult InsertRecording(const std::string& dictationPath, const std::string& recordingPath,
                             int64_t insertTicks, const std::string& tailPath,
                             InsertProgress& progress) {
    if (!IsCuttableDictation(dictationPath)) return InsertResult::Failed;
    AudioSourcePtr dictation = OpenWaveSource(dictationPath);
    if (!dictation || !dictation->IsValid()) return InsertResult::Failed;
    const uint32_t rate = dictation->SampleRate();
    const int64_t dictationFrames = dictation->GetLength();
    // Past the end means at the end: the recording is appended, not preceded by silence.
    const int64_t insertFrame =
        std::clamp<int64_t>(TicksToFrames(insertTicks, rate), 0, dictationFrames);
    dictation->Seek(static_cast<int32_t>(insertFrame));

    // The buffer is one channel wide, so only mono recordings fit it.
    AudioSourcePtr recording = OpenWaveSource(recordingPath);
    if (!recording || !recording->IsValid() || recording->Channels() != 1) {
        return InsertResult::Failed;
    }
    recording = RateSourceConverter(rate).Apply(recording);
    if (!recording->IsValid()) return InsertResult::Failed;

    const int64_t tailFrames = dictationFrames - insertFrame;
    CopyProgress copyProgress{progress, 0, 2 * tailFrames + recording->GetLength() + 1};
    std::vector<Sample> buffer(kMaxBlockFrames);

    // Phase 1: save the tail, with its final header.
    {
        const AudioSinkPtr tailSink = CreateWaveSink(tailPath, rate, 0, kDictationBits, 1);
        if (!tailSink->IsValid()) return InsertResult::Failed;
        // A sink leaves an existing file alone until used: empty an old work file even when
        // the tail is empty and nothing is written.
        tailSink->Truncate(0);
        if (CopyRest(*dictation, *tailSink, buffer, copyProgress) != CopyResult::kCopied ||
            !tailSink->Finish()) {
            return InsertResult::Failed;
        }
    }
    dictation.reset();
    if (progress.IsCancelled()) return InsertResult::Cancelled;

    // The dictation is cut next, after which the tail file is the only copy of its rest: a
    // short tail file (a full disk) must stop the job while the dictation is still whole.
    const AudioSourcePtr tail = OpenWaveSource(tailPath);
    if (!tail || !tail->IsValid() || tail->SampleRate() != rate ||
        tail->GetLength() != tailFrames) {
        return InsertResult::Failed;
    }

    // Phases 2 and 3 run without asking about cancelling (see the header).
    const AudioSinkPtr cut =
        CreateWaveSink(dictationPath, tail->SampleRate(), insertFrame, kDictationBits, 1);
    if (!cut->IsValid()) return InsertResult::Failed;
    // The tail file is the only whole copy of the rest once the dictation is cut, so a failed
    // write must reach the caller, who then keeps it.
    if (CopyRest(*recording, *cut, buffer, copyProgress) != CopyResult::kCopied ||
        CopyRest(*tail, *cut, buffer, copyProgress) != CopyResult::kCopied || !cut->Finish()) {
        return InsertResult::Incomplete;
    }
    return InsertResult::Done;
}

}  // namespace audio
