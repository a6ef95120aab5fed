#pragma once

#include <cstdint>

#include "audio/mp3/BitReader.h"
#include "audio/mp3/SideInfo.h"

namespace audio::mp3 {

// The scalefactors of one granule and channel. Bands the stream gives none for (long band 21,
// short band 12) hold those of the band below, which is what intensity stereo takes there;
// their gains never use them.
struct Scalefactors {
    uint8_t longBands[22] = {};
    uint8_t shortBands[13][3] = {};
    // The largest value each band's field can hold: in intensity stereo that value marks a band
    // that is not intensity coded.
    uint8_t longLimit[22] = {};
    uint8_t shortLimit[13] = {};
    // Lower sample rates, right channel of intensity stereo: the step of the positions.
    bool intensityScale = false;
};

// MPEG-1: reads the scalefactors of granule `granule`, channel `channel`; for granule 1 the
// groups that scfsi marks are copied from `previous` (granule 0 of the channel).
void ReadScalefactorsMpeg1(BitReader& bits, const GranuleInfo& g, const bool scfsi[4], int granule,
                           const Scalefactors& previous, Scalefactors& out);

// Lower sample rates: reads the scalefactors of a granule; `intensityRight` for the right
// channel of a frame with intensity stereo. Sets g.preflag where the stream implies it.
void ReadScalefactorsLowRate(BitReader& bits, GranuleInfo& g, bool intensityRight,
                             Scalefactors& out);

}  // namespace audio::mp3
