#pragma once

#include <cstdint>

#include "audio/mp3/FrameHeader.h"

namespace audio::mp3 {

enum BlockType : uint8_t { kNormalBlock = 0, kStartBlock = 1, kShortBlocks = 2, kStopBlock = 3 };

// What the side information says about one channel of one granule.
struct GranuleInfo {
    int part23Length = 0;  // bits of scalefactors and Huffman data
    int bigValues = 0;     // pairs in the big-values region, at most 288
    int globalGain = 0;
    int scalefacCompress = 0;  // 4 bits in MPEG-1, 9 at the lower rates
    uint8_t blockType = kNormalBlock;
    bool mixedBlock = false;  // the two lowest subbands use long blocks
    int tableSelect[3] = {};
    int subblockGain[3] = {};
    // Lines where the second and third Huffman regions start (multiples of 2, at most 576).
    int region1Start = 0;
    int region2Start = 0;
    bool preflag = false;
    bool scalefacScale = false;
    bool count1TableB = false;

    bool IsShort() const { return blockType == kShortBlocks; }
};

struct SideInfo {
    int mainDataBegin = 0;       // bytes of main data before this frame's own
    bool scfsi[2][4] = {};       // MPEG-1: granule 1 reuses granule 0's scalefactors of a group
    GranuleInfo granules[2][2];  // [granule][channel]
};

// Reads the side information at `bytes` (header.SideInfoBytes() of them). The region starts
// are turned into lines with the band table of the frame's sample rate. False for values no
// encoder may write and a decoder cannot use (a big-values count beyond the granule); the
// frame is then not decoded.
[[nodiscard]] bool ParseSideInfo(const FrameHeader& header, const uint8_t* bytes, SideInfo& info);

}  // namespace audio::mp3
