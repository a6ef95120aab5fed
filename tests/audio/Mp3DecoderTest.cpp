#include "audio/mp3/Layer3Decoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "LoopCopies.h"
#include "audio/WaveFile.h"
#include "audio/mp3/FrameSync.h"
#include "support/Mp3TestFiles.h"
#include "support/TestFolder.h"

namespace {

using audio::Sample;
using audio::mp3::FrameHeader;
using audio::mp3::Layer3Decoder;
using testing_support::LoopCopyChoice;
using testing_support::LoopCopyName;
using testing_support::TestFolder;

// Decodes a whole MP3 file frame by frame, as a stream reader would.
std::vector<float> DecodeAll(const std::string& bytes, Layer3Decoder& decoder, int* channels) {
    std::vector<float> out;
    std::vector<float> frame(Layer3Decoder::kMaxFrameSamples);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t at = 0;
    FrameHeader first;
    bool haveFirst = false;
    while (at < bytes.size()) {
        FrameHeader header;
        const ptrdiff_t found = audio::mp3::FindFrameHeader(data + at, bytes.size() - at,
                                                            audio::mp3::kHeaderSearchBytes,
                                                            haveFirst ? &first : nullptr, header);
        if (found < 0) break;
        at += static_cast<size_t>(found);
        if (at + static_cast<size_t>(header.FrameBytes()) > bytes.size()) break;
        if (!haveFirst) first = header, haveFirst = true;
        decoder.DecodeFrame(header, data + at, frame.data());
        out.insert(out.end(), frame.begin(),
                   frame.begin() + header.SamplesPerFrame() * header.Channels());
        at += static_cast<size_t>(header.FrameBytes());
    }
    *channels = haveFirst ? first.Channels() : 0;
    return out;
}

// Turns intensity stereo on in every joint-stereo frame of an MPEG-1 stream, which no encoder
// at hand writes: the bands above the right channel's last non-zero value then take the left
// channel's values, panned by the right channel's scalefactors read as intensity positions.
// In MPEG-1 the bits stay a valid stream that any decoder must decode alike. (At the lower
// rates intensity stereo also changes how the right channel's scalefactors are coded, so the
// same trick would leave the rest of the granule misread; Mp3StereoTest covers those rates.)
std::string WithIntensityStereo(std::string bytes) {
    auto* data = reinterpret_cast<uint8_t*>(bytes.data());
    size_t at = 0;
    FrameHeader header;
    while (at + 4 <= bytes.size() && audio::mp3::ParseFrameHeader(data + at, header)) {
        if (header.IsMpeg1() && header.mode == audio::mp3::ChannelMode::kJointStereo)
            data[at + 3] |= 0x10;
        at += static_cast<size_t>(header.FrameBytes());
    }
    return bytes;
}

struct EncodeCase {
    std::string name;
    int rate;
    int channels;
    std::vector<std::string> lameArgs;
    bool intensity = false;    // intensity stereo turned on after encoding
    bool shortBlocks = false;  // clicks in every granule: short blocks in an eighth or more
};

void PrintTo(const EncodeCase& c, std::ostream* out) {
    *out << c.name;
}

// Each case runs with the portable and the AVX2 copies of the filterbanks' loops.
class Mp3AgainstMpg123 : public testing::TestWithParam<std::tuple<EncodeCase, bool>> {};

// Full accuracy as the conformance test of MPEG audio decoders defines it, against mpg123's
// floating-point output of the same file: the difference's RMS below 2^−15 ÷ √12 of full
// scale and no sample off by more than 2^−14. Both decoders start at the first frame with the
// same filterbank delay, so the samples line up as they are.
TEST_P(Mp3AgainstMpg123, DecodesWithinFullAccuracy) {
    const auto& [c, avx2] = GetParam();
    if (!mp3_files::HaveTools()) GTEST_SKIP() << "lame and mpg123 are needed (scripts/bootstrap)";
    if (avx2 && !audio::CanRunAvx2Copies()) GTEST_SKIP() << "no AVX2 here";
    const LoopCopyChoice copies(avx2);
    TestFolder folder;
    const std::string wav = folder.Path("in.wav");
    const std::string mp3 = folder.Path("in.mp3");
    ASSERT_TRUE(mp3_files::WriteWave(
        wav, c.rate, c.channels,
        mp3_files::TestSignal(c.rate, c.channels, 3, c.shortBlocks ? 500 : 0)));
    // Without the tag frame (-t), so that every frame is sound to both decoders.
    std::vector<std::string> options{"-t"};
    options.insert(options.end(), c.lameArgs.begin(), c.lameArgs.end());
    ASSERT_TRUE(mp3_files::Encode(wav, mp3, options));
    const std::string encoded = testing_support::ReadFile(mp3);
    if (c.intensity) testing_support::WriteFile(mp3, WithIntensityStereo(encoded));

    Layer3Decoder decoder;
    int channels = 0;
    const std::vector<float> ours = DecodeAll(testing_support::ReadFile(mp3), decoder, &channels);
    const std::vector<float> reference = mp3_files::Mpg123Decode(mp3, false);
    ASSERT_EQ(channels, c.channels);
    ASSERT_FALSE(reference.empty());
    // At least the input's length comes out of both.
    ASSERT_GE(ours.size(), static_cast<size_t>(3 * c.rate * c.channels));
    ASSERT_GE(reference.size(), static_cast<size_t>(3 * c.rate * c.channels));

    const size_t compared = std::min(ours.size(), reference.size());
    double squares = 0;
    double worst = 0;
    size_t worstAt = 0;
    for (size_t i = 0; i < compared; ++i) {
        const double difference = std::fabs(static_cast<double>(ours[i]) - reference[i]);
        squares += difference * difference;
        if (difference > worst) worst = difference, worstAt = i;
    }
    const double rms = std::sqrt(squares / static_cast<double>(compared));
    EXPECT_LT(rms, std::exp2(-15) / std::sqrt(12.0));
    EXPECT_LT(worst, std::exp2(-14)) << "at sample " << worstAt << " of " << compared;
    // The clicks of the signal make the encoder switch to short blocks, and back.
    EXPECT_GT(decoder.BlockTypeCount(audio::mp3::kShortBlocks), 0);
    EXPECT_GT(decoder.BlockTypeCount(audio::mp3::kStartBlock), 0);
    EXPECT_GT(decoder.BlockTypeCount(audio::mp3::kStopBlock), 0);
    if (c.shortBlocks) {
        int granules = 0;
        for (int type = 0; type < 4; ++type) granules += decoder.BlockTypeCount(type);
        EXPECT_GT(decoder.BlockTypeCount(audio::mp3::kShortBlocks), granules / 8);
    }
    if (c.intensity) {
        // Intensity stereo changed what the stream says: the right channel differs from the
        // stream as encoded in many places.
        Layer3Decoder plain;
        int plainChannels = 0;
        const std::vector<float> asEncoded = DecodeAll(encoded, plain, &plainChannels);
        ASSERT_EQ(asEncoded.size(), ours.size());
        size_t changed = 0;
        for (size_t i = 1; i < ours.size(); i += 2)
            changed += std::fabs(ours[i] - asEncoded[i]) > 1e-3f ? 1 : 0;
        EXPECT_GT(changed, ours.size() / 20);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lame, Mp3AgainstMpg123,
    testing::Combine(
        testing::Values(
            EncodeCase{
                "Mpeg1JointCbr44100", 44100, 2, {"--resample", "44.1", "-m", "j", "-b", "128"}},
            EncodeCase{
                "Mpeg1StereoCbr48000", 48000, 2, {"--resample", "48", "-m", "s", "-b", "160"}},
            EncodeCase{"Mpeg1MonoCbr32000", 32000, 1, {"--resample", "32", "-m", "m", "-b", "64"}},
            EncodeCase{
                "Mpeg1JointVbr44100", 44100, 2, {"--resample", "44.1", "-m", "j", "-V", "2"}},
            EncodeCase{
                "Mpeg1JointLowRate", 44100, 2, {"--resample", "44.1", "-m", "j", "-b", "32"}},
            EncodeCase{"Mpeg1HighRate", 48000, 2, {"--resample", "48", "-m", "j", "-b", "320"}},
            EncodeCase{
                "Mpeg2JointCbr22050", 22050, 2, {"--resample", "22.05", "-m", "j", "-b", "64"}},
            EncodeCase{"Mpeg2MonoCbr24000", 24000, 1, {"--resample", "24", "-m", "m", "-b", "48"}},
            EncodeCase{"Mpeg2StereoVbr16000", 16000, 2, {"--resample", "16", "-m", "s", "-V", "4"}},
            EncodeCase{
                "Mpeg2HighestRate", 22050, 2, {"--resample", "22.05", "-m", "s", "-b", "160"}},
            EncodeCase{"Mpeg25MonoCbr8000", 8000, 1, {"--resample", "8", "-m", "m", "-b", "16"}},
            EncodeCase{
                "Mpeg25JointCbr11025", 11025, 2, {"--resample", "11.025", "-m", "j", "-b", "32"}},
            EncodeCase{
                "Mpeg25StereoVbr12000", 12000, 2, {"--resample", "12", "-m", "s", "-V", "6"}},
            EncodeCase{"Mpeg25MonoVbr8000", 8000, 1, {"--resample", "8", "-m", "m", "-V", "0"}},
            // Mid/side in every frame, two independent channels, and the check word.
            EncodeCase{
                "Mpeg1ForcedMidSide48000", 48000, 2, {"--resample", "48", "-m", "f", "-b", "192"}},
            EncodeCase{
                "Mpeg1DualChannel32000", 32000, 2, {"--resample", "32", "-m", "d", "-b", "128"}},
            EncodeCase{"Mpeg1CheckWord44100",
                       44100,
                       2,
                       {"--resample", "44.1", "-m", "j", "-b", "96", "-p"}},
            EncodeCase{"Mpeg2CheckWordMono16000",
                       16000,
                       1,
                       {"--resample", "16", "-m", "m", "-b", "32", "-p"}},
            // Intensity stereo, alone and with mid/side (as lame chose mid/side frame by frame).
            EncodeCase{"Mpeg1Intensity44100",
                       44100,
                       2,
                       {"--resample", "44.1", "-m", "j", "-b", "96"},
                       true},
            EncodeCase{
                "Mpeg1Intensity32000", 32000, 2, {"--resample", "32", "-m", "j", "-b", "48"}, true},
            // Short blocks in an eighth or more of the granules (lame as packaged has no switch
            // that forces them).
            EncodeCase{"Mpeg1ShortBlocks44100",
                       44100,
                       2,
                       {"--resample", "44.1", "-m", "j", "-b", "128"},
                       false,
                       true},
            EncodeCase{"Mpeg2ShortBlocks24000",
                       24000,
                       2,
                       {"--resample", "24", "-m", "j", "-b", "64"},
                       false,
                       true},
            EncodeCase{"Mpeg25ShortBlocks8000",
                       8000,
                       1,
                       {"--resample", "8", "-m", "m", "-b", "16"},
                       false,
                       true}),
        testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<EncodeCase, bool>>& param) {
        return std::get<0>(param.param).name + LoopCopyName(std::get<1>(param.param));
    });

}  // namespace
