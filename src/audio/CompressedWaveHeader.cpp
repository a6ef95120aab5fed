#include "audio/CompressedWaveHeader.h"

#include <cstring>

#include "audio/LittleEndian.h"

namespace audio {
namespace {

// "WAVE", the fmt chunk header and the data chunk header: what the RIFF size counts besides
// the record and the data.
constexpr uint64_t kRiffOverhead = 4 + 8 + 8;

}  // namespace

std::vector<uint8_t> MakeCompressedWaveHeader(const WaveFormat& format, uint32_t dataBytes) {
    const std::vector<uint8_t> record = WaveFormatBytes(format);
    const size_t pad = record.size() & 1;
    std::vector<uint8_t> header(12 + 8 + record.size() + pad + 8);
    uint8_t* b = header.data();
    const uint64_t riffSize = kRiffOverhead + record.size() + pad + dataBytes;
    std::memcpy(b, "RIFF", 4);
    StoreLe32(b + 4, static_cast<uint32_t>(riffSize));
    std::memcpy(b + 8, "WAVEfmt ", 8);
    StoreLe32(b + 16, static_cast<uint32_t>(record.size()));
    std::memcpy(b + 20, record.data(), record.size());
    uint8_t* data = b + 20 + record.size() + pad;
    std::memcpy(data, "data", 4);
    StoreLe32(data + 4, dataBytes);
    return header;
}

uint64_t MaxCompressedWaveDataBytes(const WaveFormat& format) {
    const uint64_t record = kWaveFormatHeaderBytes + format.extra.size();
    return 0xFFFFFFFFu - kRiffOverhead - record - (record & 1);
}

}  // namespace audio
