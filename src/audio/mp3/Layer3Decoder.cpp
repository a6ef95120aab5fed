/*
 * Decodes one Layer III frame at a time into interleaved float samples. Each frame's main data is
 * appended after the reservoir bytes kept from earlier frames, and the side information says how
 * far back the frame's own data begins. A bit reader then walks that data granule by granule and
 * channel by channel, through scalefactors, Huffman values and requantization. Joint stereo mixes
 * the two channels before the hybrid and synthesis stages, whose per-channel state carries over
 * from frame to frame. Append and Trim pair up once per frame, through DecodeFrame or
 * FeedReservoir.
 */
#include "audio/mp3/Layer3Decoder.h"

#include <algorithm>
#include <cstring>

#include "audio/mp3/BandLayout.h"
#include "audio/mp3/BandTables.h"
#include "audio/mp3/HuffmanDecoder.h"
#include "audio/mp3/Requantize.h"
#include "audio/mp3/Scalefactors.h"
#include "audio/mp3/SideInfo.h"
#include "audio/mp3/Stereo.h"

namespace audio::mp3 {

namespace {

// Scratch reused for every granule: Huffman values, spectral lines, possibly non-zero counts and
// band layouts per channel, and the subband slots the hybrid stage fills.
struct GranuleWork {
    int values[576];
    float lines[2][576];
    int nonzero[2];
    BandLayout layouts[2];
    float slots[32][kSlotRow];
};

}  // namespace

// m_blockTypes is left alone, so its counts still span every frame since construction.
void Layer3Decoder::Reset() {
    m_reservoir = 0;
    for (Channel& channel : m_channels) {
        channel.hybrid = HybridState{};
        channel.synthesis.Reset();
    }
}

Layer3Decoder::Outcome Layer3Decoder::DecodeFrame(const FrameHeader& header, const uint8_t* frame,
                                                  float* out) {
    const int channels = header.Channels();
    const int frameBytes = header.FrameBytes();
    const int mainOffset = header.MainDataOffset();
    SideInfo side;
    // Side information follows the 4-byte header and the 2-byte CRC if present; a main-data offset
    // past the frame end makes it unusable.
    const bool sideUsable = mainOffset <= frameBytes &&
                            ParseSideInfo(header, frame + 4 + (header.hasCrc ? 2 : 0), side);

    // The frame's main data joins the reservoir; this frame's own main data starts
    // mainDataBegin bytes before it.
    const size_t reservoir = m_reservoir;
    const size_t total = Append(header, frame);
    // The frame's data must begin within bytes held before it: with 300 held and mainDataBegin
    // 120, reading starts at 180; otherwise start is total and the reader is empty.
    const bool haveData = sideUsable && static_cast<size_t>(side.mainDataBegin) <= reservoir;
    const size_t start = haveData ? reservoir - static_cast<size_t>(side.mainDataBegin) : total;
    BitReader bits(m_mainData + start, total - start);

    const BandTable& table = BandTableFor(header.sampleRateIndex);
    GranuleWork work;
    Scalefactors scalefactors[2][2];  // [granule][channel]
    for (int gr = 0; gr < header.Granules(); ++gr) {
        for (int ch = 0; ch < channels; ++ch) {
            GranuleInfo& g = side.granules[gr][ch];
            float* lines = work.lines[ch];
            work.layouts[ch] = MakeBandLayout(table, g);
            // The layout is built even without data, and zeroed lines keep the overlap and
            // synthesis history running into silence.
            if (!haveData) {
                std::fill_n(lines, 576, 0.0f);
                work.nonzero[ch] = 0;
                continue;
            }
            ++m_blockTypes[g.blockType & 3];
            const size_t part2Start = bits.Position();
            Scalefactors& s = scalefactors[gr][ch];
            if (header.IsMpeg1()) {
                // Granule 1 may copy groups from granule 0, which the outer loop has already
                // filled.
                ReadScalefactorsMpeg1(bits, g, side.scfsi[ch], gr, scalefactors[0][ch], s);
            } else {
                ReadScalefactorsLowRate(bits, g, header.UsesIntensity() && ch == 1, s);
            }
            const size_t end = part2Start + static_cast<size_t>(g.part23Length);
            const HuffmanRegions regions{g.bigValues,
                                         g.region1Start,
                                         g.region2Start,
                                         {g.tableSelect[0], g.tableSelect[1], g.tableSelect[2]},
                                         g.count1TableB};
            const int nonzero = DecodeHuffman(bits, end, regions, work.values);
            // Jumping to the end of part2_3_length realigns the reader for the next channel,
            // however many bits the Huffman decoding took.
            bits.SetPosition(end);
            Requantize(g, work.layouts[ch], s, work.values, nonzero, lines);
            work.nonzero[ch] = nonzero;
        }
        if (channels == 2 && haveData) {
            JointStereo(header, work.layouts[1], scalefactors[gr][1], work.lines[0], work.lines[1],
                        work.nonzero);
        }
        for (int ch = 0; ch < channels; ++ch) {
            Channel& channel = m_channels[ch];
            HybridSynthesis(side.granules[gr][ch], table, work.layouts[ch], work.lines[ch],
                            work.nonzero[ch], channel.hybrid, work.slots);
            // Samples interleave: stereo granule 1, channel 1 starts at 1·576·2 + 1 = 1153 and
            // steps by the channel count.
            float* pcm = out + static_cast<ptrdiff_t>(gr) * 576 * channels + ch;
            channel.synthesis.Granule(work.slots, pcm, channels);
        }
    }

    Trim(total);
    return haveData ? Outcome::kDecoded : Outcome::kSilent;
}

void Layer3Decoder::FeedReservoir(const FrameHeader& header, const uint8_t* frame) {
    Trim(Append(header, frame));
}

size_t Layer3Decoder::Append(const FrameHeader& header, const uint8_t* frame) {
    const int frameBytes = header.FrameBytes();
    const int mainOffset = header.MainDataOffset();
    const size_t own = mainOffset <= frameBytes ? static_cast<size_t>(frameBytes - mainOffset) : 0;
    // An offset past the frame end adds nothing; the zeroed padding lets the bit reader read
    // beyond the data.
    std::memcpy(m_mainData + m_reservoir, frame + mainOffset, own);
    const size_t total = m_reservoir + own;
    std::memset(m_mainData + total, 0, kBitReaderPadding);
    return total;
}

void Layer3Decoder::Trim(size_t total) {
    const size_t keep = std::min(total, kMaxReservoir);
    // The ranges can overlap, hence memmove: with total 700, bytes 189 … 699 move to the front.
    std::memmove(m_mainData, m_mainData + total - keep, keep);
    m_reservoir = keep;
}

}  // namespace audio::mp3
