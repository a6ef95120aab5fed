// The MP3 reader on any bytes: finding the frames, decoding them (side information,
// scalefactors, Huffman data, the bit reservoir, stereo, the filterbanks), then reading and
// seeking the source as the copy job and the player do.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "SourceReading.h"
#include "audio/AudioSource.h"
#include "import/Mp3Source.h"

namespace {

// Frames read straight through from the start: several MP3 frames and blocks.
constexpr int32_t kReadThrough = 3 * audio::kMaxBlockFrames;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::MemoryFile file(data, size);
    if (!file.Ok()) return 0;
    const auto source = import::OpenMp3Source(file.Path());
    FUZZ_CHECK(source != nullptr);
    if (!source->IsValid()) return 0;
    FUZZ_CHECK(source->Channels() == 1 || source->Channels() == 2);
    FUZZ_CHECK(source->SampleRate() >= 8000 && source->SampleRate() <= 48000);
    const int32_t length = source->GetLength();
    // Never more than a frame's samples for every four bytes (the shortest frame is 24 bytes
    // of 576 samples).
    FUZZ_CHECK(length >= 0 && static_cast<uint64_t>(length) <= uint64_t{size} * 24);

    const int32_t through = std::min(length, kReadThrough) + 7;
    const std::vector<audio::Sample> played = fuzz::ReadFrames(*source, through);
    FUZZ_CHECK(source->GetLength() == length);  // known from the start
    // Samples stay within the range of the internal format at its full scale.
    FUZZ_CHECK(std::all_of(played.begin(), played.end(),
                           [](audio::Sample s) { return s >= -0x80000 && s <= 0x7FFF0; }));
    if (length <= kReadThrough) {
        FUZZ_CHECK(std::all_of(played.end() - 7 * source->Channels(), played.end(),
                               [](audio::Sample s) { return s == 0; }));
    }

    // A seek lands exactly where reading through would have: the same samples follow.
    fuzz::CheckSeeking(*source, played, length, through, size, true);
    return 0;
}
