#include "audio/WaveFile.h"

#include <fcntl.h>

#include <memory>

#include "audio/ByteReader.h"
#include "audio/PcmWaveSink.h"
#include "audio/PcmWaveSource.h"
#include "audio/WaveParser.h"
#include "platform/UniqueFd.h"

namespace audio {
namespace {

int SourceBytesPerSample(uint16_t bitsPerSample) {
    if (bitsPerSample <= 8) return 1;
    if (bitsPerSample <= 16) return 2;
    if (bitsPerSample <= 24) return 3;
    return 4;
}

int SinkBytesPerSample(int bitsPerSample) {
    if (bitsPerSample <= 8) return 1;
    if (bitsPerSample <= 16) return 2;
    return 4;
}

}  // namespace

AudioSourcePtr OpenWaveSource(const std::string& path) {
    platform::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) return nullptr;
    (void)::posix_fadvise(file.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    ByteReader reader(file.Get());
    const std::optional<WaveLayout> layout = ParseWave(reader);
    if (!layout) return nullptr;
    // Compressed formats are read through the codec layer, which is not part of the build
    // yet; until it is, they cannot be opened.
    if (!IsPcmFormat(layout->format)) return nullptr;

    const WaveFormat& format = layout->format;
    return std::make_shared<PcmWaveSource>(std::move(file), layout->dataStart, format.samplesPerSec,
                                           format.channels,
                                           SourceBytesPerSample(format.bitsPerSample));
}

std::optional<WaveLayout> ReadWaveLayout(const std::string& path) {
    platform::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) return std::nullopt;
    ByteReader reader(file.Get());
    return ParseWave(reader);
}

AudioSinkPtr CreateWaveSink(const std::string& path, uint32_t sampleRate, int64_t keepFrames,
                            int bitsPerSample, int channels) {
    return std::make_shared<PcmWaveSink>(path, sampleRate, keepFrames,
                                         SinkBytesPerSample(bitsPerSample), channels);
}

}  // namespace audio
