#include "audio/mp3/Stereo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "audio/mp3/BandLayout.h"
#include "audio/mp3/BandTables.h"

// Intensity stereo, which no encoder at hand writes (lame codes joint stereo as mid/side
// only): the bands above the right channel's last non-zero value take the left channel's
// values, panned by the right channel's scalefactor as the standards define it; an illegal
// position leaves the band to mid/side stereo; short blocks are looked at window by window.
namespace {

using namespace audio::mp3;

constexpr float kRoot = static_cast<float>(1 / std::numbers::sqrt2);

FrameHeader JointHeader(MpegVersion version, int sampleRateIndex, int modeExtension) {
    FrameHeader header;
    header.version = version;
    header.sampleRateIndex = sampleRateIndex;
    header.mode = ChannelMode::kJointStereo;
    header.modeExtension = modeExtension;
    return header;
}

struct Granule {
    std::vector<float> left = std::vector<float>(576, 1.0f);
    std::vector<float> right = std::vector<float>(576, 0.0f);
    int nonzero[2] = {576, 0};
};

TEST(Mp3Stereo, Mpeg1LongBlocksPanByTheTangentOfThePosition) {
    const BandTable& table = BandTableFor(0);  // 44100 Hz
    GranuleInfo g;
    const BandLayout layout = MakeBandLayout(table, g);
    for (const int modeExtension : {1, 3}) {
        SCOPED_TRACE(modeExtension == 3 ? "with mid/side" : "intensity only");
        Granule granule;
        // The right channel holds sound up to line 40 (band 8, lines 36 … 43).
        for (int i = 0; i <= 40; ++i) granule.right[static_cast<size_t>(i)] = 0.5f;
        granule.nonzero[1] = 41;
        Scalefactors right;
        const int positions[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2,
                                   3, 6, 7, 1, 2, 4, 5, 0, 3, 6, 0};
        for (int b = 0; b < 22; ++b) {
            right.longBands[b] = static_cast<uint8_t>(positions[b]);
            right.longLimit[b] = 7;
        }
        right.longBands[21] = right.longBands[20];  // as the reader fills the top band
        JointStereo(JointHeader(MpegVersion::kMpeg1, 0, modeExtension), layout, right,
                    granule.left.data(), granule.right.data(), granule.nonzero);
        for (int b = 0; b < 22; ++b) {
            const int first = table.longBounds[b];
            const float l = granule.left[static_cast<size_t>(first)];
            const float r = granule.right[static_cast<size_t>(first)];
            SCOPED_TRACE(testing::Message() << "band " << b);
            if (b <= 8) {
                // Below the intensity bands: mid/side where it is on.
                EXPECT_FLOAT_EQ(l, modeExtension == 3 ? 1.5f * kRoot : 1.0f);
                EXPECT_FLOAT_EQ(r, modeExtension == 3 ? 0.5f * kRoot : 0.5f);
            } else if (positions[b == 21 ? 20 : b] == 7) {
                EXPECT_FLOAT_EQ(l, modeExtension == 3 ? kRoot : 1.0f);
                EXPECT_FLOAT_EQ(r, modeExtension == 3 ? kRoot : 0.0f);
            } else {
                const double ratio = std::tan(positions[b == 21 ? 20 : b] * std::numbers::pi / 12);
                const double expectedLeft =
                    std::isinf(ratio) || ratio > 1e10 ? 1.0 : ratio / (1 + ratio);
                EXPECT_NEAR(l, expectedLeft, 1e-6);
                EXPECT_NEAR(r, 1 - expectedLeft, 1e-6);
            }
        }
        EXPECT_EQ(granule.nonzero[1], 576);
    }
}

TEST(Mp3Stereo, LowerRatesStepBySquareRootsAndSkipIllegalPositions) {
    const BandTable& table = BandTableFor(3);  // 22050 Hz
    GranuleInfo g;
    const BandLayout layout = MakeBandLayout(table, g);
    for (const bool scale : {false, true}) {
        SCOPED_TRACE(scale ? "intensity scale 1" : "intensity scale 0");
        Granule granule;
        granule.nonzero[1] = 0;  // the right channel is silent: every band is intensity coded
        Scalefactors right;
        right.intensityScale = scale;
        const int positions[22] = {0, 1, 2, 3, 4, 5, 6, 7, 7, 0, 1,
                                   2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 3};
        for (int b = 0; b < 22; ++b) {
            right.longBands[b] = static_cast<uint8_t>(positions[b]);
            right.longLimit[b] = b < 11 ? 7 : 15;  // 3-bit fields, then 4-bit ones
        }
        JointStereo(JointHeader(MpegVersion::kMpeg2, 3, 1), layout, right, granule.left.data(),
                    granule.right.data(), granule.nonzero);
        const double step = scale ? std::sqrt(0.5) : std::pow(2.0, -0.25);
        for (int b = 0; b < 22; ++b) {
            SCOPED_TRACE(testing::Message() << "band " << b);
            const int p = positions[b];
            const float l = granule.left[static_cast<size_t>(table.longBounds[b])];
            const float r = granule.right[static_cast<size_t>(table.longBounds[b])];
            if (p == right.longLimit[b]) {
                EXPECT_EQ(l, 1.0f);  // left as it was, right silent
                EXPECT_EQ(r, 0.0f);
            } else if (p % 2 == 1) {
                EXPECT_NEAR(l, std::pow(step, (p + 1) / 2), 1e-6);
                EXPECT_EQ(r, 1.0f);
            } else {
                EXPECT_EQ(l, 1.0f);
                EXPECT_NEAR(r, std::pow(step, p / 2), 1e-6);
            }
        }
    }
}

TEST(Mp3Stereo, ShortBlocksAreLookedAtWindowByWindow) {
    const BandTable& table = BandTableFor(0);
    GranuleInfo g;
    g.blockType = kShortBlocks;
    const BandLayout layout = MakeBandLayout(table, g);
    Granule granule;
    // Sound in window 0 up to band 5; windows 1 and 2 silent.
    for (int b = 0; b < layout.count; ++b) {
        const Band& band = layout.bands[b];
        if (band.window == 0 && band.sfb <= 5) {
            for (int i = 0; i < band.width; ++i)
                granule.right[static_cast<size_t>(band.start + i)] = 0.25f;
        }
    }
    granule.nonzero[1] = 576;
    Scalefactors right;
    for (int sfb = 0; sfb < 13; ++sfb) {
        for (int w = 0; w < 3; ++w) right.shortBands[sfb][w] = 6;  // all to the left
        right.shortLimit[sfb] = 7;
    }
    JointStereo(JointHeader(MpegVersion::kMpeg1, 0, 1), layout, right, granule.left.data(),
                granule.right.data(), granule.nonzero);
    for (int b = 0; b < layout.count; ++b) {
        const Band& band = layout.bands[b];
        SCOPED_TRACE(testing::Message()
                     << "band " << int{band.sfb} << ", window " << int{band.window});
        const bool intensity = band.window != 0 || band.sfb > 5;
        EXPECT_EQ(granule.left[static_cast<size_t>(band.start)], 1.0f);
        EXPECT_EQ(granule.right[static_cast<size_t>(band.start)], intensity ? 0.0f : 0.25f);
    }
}

}  // namespace
