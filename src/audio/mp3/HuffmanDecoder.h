#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/mp3/BitReader.h"

namespace audio::mp3 {

// Reads the Huffman-coded values of one granule and channel into `values` (576 signed
// integers, in the order of the bitstream), from the reader's position up to bit `end`:
// first the big-values pairs through the tables of their regions, then quadruples of the
// count1 table until `end` or the last line. Returns how many leading lines may be non-zero;
// the rest are set to 0. Reads never go past `end` by more than one code, and a quadruple that
// runs past it is dropped, as a damaged or truncated granule may make it.
struct HuffmanRegions {
    int bigValues = 0;  // pairs, at most 288
    int region1Start = 0;
    int region2Start = 0;
    int tableSelect[3] = {};
    bool count1TableB = false;
};

int DecodeHuffman(BitReader& bits, size_t end, const HuffmanRegions& regions, int* values);

}  // namespace audio::mp3
