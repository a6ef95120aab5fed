#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/WaveFile.h"
#include "audio/WaveFormat.h"
#include "audio/codec/CodecRegistry.h"

// Compressed WAV files for tests: written through the sinks under test from 16-bit samples,
// decoded back through the sources, and raw sample files for the peer tools.
namespace codec_files {

inline std::vector<audio::Sample> ToInternal(const std::vector<int16_t>& samples) {
    std::vector<audio::Sample> internal(samples.size());
    std::transform(samples.begin(), samples.end(), internal.begin(),
                   [](int16_t s) { return audio::Sample{s} * 16; });
    return internal;
}

// Writes `samples` (interleaved) into a new file in `format`, in writes of `chunk` frames.
inline bool WriteCompressed(const std::string& path, const audio::WaveFormat& format,
                            const std::vector<int16_t>& samples, int chunk = 3001) {
    const audio::AudioSinkPtr sink = audio::CreateSinkForFormat(path, format);
    if (!sink->IsValid()) return false;
    const std::vector<audio::Sample> internal = ToInternal(samples);
    const size_t channels = format.channels;
    for (size_t frame = 0; frame < internal.size() / channels; frame += chunk) {
        const size_t count = std::min<size_t>(chunk, internal.size() / channels - frame);
        sink->Write(internal.data() + frame * channels, static_cast<int>(count));
    }
    return sink->Finish();
}

// Everything a source gives up to its length, as 16-bit samples (internal ÷ 16, exact for
// 16-bit sources).
inline std::vector<int16_t> ReadAll(const audio::AudioSourcePtr& source) {
    std::vector<int16_t> samples;
    const int channels = source->Channels();
    std::vector<audio::Sample> block(static_cast<size_t>(audio::kMaxBlockFrames) * channels);
    while (source->GetPosition() < source->GetLength()) {
        const int frames = static_cast<int>(
            std::min<int64_t>(audio::kMaxBlockFrames, source->GetLength() - source->GetPosition()));
        source->Read(block.data(), frames);
        for (size_t i = 0; i < static_cast<size_t>(frames * channels); ++i)
            samples.push_back(static_cast<int16_t>(block[i] / 16));
    }
    return samples;
}

inline std::vector<int16_t> DecodeFile(const std::string& path) {
    const audio::AudioSourcePtr source = audio::OpenWaveSource(path);
    if (!source || !source->IsValid()) return {};
    return ReadAll(source);
}

inline void WriteRaw16(const std::string& path, const std::vector<int16_t>& samples) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()),
               static_cast<std::streamsize>(samples.size() * 2));
}

inline std::vector<int16_t> ReadRaw16(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<int16_t> samples(bytes.size() / 2);
    std::copy_n(bytes.data(), samples.size() * 2, reinterpret_cast<char*>(samples.data()));
    return samples;
}

// The codec's own format with this rate and channels (the first one for MPEG Layer-3).
inline audio::WaveFormat FindFormat(uint16_t tag, uint32_t rate, uint16_t channels) {
    for (const audio::WaveFormat& format : audio::codec::ProducibleFormats(channels)) {
        if (format.formatTag == tag && format.samplesPerSec == rate) return format;
    }
    return {};
}

// Signal-to-noise ratio of `decoded` against `original` in dB over their common length.
inline double SnrDb(const std::vector<int16_t>& original, const std::vector<int16_t>& decoded) {
    double signal = 0, noise = 0;
    for (size_t i = 0; i < std::min(original.size(), decoded.size()); ++i) {
        signal += static_cast<double>(original[i]) * original[i];
        const double e = static_cast<double>(original[i]) - decoded[i];
        noise += e * e;
    }
    return noise == 0 ? 200.0 : 10 * std::log10(signal / noise);
}

}  // namespace codec_files
