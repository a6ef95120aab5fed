// Decodes a whole MP3 file through the program's MP3 reader and drops the samples, for
// bench/compare-mp3 to time against mpg123: bench/mp3_decode FILE
#include <cstdio>
#include <vector>

#include "import/Mp3Source.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mp3_decode FILE\n");
        return 2;
    }
    const auto source = import::OpenMp3Source(argv[1]);
    if (!source->IsValid()) {
        std::fprintf(stderr, "mp3_decode: %s holds no MP3 frame\n", argv[1]);
        return 1;
    }
    std::vector<audio::Sample> block(static_cast<size_t>(audio::kMaxBlockFrames) *
                                     static_cast<size_t>(source->Channels()));
    // A checksum of every sample, so that no decoding can be left out.
    long long sum = 0;
    while (source->GetPosition() < source->GetLength()) {
        source->Read(block.data(), audio::kMaxBlockFrames);
        for (const audio::Sample s : block) sum += s;
    }
    std::printf("%d frames, checksum %lld\n", source->GetLength(), sum);
    return 0;
}
