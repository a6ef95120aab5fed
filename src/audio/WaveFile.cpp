#include "audio/WaveFile.h"

#include <fcntl.h>

#include <memory>

#include "audio/AcmWaveSink.h"
#include "audio/AcmWaveSource.h"
#include "audio/ByteReader.h"
#include "audio/PcmWaveSink.h"
#include "audio/PcmWaveSource.h"
#include "audio/WaveParser.h"
#include "platform/UniqueFd.h"

namespace audio {
namespace {

// Bytes per sample of a PCM file; 0 beyond 32 bits, which no reader here takes (reading such
// samples 4 bytes at a time would give noise).
int SourceBytesPerSample(uint16_t bitsPerSample) {
    if (bitsPerSample <= 8) return 1;
    if (bitsPerSample <= 16) return 2;
    if (bitsPerSample <= 24) return 3;
    if (bitsPerSample <= 32) return 4;
    return 0;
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
    const WaveFormat& format = layout->format;
    if (IsFloatFormat(format)) {
        // 32- or 64-bit numbers; another size gives an invalid source.
        return std::make_shared<PcmWaveSource>(std::move(file), layout->dataStart,
                                               format.samplesPerSec, format.channels,
                                               format.bitsPerSample / 8, SampleCoding::kFloat);
    }
    if (!IsPcmFormat(format)) return std::make_shared<AcmWaveSource>(std::move(file), *layout);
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

std::string InvalidSourceReason(const AudioSource& source) {
    if (source.IsValid()) return {};
    if (const auto* compressed = dynamic_cast<const AcmWaveSource*>(&source)) {
        return compressed->Refusal();
    }
    if (dynamic_cast<const PcmWaveSource*>(&source)) return "its sample size cannot be read";
    return {};
}

std::string InvalidSinkReason(const AudioSink& sink) {
    if (sink.IsValid()) return {};
    if (const auto* compressed = dynamic_cast<const AcmWaveSink*>(&sink)) {
        return compressed->Refusal();
    }
    return {};
}

AudioSinkPtr CreateSinkForFormat(const std::string& path, const WaveFormat& format) {
    if (IsPcmFormat(format)) {
        return CreateWaveSink(path, format.samplesPerSec, 0, format.bitsPerSample, format.channels);
    }
    return std::make_shared<AcmWaveSink>(path, format);
}

}  // namespace audio
