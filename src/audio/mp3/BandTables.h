#pragma once

#include <cstdint>

namespace audio::mp3 {

// Scalefactor band boundaries in lines for one sample rate: 22 long bands over the 576 lines
// of a granule, and 13 short bands over the 192 lines of each of the three short windows.
struct BandTable {
    int16_t longBounds[23];
    int16_t shortBounds[14];
};

// The bands of the sample rate with this index (FrameHeader::sampleRateIndex, 0 … 8).
const BandTable& BandTableFor(int sampleRateIndex);

// Added to the long-block scalefactors from band 11 on when a granule's preflag is set.
inline constexpr uint8_t kPretab[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};

}  // namespace audio::mp3
