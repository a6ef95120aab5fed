/*
 * Reads the scalefactors of one granule and channel from the main data. MPEG-1 takes two bit
 * widths from scalefac_compress and reads bands in fixed groups, copying groups from granule 0
 * where scfsi says so. The lower rates split scalefac_compress into up to four widths and a row of
 * part sizes, then read values in stream order into long bands and band-and-window slots. Both
 * fill each band's limit and end by giving the top bands the values of the band below.
 */
#include "audio/mp3/Scalefactors.h"

#include <algorithm>

namespace audio::mp3 {

namespace {

// MPEG-1: bits of the scalefactors of the lower and upper bands, by scalefac_compress.
constexpr uint8_t kSlen1[16] = {0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4};
constexpr uint8_t kSlen2[16] = {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3};

// Lower sample rates: how many scalefactors each of the four parts holds, by the way
// scalefac_compress was coded (rows) and the block kind (long, short, mixed). Short counts
// are of band-and-window values; a mixed block's count starts with its six long bands.
constexpr uint8_t kPartSizes[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},
    {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}},
    {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},
    {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}},
};

// Every MPEG-1 limit holds this, since its intensity positions run 0 … 6 whatever the field's
// width.
constexpr uint8_t kMpeg1IllegalPosition = 7;

// All ones in `bits` bits: 4 bits give 15, 0 bits give 0.
uint8_t LimitOf(int bits) {
    return static_cast<uint8_t>((1 << bits) - 1);
}

// The bands without scalefactors of their own take those of the band below.
void FillTopBands(Scalefactors& s) {
    s.longBands[21] = s.longBands[20];
    s.longLimit[21] = s.longLimit[20];
    for (int w = 0; w < 3; ++w) s.shortBands[12][w] = s.shortBands[11][w];
    s.shortLimit[12] = s.shortLimit[11];
}

}  // namespace

void ReadScalefactorsMpeg1(BitReader& bits, const GranuleInfo& g, const bool scfsi[4], int granule,
                           const Scalefactors& previous, Scalefactors& out) {
    const int slen1 = kSlen1[g.scalefacCompress & 15];
    const int slen2 = kSlen2[g.scalefacCompress & 15];
    std::fill_n(out.longLimit, 22, kMpeg1IllegalPosition);
    std::fill_n(out.shortLimit, 13, kMpeg1IllegalPosition);
    if (g.IsShort()) {
        int first = 0;
        // A mixed block reads long bands 0 … 7 with slen1, then short bands from 3 on.
        if (g.mixedBlock) {
            for (int sfb = 0; sfb < 8; ++sfb)
                out.longBands[sfb] = static_cast<uint8_t>(bits.Read(slen1));
            first = 3;
        }
        for (int sfb = first; sfb < 12; ++sfb) {
            const int slen = sfb < 6 ? slen1 : slen2;
            for (int w = 0; w < 3; ++w)
                out.shortBands[sfb][w] = static_cast<uint8_t>(bits.Read(slen));
        }
    } else {
        // Groups are long bands 0 … 5, 6 … 10, 11 … 15 and 16 … 20; the first two use slen1.
        constexpr int kGroupStart[5] = {0, 6, 11, 16, 21};
        for (int group = 0; group < 4; ++group) {
            const int slen = group < 2 ? slen1 : slen2;
            for (int sfb = kGroupStart[group]; sfb < kGroupStart[group + 1]; ++sfb) {
                // In granule 1, a group marked by scfsi is copied and reads no bits; short blocks
                // never reuse.
                out.longBands[sfb] = granule == 1 && scfsi[group]
                                         ? previous.longBands[sfb]
                                         : static_cast<uint8_t>(bits.Read(slen));
            }
        }
    }
    FillTopBands(out);
}

void ReadScalefactorsLowRate(BitReader& bits, GranuleInfo& g, bool intensityRight,
                             Scalefactors& out) {
    int slen[4] = {};
    int row = 0;
    int sfc = g.scalefacCompress;
    // The lowest bit is the position step and the rest picks rows 3 … 5: 401 sets the step and
    // leaves 200, which is 20 past 180, giving widths 1, 1, 0 in row 4.
    if (intensityRight) {
        out.intensityScale = (sfc & 1) != 0;
        sfc >>= 1;
        if (sfc < 180) {
            slen[0] = sfc / 36, slen[1] = sfc % 36 / 6, slen[2] = sfc % 36 % 6;
            row = 3;
        } else if (sfc < 244) {
            sfc -= 180;
            slen[0] = (sfc & 63) >> 4, slen[1] = (sfc & 15) >> 2, slen[2] = sfc & 3;
            row = 4;
        } else {
            sfc -= 244;
            slen[0] = sfc / 3, slen[1] = sfc % 3;
            row = 5;
        }
    } else if (sfc < 400) {
        slen[0] = (sfc >> 4) / 5, slen[1] = (sfc >> 4) % 5, slen[2] = (sfc & 15) >> 2,
        slen[3] = sfc & 3;
        row = 0;
    } else if (sfc < 500) {
        sfc -= 400;
        slen[0] = (sfc >> 2) / 5, slen[1] = (sfc >> 2) % 5, slen[2] = sfc & 3;
        row = 1;
    } else {
        sfc -= 500;
        slen[0] = sfc / 3, slen[1] = sfc % 3;
        row = 2;
        g.preflag = true;
    }

    // Kind 0 is long, 1 short and 2 mixed, the column of kPartSizes.
    const int kind = !g.IsShort() ? 0 : g.mixedBlock ? 2 : 1;
    // The values in stream order: long bands, then band-and-window values of short bands.
    const int longCount = kind == 0 ? 22 : kind == 2 ? 6 : 0;
    const int firstShort = kind == 2 ? 3 : 0;
    int index = 0;
    for (int part = 0; part < 4; ++part) {
        const int count = kPartSizes[row][kind][part];
        const uint8_t limit = LimitOf(slen[part]);
        for (int i = 0; i < count; ++i, ++index) {
            const auto value = static_cast<uint8_t>(bits.Read(slen[part]));
            if (index < longCount) {
                out.longBands[index] = value;
                out.longLimit[index] = limit;
            } else {
                const int k = index - longCount;
                // Three values per short band: in a mixed block, short value k = 7 goes to band 3
                // + 2 = 5, window 1; the band never exceeds 11.
                const int sfb = std::min(firstShort + k / 3, 11);
                out.shortBands[sfb][k % 3] = value;
                out.shortLimit[sfb] = limit;
            }
        }
    }
    FillTopBands(out);
}

}  // namespace audio::mp3
