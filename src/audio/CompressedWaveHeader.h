#pragma once

#include <cstdint>
#include <vector>

#include "audio/WaveFormat.h"

namespace audio {

// The header of a compressed WAV file as AcmWaveSink writes it: RIFF, a "fmt " chunk holding
// the format record with its extra bytes, and the "data" chunk header; the data follows
// directly. No "fact" chunk. A record of odd size is followed by the pad byte RIFF requires
// (no codec here makes one).
std::vector<uint8_t> MakeCompressedWaveHeader(const WaveFormat& format, uint32_t dataBytes);

// The largest data size such a header can announce for `format`.
uint64_t MaxCompressedWaveDataBytes(const WaveFormat& format);

}  // namespace audio
