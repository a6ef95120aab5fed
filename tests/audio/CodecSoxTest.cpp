#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "CodecTestFiles.h"
#include "audio/codec/FormatTags.h"
#include "audio/codec/G711.h"
#include "support/RunProgram.h"
#include "support/SpeechSignal.h"
#include "support/TestFolder.h"

// sox is the independent peer: files we write must open in it and decode there as they do
// here, and files it writes must decode here as they do there.
namespace {

using namespace audio::codec;
using codec_files::DecodeFile;
using codec_files::FindFormat;
using codec_files::ReadRaw16;
using codec_files::WriteCompressed;
using codec_files::WriteRaw16;
using testing_support::RunProgram;
using testing_support::SpeechLike;
using testing_support::TestFolder;

constexpr const char* kSox = "/usr/bin/sox";

class SoxPeer : public testing::Test {
  protected:
    void SetUp() override {
        if (::access(kSox, X_OK) != 0) GTEST_SKIP() << kSox << " is not installed";
    }

    // sox's decode of a WAV file to 16-bit samples; empty when sox refuses it.
    std::vector<int16_t> SoxDecode(const std::string& wav) {
        const std::string raw = m_folder.Path("sox-decoded.raw");
        if (RunProgram({kSox, "-V1", wav, "-t", "raw", "-e", "signed-integer", "-b", "16", raw}) !=
            0)
            return {};
        return ReadRaw16(raw);
    }

    // sox's encoding of 16-bit samples into a WAV file of `encoding`.
    bool SoxEncode(const std::vector<int16_t>& samples, int rate, int channels,
                   const std::string& encoding, const std::string& wav) {
        const std::string raw = m_folder.Path("sox-input.raw");
        WriteRaw16(raw, samples);
        return RunProgram({kSox, "-V1", "-D", "-t", "raw", "-r", std::to_string(rate), "-e",
                           "signed-integer", "-b", "16", "-c", std::to_string(channels), raw, "-t",
                           "wav", "-e", encoding, wav}) == 0;
    }

    TestFolder m_folder;
};

// --- G.711: every code and every sample, both ways ---

struct LawCase {
    const char* encoding;
    const uint8_t* (*encodeTable)();
    const int16_t* (*decodeTable)();
};

TEST_F(SoxPeer, G711AgreesOnEverySampleAndEveryCode) {
    const LawCase laws[] = {{"a-law", g711::ALawEncodeTable, g711::ALawDecodeTable},
                            {"u-law", g711::MuLawEncodeTable, g711::MuLawDecodeTable}};
    for (const LawCase& law : laws) {
        SCOPED_TRACE(law.encoding);
        std::vector<int16_t> every(65536);
        for (size_t i = 0; i < every.size(); ++i) every[i] = static_cast<int16_t>(i);
        const std::string raw = m_folder.Path("every.raw");
        const std::string codes = m_folder.Path("codes.raw");
        WriteRaw16(raw, every);
        ASSERT_EQ(RunProgram({kSox, "-V1", "-D", "-t", "raw", "-r", "8000", "-e", "signed-integer",
                              "-b", "16", "-c", "1", raw, "-t", "raw", "-e", law.encoding, codes}),
                  0);
        const std::string soxCodes = testing_support::ReadFile(codes);
        ASSERT_EQ(soxCodes.size(), every.size());
        for (size_t i = 0; i < every.size(); ++i) {
            ASSERT_EQ(law.encodeTable()[i], static_cast<uint8_t>(soxCodes[i]))
                << "sample " << every[i];
        }

        std::string allCodes(256, '\0');
        for (int i = 0; i < 256; ++i) allCodes[static_cast<size_t>(i)] = static_cast<char>(i);
        testing_support::WriteFile(codes, allCodes);
        ASSERT_EQ(RunProgram({kSox, "-V1", "-t", "raw", "-r", "8000", "-e", law.encoding,     "-b",
                              "8",  "-c",  "1",  codes, "-t", "raw",  "-e", "signed-integer", "-b",
                              "16", raw}),
                  0);
        const std::vector<int16_t> soxSamples = ReadRaw16(raw);
        ASSERT_EQ(soxSamples.size(), 256u);
        for (int i = 0; i < 256; ++i)
            EXPECT_EQ(law.decodeTable()[i], soxSamples[static_cast<size_t>(i)]) << "code " << i;
    }
}

// --- Whole files, per format ---

struct FileCase {
    const char* name;
    uint16_t tag;
    uint32_t rate;
    uint16_t channels;
    const char* soxEncoding;
};

// How far our encoders' signal-to-noise ratio on speech may stay below sox's. Measured on the
// cases below: equal for G.711 and GSM (the same coding), within 0.4 dB for the ADPCM
// encoders at 8 kHz, and 14 dB better for IMA ADPCM at 44.1 kHz stereo.
constexpr double kSnrMarginDb = 1.0;

const FileCase kFileCases[] = {
    {"alaw_8k_mono", kTagALaw, 8000, 1, "a-law"},
    {"ulaw_22k_stereo", kTagMuLaw, 22050, 2, "u-law"},
    {"ima_8k_mono", kTagImaAdpcm, 8000, 1, "ima-adpcm"},
    {"ima_44k_stereo", kTagImaAdpcm, 44100, 2, "ima-adpcm"},
    {"ms_8k_mono", kTagMsAdpcm, 8000, 1, "ms-adpcm"},
    {"ms_22k_stereo", kTagMsAdpcm, 22050, 2, "ms-adpcm"},
    {"gsm_8k_mono", kTagGsm610, 8000, 1, "gsm-full-rate"},
    {"gsm_11k_mono", kTagGsm610, 11025, 1, "gsm-full-rate"},
};

class SoxFiles : public SoxPeer, public testing::WithParamInterface<FileCase> {};

// The same speech encoded here and by sox: each file decodes alike in both, and our encoder
// keeps up with sox's.
TEST_P(SoxFiles, BothDecodeBothFilesAlike) {
    const FileCase& c = GetParam();
    const std::vector<int16_t> speech =
        SpeechLike(c.rate * 33 / 10, static_cast<int>(c.rate), c.channels);
    const std::string ours = m_folder.Path("ours.wav");
    const std::string theirs = m_folder.Path("sox.wav");
    ASSERT_TRUE(WriteCompressed(ours, FindFormat(c.tag, c.rate, c.channels), speech));
    ASSERT_TRUE(SoxEncode(speech, static_cast<int>(c.rate), c.channels, c.soxEncoding, theirs));

    const std::vector<int16_t> oursHere = DecodeFile(ours);
    const std::vector<int16_t> oursThere = SoxDecode(ours);
    ASSERT_FALSE(oursThere.empty()) << "sox did not read our file";
    EXPECT_TRUE(oursThere == oursHere) << "sox decodes our file otherwise: " << oursThere.size()
                                       << " samples there, " << oursHere.size() << " here";
    const std::vector<int16_t> theirsHere = DecodeFile(theirs);
    const std::vector<int16_t> theirsThere = SoxDecode(theirs);
    ASSERT_FALSE(theirsHere.empty()) << "we did not read sox's file";
    EXPECT_TRUE(theirsHere == theirsThere)
        << "we decode sox's file otherwise: " << theirsThere.size() << " samples there, "
        << theirsHere.size() << " here";

    const double oursSnr = codec_files::SnrDb(speech, oursHere);
    const double theirsSnr = codec_files::SnrDb(speech, theirsThere);
    EXPECT_GE(oursSnr, theirsSnr - kSnrMarginDb) << "sox's encoder follows the speech better";
    // Our file holds the speech and at most one block of silence after it.
    const size_t channels = c.channels;
    EXPECT_GE(oursHere.size(), speech.size());
    EXPECT_LT(oursHere.size(), speech.size() + channels * 2041);
}

INSTANTIATE_TEST_SUITE_P(Codec, SoxFiles, testing::ValuesIn(kFileCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace

namespace {

constexpr const char* kMpg123 = "/usr/bin/mpg123";

// MPEG Layer-3 in WAV: mpg123 finds the stream behind our header and decodes it to the
// speech's length plus the coder's delay and padding, never less.
TEST(Mp3Peer, Mpg123DecodesOurFilesToTheirLength) {
    if (::access(kMpg123, X_OK) != 0) GTEST_SKIP() << kMpg123 << " is not installed";
    TestFolder folder;
    struct Mp3Case {
        uint32_t rate;
        uint16_t channels;
        int frameSamples;
    };
    for (const Mp3Case& c :
         {Mp3Case{8000, 1, 576}, Mp3Case{22050, 2, 576}, Mp3Case{44100, 1, 1152}}) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz x" + std::to_string(c.channels));
        const int64_t frames = c.rate * 5 / 2;
        const std::vector<int16_t> speech =
            SpeechLike(frames, static_cast<int>(c.rate), c.channels);
        const std::string wav = folder.Path("ours.wav");
        ASSERT_TRUE(WriteCompressed(wav, FindFormat(kTagMpegLayer3, c.rate, c.channels), speech));
        std::string decoded;
        ASSERT_EQ(RunProgram({kMpg123, "-q", "-s", wav}, &decoded), 0);
        const int64_t got = static_cast<int64_t>(decoded.size()) / (2 * c.channels);
        EXPECT_GE(got, frames);
        EXPECT_LE(got, frames + 1105 + 2 * c.frameSamples);
        // And it is the speech, delayed: channel 0 correlates closely at some lag.
        std::vector<int16_t> out(decoded.size() / 2);
        std::memcpy(out.data(), decoded.data(), out.size() * 2);
        double best = 0;
        const int64_t window = c.rate / 4;  // from the first second on, past any start-up
        for (int64_t lag = 0; lag < 2 * c.frameSamples + 1105; ++lag) {
            double xy = 0, xx = 0, yy = 0;
            for (int64_t i = c.rate; i < c.rate + window; ++i) {
                const double x = speech[static_cast<size_t>(i * c.channels)];
                const double y = out[static_cast<size_t>((i + lag) * c.channels)];
                xy += x * y;
                xx += x * x;
                yy += y * y;
            }
            best = std::max(best, xy / std::sqrt(xx * yy + 1));
        }
        EXPECT_GT(best, 0.8) << "the decoded sound is not the speech";
    }
}

// And our decoder reads them as mpg123 does: its floating-point output rounded to 16 bits,
// which is what a 16-bit decode can give, from the first frame to the last.
TEST(Mp3Peer, OurDecoderReadsThemAsMpg123Does) {
    if (::access(kMpg123, X_OK) != 0) GTEST_SKIP() << kMpg123 << " is not installed";
    TestFolder folder;
    for (const auto& [rate, channels] :
         {std::pair<uint32_t, uint16_t>{8000, 1}, {22050, 2}, {44100, 2}}) {
        SCOPED_TRACE(std::to_string(rate) + " Hz x" + std::to_string(channels));
        const std::string wav = folder.Path("ours.wav");
        ASSERT_TRUE(WriteCompressed(wav, FindFormat(kTagMpegLayer3, rate, channels),
                                    SpeechLike(rate * 2, static_cast<int>(rate), channels)));
        std::string raw;
        ASSERT_EQ(RunProgram({kMpg123, "-q", "--no-gapless", "-e", "f32", "-s", wav}, &raw), 0);
        std::vector<float> reference(raw.size() / sizeof(float));
        std::memcpy(reference.data(), raw.data(), reference.size() * sizeof(float));
        const std::vector<int16_t> ours = DecodeFile(wav);
        // The length is an estimate until the end is reached; past the last frame is silence.
        ASSERT_GE(ours.size(), reference.size());
        EXPECT_TRUE(std::all_of(ours.begin() + static_cast<ptrdiff_t>(reference.size()), ours.end(),
                                [](int16_t s) { return s == 0; }));
        double worst = 0;
        for (size_t i = 0; i < reference.size(); ++i) {
            const double expected = std::clamp(reference[i] * 32768.0, -32768.0, 32767.0);
            worst = std::max(worst, std::fabs(ours[i] - expected));
        }
        // Rounding is half a step; the decoders' own difference is far below the rest.
        EXPECT_LE(worst, 0.51);
    }
}

}  // namespace
