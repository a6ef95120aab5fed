/*
 * Round-trip tests between the WAVE reader and writer and the sox command-line tool, for every
 * format sox and the code here must agree on. Each test builds stored sample values, converts them
 * with the same per-format scaling the reader must apply, and lets sox either read our file back
 * to raw bytes or write a WAVE file from raw bytes for us to open. Raw bytes are little-endian and
 * sized bits/8 per sample. Every test first checks that sox is executable and is skipped when it
 * is not.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "WaveBytes.h"
#include "audio/WaveFile.h"
#include "support/RunProgram.h"
#include "support/TestFolder.h"

namespace {

using audio::AudioSinkPtr;
using audio::AudioSourcePtr;
using audio::Sample;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::TestFolder;
using testing_support::WriteFile;

// Every test checks this path with access(X_OK) and is skipped when it is missing, so machines
// without sox still pass.
constexpr const char* kSox = "/usr/bin/sox";

// One sample as a file of `bits` bits holds it (8-bit unsigned, the others signed) and what
// reading it must give, computed here from the definition of each format's scaling.
struct FileSample {
    // Kept as int64_t so unsigned 8-bit values and the full signed 32-bit range both fit without
    // overflow.
    int64_t stored;
    Sample internal;
};

// Floor division for a positive divisor, since plain `/` truncates toward zero: FloorDiv(-1, 4096)
// gives -((1 + 4095) / 4096) = -1, where -1 / 4096 would give 0.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The internal scale is a 16-bit value times 16, so 8 and 16 bits scale up exactly, for example
// 8-bit 255 gives 127 * 2048 = 260096. Wider formats divide and round half up.
Sample Internal(int bits, int64_t stored) {
    switch (bits) {
        case 8:
            return static_cast<Sample>((stored - 128) * 2048);
        case 16:
            return static_cast<Sample>(stored * 16);
        case 24:
            // Rounds stored / 16 half up: -8388608 gives floor((-2147483648 + 2048) / 4096) =
            // floor(-524287.5) = -524288.
            return static_cast<Sample>(FloorDiv(stored * 256 + 2048, 4096));
        default:
            return static_cast<Sample>(FloorDiv(stored + 2048, 4096));
    }
}

// A spread of stored values covering both ends of the range.
std::vector<FileSample> TestSamples(int bits, size_t count) {
    // 8-bit files are unsigned, 0..255; the other formats are signed, from -2^(bits-1) to
    // 2^(bits-1)-1. `span` counts the values in either range.
    const int64_t low = bits == 8 ? 0 : -(int64_t{1} << (bits - 1));
    const int64_t span = int64_t{1} << bits;
    std::vector<FileSample> samples;
    // A fixed seed for this linear congruential step makes every run produce the same samples, so
    // a failure can be reproduced.
    uint64_t state = 12345;
    for (size_t i = 0; i < count; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        int64_t stored = low + static_cast<int64_t>((state >> 20) % static_cast<uint64_t>(span));
        // The first two samples are forced to the lowest and highest stored values, so both
        // extremes are always tested whatever the generator yields.
        if (i < 2) stored = i == 0 ? low : low + span - 1;
        samples.push_back({stored, Internal(bits, stored)});
    }
    return samples;
}

// As TestSamples, but only values our writer produces: 32-bit files hold whole internal
// samples shifted up by 12 bits.
std::vector<FileSample> WritableSamples(int bits, size_t count) {
    std::vector<FileSample> samples = TestSamples(bits, count);
    if (bits == 32) {
        // `/ 4096 * 4096` truncates toward zero to a multiple of 4096, for example -6000 becomes
        // -4096. Internal then gives exactly stored / 4096 (here -1), with no rounding left.
        for (auto& s : samples)
            s = {s.stored / 4096 * 4096, Internal(bits, s.stored / 4096 * 4096)};
    }
    return samples;
}

std::string RawBytes(int bits, const std::vector<FileSample>& samples) {
    std::string raw;
    for (const auto& s : samples) {
        // Little-endian, least significant byte first. Shifting the int64 value writes
        // two's-complement bytes for negative samples.
        for (int b = 0; b < bits / 8; ++b) raw += static_cast<char>((s.stored >> (8 * b)) & 0xFF);
    }
    return raw;
}

// The value for sox's -e option, matching the unsigned 8-bit and signed wider layouts that
// RawBytes produces.
std::string Encoding(int bits) {
    return bits == 8 ? "unsigned-integer" : "signed-integer";
}

// Parameters: bits per sample, channels.
class WaveSoxTest : public testing::TestWithParam<std::tuple<int, int>> {
  protected:
    void SetUp() override {
        if (::access(kSox, X_OK) != 0) GTEST_SKIP() << kSox << " is not installed";
    }
    TestFolder m_folder;
};

class SoxReadsOurWave : public WaveSoxTest {};
class WeReadSoxWave : public WaveSoxTest {};

std::string ParamName(const testing::TestParamInfo<std::tuple<int, int>>& param) {
    return std::to_string(std::get<0>(param.param)) + "bit" +
           std::to_string(std::get<1>(param.param)) + "ch";
}

// Files we write are read by sox with the same samples, rate and channel count.
TEST_P(SoxReadsOurWave, SameSamplesRateAndChannels) {
    const auto [bits, channels] = GetParam();
    constexpr int kFrames = 10000;  // more than one block
    const std::vector<FileSample> samples = WritableSamples(bits, kFrames * channels);
    const std::string wav = m_folder.Path("ours.wav");
    {
        std::vector<Sample> internal;
        for (const auto& s : samples) internal.push_back(s.internal);
        const AudioSinkPtr sink = audio::CreateWaveSink(wav, 11025, 0, bits, channels);
        ASSERT_TRUE(sink->IsValid());
        // Two calls of 8000 and 2000 frames. The second pointer is offset by frames times
        // channels, because the buffer interleaves channels.
        sink->Write(internal.data(), 8000);
        sink->Write(internal.data() + 8000 * channels, kFrames - 8000);
    }
    const std::string raw = m_folder.Path("sox.raw");
    // sox converts our file to headerless raw data in the same encoding and width, so a byte
    // comparison checks every sample exactly.
    ASSERT_EQ(
        RunProgram({kSox, wav, "-t", "raw", "-e", Encoding(bits), "-b", std::to_string(bits), raw}),
        0);
    EXPECT_TRUE(ReadFile(raw) == RawBytes(bits, samples)) << "sox read other samples";

    std::string info;
    ASSERT_EQ(RunProgram({kSox, "--i", wav}, &info), 0);
    // Matches the text lines of sox's --i report. The last check looks for the frame count in its
    // duration line.
    EXPECT_NE(info.find("Channels       : " + std::to_string(channels)), std::string::npos) << info;
    EXPECT_NE(info.find("Sample Rate    : 11025"), std::string::npos) << info;
    EXPECT_NE(info.find("= " + std::to_string(kFrames) + " samples"), std::string::npos) << info;
}

// Files sox writes from known raw samples are read by us with the expected internal samples.
TEST_P(WeReadSoxWave, ExpectedSamples) {
    const auto [bits, channels] = GetParam();
    constexpr int kFrames = 9001;
    const std::vector<FileSample> samples = TestSamples(bits, kFrames * channels);
    const std::string raw = m_folder.Path("in.raw");
    const std::string wav = m_folder.Path("sox.wav");
    WriteFile(raw, RawBytes(bits, samples));
    ASSERT_EQ(RunProgram({kSox, "-t", "raw", "-r", "22050", "-e", Encoding(bits), "-b",
                          std::to_string(bits), "-c", std::to_string(channels), raw, wav}),
              0);

    const AudioSourcePtr source = audio::OpenWaveSource(wav);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->SampleRate(), 22050u);
    EXPECT_EQ(source->Channels(), channels);
    ASSERT_EQ(source->GetLength(), kFrames);
    // Two spare frames past the end of the file. They stay zero-initialised, and the loop below
    // expects them still zero after the read.
    std::vector<Sample> got(samples.size() + 2 * channels);
    source->Read(got.data(), 8192);
    // Asks for 811 frames when only 809 remain, so this read reaches 2 frames past the end and
    // must not write them.
    source->Read(got.data() + 8192 * channels, kFrames - 8192 + 2);
    for (size_t i = 0; i < got.size(); ++i) {
        const Sample expected = i < samples.size() ? samples[i].internal : 0;
        ASSERT_EQ(got[i], expected) << "sample " << i;
    }
}

// Floating-point files as sox writes them (a fact chunk; the extensible form beyond two
// channels) read as their numbers scaled so that 1.0 is a 16-bit file's 32768.
TEST(WaveSoxFloat, WeReadSoxFloatWave) {
    if (::access(kSox, X_OK) != 0) GTEST_SKIP() << kSox << " is not installed";
    TestFolder folder;
    constexpr int kFrames = 9001;
    for (const auto& [bits, channels] : {std::pair{32, 1}, std::pair{64, 2}, std::pair{32, 3}}) {
        SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(channels) + " channels");
        // Multiples of 2^-18 that both sizes hold exactly; each reads as twice its multiple.
        std::string raw;
        std::vector<Sample> expected;
        uint64_t state = 99;
        for (int i = 0; i < kFrames * channels; ++i) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            // k runs from -2^18 to 2^18 - 1, so value lies in [-1, 1). Needing at most 19
            // significant bits, it is exact in a float as well as a double.
            const int k = static_cast<int>((state >> 33) % (1u << 19)) - (1 << 18);
            const double value = k / 262144.0;
            uint64_t word = bits == 32 ? std::bit_cast<uint32_t>(static_cast<float>(value))
                                       : std::bit_cast<uint64_t>(value);
            for (int b = 0; b < bits / 8; ++b, word >>= 8) raw += static_cast<char>(word & 0xFF);
            // 1.0 reads as 32768 * 16 = 2^19, so value * 2^19 = 2k. For example k = 1 is 2^-18 and
            // reads as 2.
            expected.push_back(2 * k);
        }
        const std::string in = folder.Path("in.raw");
        const std::string wav = folder.Path("float.wav");
        WriteFile(in, raw);
        ASSERT_EQ(RunProgram({kSox, "-t", "raw", "-r", "16000", "-e", "floating-point", "-b",
                              std::to_string(bits), "-c", std::to_string(channels), in, wav}),
                  0);

        const AudioSourcePtr source = audio::OpenWaveSource(wav);
        ASSERT_NE(source, nullptr);
        ASSERT_TRUE(source->IsValid());
        EXPECT_EQ(source->SampleRate(), 16000u);
        EXPECT_EQ(source->Channels(), channels);
        ASSERT_EQ(source->GetLength(), kFrames);
        std::vector<Sample> got(expected.size());
        source->Read(got.data(), 8192);
        source->Read(got.data() + 8192 * channels, kFrames - 8192);
        EXPECT_TRUE(got == expected) << "other samples than sox wrote";
    }
}

// ParamName turns each combination into a name such as 16bit2ch.
INSTANTIATE_TEST_SUITE_P(WaveSox, SoxReadsOurWave,
                         testing::Combine(testing::Values(8, 16, 32), testing::Values(1, 2)),
                         ParamName);
INSTANTIATE_TEST_SUITE_P(WaveSox, WeReadSoxWave,
                         testing::Combine(testing::Values(8, 16, 24, 32), testing::Values(1, 2)),
                         ParamName);

}  // namespace
