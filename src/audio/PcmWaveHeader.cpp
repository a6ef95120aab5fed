/*
 * Fills the 46-byte header of a PCM WAV file in one pass, storing every numeric field
 * little-endian through StoreLe16 and StoreLe32. The announced data size is capped before use, so
 * both the data size and the RIFF size fit their 32-bit fields.
 */
#include "audio/PcmWaveHeader.h"

#include <algorithm>
#include <cstring>

#include "audio/LittleEndian.h"
#include "audio/WaveFormat.h"

namespace audio {

std::array<uint8_t, kPcmWaveHeaderBytes> MakePcmWaveHeader(int channels, uint32_t sampleRate,
                                                           int bytesPerSample, uint64_t dataBytes) {
    // The cap keeps the RIFF size, which is data plus 38, from wrapping past 0xFFFFFFFF.
    const auto dataSize = static_cast<uint32_t>(std::min(dataBytes, kMaxPcmWaveDataBytes));
    const auto blockAlign = static_cast<uint16_t>(channels * bytesPerSample);

    std::array<uint8_t, kPcmWaveHeaderBytes> header{};
    uint8_t* h = header.data();
    std::memcpy(h, "RIFF", 4);
    StoreLe32(h + 4, dataSize + kRiffSizeOverData);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    StoreLe32(h + 16, 18);  // the format record including its (empty) extra-size field
    StoreLe16(h + 20, kWaveFormatPcm);
    StoreLe16(h + 22, static_cast<uint16_t>(channels));
    StoreLe32(h + 24, sampleRate);
    // This is bytes per second: 8000 Hz stereo 16-bit gives a blockAlign of 4, so 32000.
    StoreLe32(h + 28, sampleRate * blockAlign);
    StoreLe16(h + 32, blockAlign);
    StoreLe16(h + 34, static_cast<uint16_t>(bytesPerSample * 8));
    StoreLe16(h + 36, 0);
    std::memcpy(h + 38, "data", 4);
    StoreLe32(h + 42, dataSize);
    return header;
}

}  // namespace audio
