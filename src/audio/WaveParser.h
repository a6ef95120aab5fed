#pragma once

#include <cstdint>
#include <optional>

#include "audio/ByteReader.h"
#include "audio/WaveFormat.h"

namespace audio {

// Limits a WAVE file's format must keep to be opened at all.
inline constexpr uint16_t kMaxWaveChannels = 255;
inline constexpr uint32_t kMaxWaveSampleRate = 192000;

// Where a WAVE file's sound lies.
struct WaveLayout {
    WaveFormat format;
    uint64_t riffStart = 0;  // file offset of the "RIFF" header of the WAVE form
    uint64_t dataStart = 0;  // file offset of the first data byte; the data size field is 4 before
    uint32_t dataSize = 0;   // as the header states; the file may hold less (or more)
};

// Walks the chunks of a RIFF WAVE file from the reader's start: passes over leading RIFF
// chunks of other forms, then finds the "fmt " chunk and after it the "data" chunk, skipping
// any others. nullopt when the file is too short, lacks any of these, has a chunk header cut
// off or a chunk size of 2^31 or more before the data, a format record outside
// 14 … 8192 bytes, or channels or sample rate outside 1 … kMaxWaveChannels and
// 1 … kMaxWaveSampleRate. Odd-sized chunks are followed by their pad byte. Every step moves the
// reader forward, and nothing is allocated by a size read from the file beyond 8192 bytes.
std::optional<WaveLayout> ParseWave(ByteReader& reader);

}  // namespace audio
