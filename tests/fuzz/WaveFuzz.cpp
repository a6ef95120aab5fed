// The WAV reader on any bytes, PCM and compressed alike: parsing the chunks, then reading and
// seeking the source as the player and the copy job do.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "SourceReading.h"
#include "audio/AudioSource.h"
#include "audio/WaveFile.h"
#include "audio/WaveFormat.h"
#include "audio/codec/FormatTags.h"

namespace {

// Frames read straight through from the start; enough to cross several blocks of every codec.
constexpr int32_t kReadThrough = 3 * audio::kMaxBlockFrames;

// Bytes a PCM sample takes in the file, as the reader stores them (beyond 24 bits: 4).
uint64_t PcmSampleBytes(uint16_t bitsPerSample) {
    return bitsPerSample <= 8 ? 1 : bitsPerSample <= 16 ? 2 : bitsPerSample <= 24 ? 3 : 4;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::MemoryFile file(data, size);
    if (!file.Ok()) return 0;

    const auto layout = audio::ReadWaveLayout(file.Path());
    const audio::AudioSourcePtr source = audio::OpenWaveSource(file.Path());
    FUZZ_CHECK(!source == !layout);  // what the parser takes opens, and nothing else
    if (!source || !source->IsValid()) return 0;
    FUZZ_CHECK(source->Channels() >= 1 && source->Channels() <= 255);
    FUZZ_CHECK(source->SampleRate() >= 1 && source->SampleRate() <= 192000);
    const int32_t length = source->GetLength();
    FUZZ_CHECK(length >= 0);
    const bool pcm = audio::IsPcmFormat(layout->format);
    if (pcm) {
        // A PCM length never claims more frames than the file holds behind the data start.
        const uint64_t frameBytes = PcmSampleBytes(layout->format.bitsPerSample) *
                                    static_cast<uint64_t>(source->Channels());
        FUZZ_CHECK(static_cast<uint64_t>(length) * frameBytes <=
                   std::max<uint64_t>(size, layout->dataStart) - layout->dataStart);
    }

    // Straight through from the start, and past the end where it comes soon, as the player
    // reads. Past the end is silence.
    const int32_t through = std::min(length, kReadThrough) + 7;
    const std::vector<audio::Sample> played = fuzz::ReadFrames(*source, through);
    // Every codec here knows the length from the start but MPEG Layer-3, whose frames do not
    // line up with the blocks: its length is estimated until the data's end has been decoded,
    // and a seek lands on an estimated block.
    const bool estimated = layout->format.formatTag == audio::codec::kTagMpegLayer3;
    if (!estimated) FUZZ_CHECK(source->GetLength() == length);
    if (length <= kReadThrough && !estimated) {
        FUZZ_CHECK(std::all_of(played.end() - 7 * source->Channels(), played.end(),
                               [](audio::Sample s) { return s == 0; }));
    }

    // A seek lands exactly where reading through would have: the same frames follow. GSM's
    // decoder carries state from block to block, so after a seek it only converges.
    const bool exactSeek = layout->format.formatTag != audio::codec::kTagGsm610 && !estimated;
    fuzz::CheckSeeking(*source, played, length, through, size, exactSeek);
    return 0;
}
