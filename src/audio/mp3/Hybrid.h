#pragma once

#include "audio/mp3/BandLayout.h"
#include "audio/mp3/BandTables.h"
#include "audio/mp3/SideInfo.h"
#include "audio/mp3/Synthesis.h"

namespace audio::mp3 {

// The IMDCT half of the hybrid filterbank for one channel: the second half of each
// subband's last block, added to the first half of the next.
struct HybridState {
    float overlap[32][18] = {};
};

// Turns the 576 spectral lines of one granule and channel (bitstream order) into 18 time
// slots of 32 subband samples, `slots[sb][t]`: short windows put in subband order,
// aliasing reduction between long subbands, the IMDCT with the window of the block type,
// overlap-add, and the sign of every other sample of odd subbands turned. `nonzero` bounds
// the lines that may be non-zero. `lines` is used as scratch.
void HybridSynthesis(const GranuleInfo& g, const BandTable& table, const BandLayout& layout,
                     float* lines, int nonzero, HybridState& state, float slots[32][kSlotRow]);

}  // namespace audio::mp3
