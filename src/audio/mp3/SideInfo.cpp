#include "audio/mp3/SideInfo.h"

#include <algorithm>
#include <cstring>

#include "audio/mp3/BandTables.h"
#include "audio/mp3/BitReader.h"

namespace audio::mp3 {

namespace {

constexpr int kMaxBigValues = 288;

// The side information is read from a copy with the padding a BitReader needs.
struct PaddedSideInfo {
    uint8_t bytes[32 + kBitReaderPadding] = {};
};

bool ParseGranule(const FrameHeader& header, BitReader& bits, GranuleInfo& g) {
    const BandTable& bands = BandTableFor(header.sampleRateIndex);
    g.part23Length = static_cast<int>(bits.Read(12));
    g.bigValues = static_cast<int>(bits.Read(9));
    g.globalGain = static_cast<int>(bits.Read(8));
    g.scalefacCompress = static_cast<int>(bits.Read(header.IsMpeg1() ? 4 : 9));
    const bool windowSwitching = bits.ReadBit();
    if (windowSwitching) {
        g.blockType = static_cast<uint8_t>(bits.Read(2));
        g.mixedBlock = bits.ReadBit();
        g.tableSelect[0] = static_cast<int>(bits.Read(5));
        g.tableSelect[1] = static_cast<int>(bits.Read(5));
        g.tableSelect[2] = 0;
        for (int& gain : g.subblockGain) gain = static_cast<int>(bits.Read(3));
        // Fixed regions: the first ends after 36 lines' worth of bands (three short bands of
        // the three windows, or eight long bands), the second runs to the end.
        g.region1Start =
            g.IsShort() && !g.mixedBlock ? bands.shortBounds[3] * 3 : bands.longBounds[8];
        g.region2Start = 576;
    } else {
        g.blockType = kNormalBlock;
        g.mixedBlock = false;
        for (int& table : g.tableSelect) table = static_cast<int>(bits.Read(5));
        for (int& gain : g.subblockGain) gain = 0;
        const int region0Count = static_cast<int>(bits.Read(4));
        const int region1Count = static_cast<int>(bits.Read(3));
        g.region1Start = bands.longBounds[std::min(region0Count + 1, 22)];
        g.region2Start = bands.longBounds[std::min(region0Count + region1Count + 2, 22)];
    }
    if (header.IsMpeg1()) g.preflag = bits.ReadBit();
    g.scalefacScale = bits.ReadBit();
    g.count1TableB = bits.ReadBit();
    // A switched window of type 0 is not allowed; read it as the normal long block it names.
    return g.bigValues <= kMaxBigValues;
}

}  // namespace

bool ParseSideInfo(const FrameHeader& header, const uint8_t* bytes, SideInfo& info) {
    PaddedSideInfo copy;
    std::memcpy(copy.bytes, bytes, static_cast<size_t>(header.SideInfoBytes()));
    BitReader bits(copy.bytes, static_cast<size_t>(header.SideInfoBytes()));
    const int channels = header.Channels();
    info = SideInfo{};
    if (header.IsMpeg1()) {
        info.mainDataBegin = static_cast<int>(bits.Read(9));
        bits.Skip(channels == 1 ? 5 : 3);
        for (int ch = 0; ch < channels; ++ch) {
            for (bool& reuse : info.scfsi[ch]) reuse = bits.ReadBit();
        }
    } else {
        info.mainDataBegin = static_cast<int>(bits.Read(8));
        bits.Skip(channels == 1 ? 1 : 2);
    }
    bool usable = true;
    for (int gr = 0; gr < header.Granules(); ++gr) {
        for (int ch = 0; ch < channels; ++ch) {
            usable = ParseGranule(header, bits, info.granules[gr][ch]) && usable;
        }
    }
    return usable;
}

}  // namespace audio::mp3
