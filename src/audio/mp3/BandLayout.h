#pragma once

#include <cstdint>

#include "audio/mp3/BandTables.h"
#include "audio/mp3/SideInfo.h"

namespace audio::mp3 {

// One scalefactor band of one granule as its values lie in the bitstream: long bands in
// frequency order; short bands band by band, each with its three windows one after another.
struct Band {
    int16_t start;  // first line in bitstream order
    int16_t width;  // lines
    int8_t sfb;     // scalefactor band
    int8_t window;  // 0 … 2 for a short band, −1 for a long one
};

// The bands of one granule and channel, covering the 576 lines in bitstream order.
struct BandLayout {
    Band bands[39];
    int count = 0;
    // Lines (from 0) that belong to long bands: 576 for long blocks, 0 for short blocks, the
    // two lowest subbands (36) for mixed blocks.
    int longLines = 0;
};

BandLayout MakeBandLayout(const BandTable& table, const GranuleInfo& g);

}  // namespace audio::mp3
