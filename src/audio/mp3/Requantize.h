#pragma once

#include "audio/mp3/BandLayout.h"
#include "audio/mp3/Scalefactors.h"
#include "audio/mp3/SideInfo.h"

namespace audio::mp3 {

// Turns the Huffman values of one granule and channel into spectral values:
// sign × |value|^(4/3) × 2^(gain ÷ 4), the gain taken from the global gain, the subblock gain
// of short windows and the band's scalefactor. Lines from `nonzero` on are set to 0.
void Requantize(const GranuleInfo& g, const BandLayout& layout, const Scalefactors& scalefactors,
                const int* values, int nonzero, float* lines);

}  // namespace audio::mp3
