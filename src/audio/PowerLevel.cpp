#include "audio/PowerLevel.h"

#include <algorithm>
#include <cmath>

namespace audio {

namespace {

constexpr uint64_t kReferencePower = 0x800012;  // 8388626: a 16-bit sine of peak 8192

}  // namespace

int PowerLevelDb(uint64_t power) {
    if (power == 0) return kSilentLevel;
    const double db = 10.0 * std::log10(static_cast<double>(power) / kReferencePower);
    const double rounded = power >= kReferencePower ? db + 0.5 : db - 0.5;
    return std::clamp(static_cast<int>(rounded), kSilentLevel, kMaxLevel);
}

uint64_t ChannelPower(const Sample* block, int frames, int channels, int channel) {
    if (frames <= 0) return 0;
    // A square can reach 2^52 and a block holds up to 8192 of them, more than 64 bits take.
    // The parts above and below bit 13 are summed apart and joined in the division.
    constexpr int kLowBits = 13;
    constexpr uint64_t kLowMask = (uint64_t{1} << kLowBits) - 1;
    uint64_t high = 0;
    uint64_t low = 0;
    for (int i = 0; i < frames; ++i) {
        const int64_t scaled = block[static_cast<size_t>(i) * channels + channel] >> 5;
        const uint64_t square = static_cast<uint64_t>(scaled * scaled);
        high += square >> kLowBits;
        low += square & kLowMask;
    }
    const uint64_t count = static_cast<uint64_t>(frames);
    return (high / count << kLowBits) + ((high % count << kLowBits) + low) / count;
}

void MeasurePowerLevels(const Sample* block, int frames, int channels, LevelRecord& record) {
    const int measured = std::clamp(channels, 0, static_cast<int>(record.levels.size()));
    record.channels = static_cast<uint8_t>(measured);
    for (int c = 0; c < measured; ++c)
        record.levels[c] =
            static_cast<int8_t>(PowerLevelDb(ChannelPower(block, frames, channels, c)));
}

}  // namespace audio
