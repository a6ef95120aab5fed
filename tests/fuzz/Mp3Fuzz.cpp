// The MP3 reader on any bytes: finding the frames, decoding them (side information,
// scalefactors, Huffman data, the bit reservoir, stereo, the filterbanks), then reading and
// seeking the source as the copy job and the player do.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "audio/AudioSource.h"
#include "import/Mp3Source.h"

namespace {

// Frames read straight through from the start: several MP3 frames and blocks.
constexpr int32_t kReadThrough = 3 * audio::kMaxBlockFrames;

std::vector<audio::Sample> ReadFrames(audio::AudioSource& source, int32_t frames) {
    std::vector<audio::Sample> samples(static_cast<size_t>(frames) *
                                       static_cast<size_t>(source.Channels()));
    for (int32_t done = 0; done < frames;) {
        const int step = std::min(audio::kMaxBlockFrames, static_cast<int>(frames - done));
        const int32_t before = source.GetPosition();
        source.Read(samples.data() + static_cast<size_t>(done) * source.Channels(), step);
        FUZZ_CHECK(source.GetPosition() == before + step);  // always the whole request
        done += step;
    }
    return samples;
}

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
    const std::vector<audio::Sample> played = ReadFrames(*source, through);
    FUZZ_CHECK(source->GetLength() == length);  // known from the start
    // Samples stay within the range of the internal format at its full scale.
    FUZZ_CHECK(std::all_of(played.begin(), played.end(),
                           [](audio::Sample s) { return s >= -0x80000 && s <= 0x7FFF0; }));
    if (length <= kReadThrough) {
        FUZZ_CHECK(std::all_of(played.end() - 7 * source->Channels(), played.end(),
                               [](audio::Sample s) { return s == 0; }));
    }

    // A seek lands exactly where reading through would have: the same samples follow.
    const int32_t places[] = {0, length / 3, length / 2 + 1, through - 20};
    for (const int32_t place : places) {
        if (place < 0 || place >= through) continue;
        source->Seek(place);
        FUZZ_CHECK(source->GetPosition() == place);
        const int32_t count =
            std::min<int32_t>(through - place, 1 + static_cast<int32_t>(size % 997));
        const std::vector<audio::Sample> again = ReadFrames(*source, count);
        FUZZ_CHECK(std::equal(again.begin(), again.end(),
                              played.begin() + static_cast<ptrdiff_t>(place) * source->Channels()));
    }
    source->Seek(-50);
    const std::vector<audio::Sample> before = ReadFrames(*source, 40);
    FUZZ_CHECK(std::all_of(before.begin(), before.end(), [](audio::Sample s) { return s == 0; }));
    return 0;
}
