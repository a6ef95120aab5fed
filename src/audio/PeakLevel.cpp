/*
 * Turns sample peaks into the recorder's whole-dB level scale. It fills a LevelRecord with one
 * level per channel from interleaved frames and returns one overall level for the block.
 */
#include "audio/PeakLevel.h"

#include <algorithm>
#include <cmath>

namespace audio {

namespace {

constexpr double kReferencePeak = 131072.0;  // 0 dB: a 16-bit peak of 8192

}  // namespace

int PeakLevelDb(uint32_t peak) {
    if (peak == 0) return kSilentLevel;
    const double db = 20.0 * std::log10(peak / kReferencePeak);
    // The cast truncates toward zero, so adding or subtracting 0.5 rounds half away from zero: a
    // peak of 65536 gives −6.02, then −6.52, then −6.
    const double rounded = peak >= kReferencePeak ? db + 0.5 : db - 0.5;
    return std::clamp(static_cast<int>(rounded), kSilentLevel, kMaxLevel);
}

int MeasurePeakLevels(const Sample* block, int frames, int channels, LevelRecord& record) {
    // Channels beyond the record's capacity go unmeasured, yet the sample stride below still uses
    // the full channel count.
    const int measured = std::clamp(channels, 0, static_cast<int>(record.levels.size()));
    record.channels = static_cast<uint8_t>(measured);
    for (int c = 0; c < measured; ++c) {
        int64_t greatest = 0;
        int64_t smallest = 0;
        // Without frames both stay 0, so the channel reads the silent level.
        if (frames > 0) greatest = smallest = block[c];
        for (int i = 1; i < frames; ++i) {
            const int64_t sample = block[static_cast<size_t>(i) * channels + c];
            greatest = std::max(greatest, sample);
            smallest = std::min(smallest, sample);
        }
        // Negating in 64 bits keeps the most negative sample from overflowing.
        const int64_t peak = std::max(greatest, -smallest);
        record.levels[c] = static_cast<int8_t>(
            PeakLevelDb(static_cast<uint32_t>(std::min<int64_t>(peak, UINT32_MAX))));
    }
    if (measured == 0) return kSilentLevel;
    if (measured == 1) return record.levels[0];
    return std::max(record.levels[0], record.levels[1]);
}

}  // namespace audio
