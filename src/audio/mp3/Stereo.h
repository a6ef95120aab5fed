#pragma once

#include "audio/mp3/BandLayout.h"
#include "audio/mp3/FrameHeader.h"
#include "audio/mp3/Scalefactors.h"

namespace audio::mp3 {

// Joint stereo of one granule, in bitstream order: `left` and `right` (576 lines each) hold
// the two coded channels and become left and right. Mid/side bands are rotated back; with
// intensity stereo, the right channel's bands above its last non-zero value (per window for
// short blocks) take the left channel's values, split by the position the right channel's
// scalefactor gives, unless that position is the band's illegal one. `nonzero` gives how many
// leading lines of each channel may be non-zero and is updated.
void JointStereo(const FrameHeader& header, const BandLayout& rightLayout,
                 const Scalefactors& rightScalefactors, float* left, float* right, int nonzero[2]);

}  // namespace audio::mp3
