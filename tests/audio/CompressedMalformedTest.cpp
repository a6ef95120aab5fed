/*
 * Builds damaged compressed WAV files byte by byte with small helpers, from the format record up
 * through the RIFF wrapper, and pairs each with the length a source should report or a part of the
 * refusal text it should give. The single test writes each case to the same temporary path, opens
 * it as a wave source and checks one of two outcomes. Either the source is invalid, names its
 * reason and reads as silence, or it reports the expected length and reads as silence past its
 * end. It then seeks to awkward positions so the sanitizers can catch out-of-bounds reads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "WaveBytes.h"
#include "audio/WaveFile.h"
#include "audio/codec/FormatTags.h"
#include "support/TestFolder.h"

// Damaged and hostile compressed WAV files: each gives an invalid source that says why, or a
// source that reads what the file really holds and then silence; never a crash, a hang or a
// read outside the file (the sanitizers watch).
namespace {

using namespace audio::codec;
using audio::AudioSourcePtr;
using audio::Sample;
using testing_support::TestFolder;
using testing_support::WriteFile;
namespace wb = wave_bytes;

// A record with the extra-size field `extraSize` and the bytes `extra` after it, which need
// not agree.
std::string Record(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t average,
                   uint16_t blockAlign, uint16_t bits, uint16_t extraSize,
                   const std::string& extra) {
    // Fields go out little-endian in wave-format record order; `extraSize` is written as given and
    // `extra` is appended whatever its length, so cases can claim more or fewer extra bytes than
    // are present.
    return wb::Le16(tag) + wb::Le16(channels) + wb::Le32(rate) + wb::Le32(average) +
           wb::Le16(blockAlign) + wb::Le16(bits) + wb::Le16(extraSize) + extra;
}

// Cases pass `dataSize` to declare a data chunk larger than the bytes that follow it, for example
// 65 * 1000 or 0xFFFFFFFF.
std::string File(const std::string& record, const std::string& data, int64_t dataSize = -1) {
    return wb::Riff("WAVE", wb::Chunk("fmt ", record) + wb::Chunk("data", data, dataSize));
}

// The defaults of 65-byte blocks and 320 frames are the ones the cases expect to open; overriding
// either one gives a refusal.
std::string Gsm(uint16_t blockAlign = 65, uint16_t frames = 320) {
    return Record(kTagGsm610, 1, 8000, 1625, blockAlign, 0, 2, wb::Le16(frames));
}

// The average byte rate stays 4055 whatever the channel count; only the two extra bytes giving
// frames per block change with `frames`.
std::string Ima(uint16_t channels, uint16_t blockAlign, uint16_t frames, uint16_t bits = 4) {
    return Record(kTagImaAdpcm, channels, 8000, 4055, blockAlign, bits, 2, wb::Le16(frames));
}

std::string MsTable(uint16_t pairs) {
    const int16_t standard[7][2] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                    {240, 0}, {460, -208}, {392, -232}};
    // The declared pair count is written as given, but exactly seven coefficient pairs follow, so
    // a count of 300 claims more table than the record holds.
    std::string table = wb::Le16(pairs);
    for (int i = 0; i < 7; ++i)
        table += wb::Le16(static_cast<uint16_t>(standard[i][0])) +
                 wb::Le16(static_cast<uint16_t>(standard[i][1]));
    return table;
}

std::string Ms(uint16_t blockAlign, uint16_t frames, uint16_t pairs, uint16_t extraSize = 32) {
    const std::string extra = wb::Le16(frames) + MsTable(pairs);
    // Extra bytes are cut to `extraSize`; the default 32 is 2 + 2 + 7 * 4, just the whole table,
    // while 20 cuts it off partway.
    return Record(kTagMsAdpcm, 1, 8000, 4096, blockAlign, 4, extraSize,
                  extra.substr(0, std::min<size_t>(extra.size(), extraSize)));
}

// A block's worth of bytes that vary, so decoders walk through many codes.
std::string Noise(size_t bytes, uint32_t seed = 3) {
    std::string noise(bytes, '\0');
    for (char& c : noise) {
        // A fixed linear congruential step with a fixed seed makes every run produce the same
        // bytes; `seed >> 23` takes the high bits.
        seed = seed * 1103515245 + 12345;
        c = static_cast<char>(seed >> 23);
    }
    return noise;
}

// An MS ADPCM block header that wants the largest steps and a predictor past the table.
std::string HostileMsBlock(uint8_t predictor) {
    // One predictor byte, three 16-bit fields and 249 filler bytes total 256, exactly one block of
    // the 256-byte block align used with `Ms`; 200 lies past the seven-entry table and 6 is its
    // last index.
    return std::string(1, static_cast<char>(predictor)) + wb::Le16(0x7FFF) + wb::Le16(0x7FFF) +
           wb::Le16(0x8000) + std::string(249, '\x77');
}

// Marks a case as expected to be invalid; no real frame count is negative.
constexpr int kInvalid = -1;

struct Case {
    const char* name;
    std::string bytes;
    int length;          // frames, or kInvalid
    const char* reason;  // what an invalid source says (a part of it)
};

// Lengths are worked out from whole blocks. In "data not a multiple", 3 * 256 bytes give 3 * 505
// frames, and the last 100 bytes give 1 header frame plus 96 bytes holding 24 groups of 8. Without
// the frames-per-block field, a 256-byte mono block still yields 505 frames, (256 - 4) * 2 + 1.
std::vector<Case> Cases() {
    return {
        {"IMA block align 0", File(Ima(1, 0, 505), Noise(1000)), kInvalid, "block size 0"},
        {"IMA block align absurd", File(Ima(1, 65535, 505), Noise(1000)), kInvalid, ""},
        {"IMA block holding more than 8192 frames", File(Ima(1, 4104, 8201), Noise(5000)), kInvalid,
         "block size 4104"},
        {"IMA frames per block beyond its block", File(Ima(1, 256, 506), Noise(1000)), kInvalid,
         "frames per block (506)"},
        {"IMA 3-bit", File(Ima(1, 256, 505, 3), Noise(1000)), kInvalid, "3 bits per sample"},
        {"IMA three channels", File(Ima(3, 768, 505), Noise(1000)), kInvalid, "mono or stereo"},
        {"IMA step index out of range",
         File(Ima(1, 256, 505), wb::Le16(100) + std::string("\xC8\x00", 2) + Noise(252)), 505, ""},
        {"IMA noise, data not a multiple of the block",
         File(Ima(1, 256, 505), Noise(256 * 3 + 100)), 505 * 3 + 1 + 8 * 24, ""},
        {"GSM with 64-byte blocks", File(Gsm(64), Noise(640)), kInvalid, "65 bytes, not 64"},
        {"GSM with 160 frames per block", File(Gsm(65, 160), Noise(650)), kInvalid,
         "320 frames, not 160"},
        {"GSM noise, last block cut", File(Gsm(), Noise(65 * 3 + 20)), 3 * 320, ""},
        {"GSM data size beyond the file", File(Gsm(), Noise(65 * 3), 65 * 1000), 3 * 320, ""},
        {"GSM without data", File(Gsm(), ""), 0, ""},
        {"GSM extra size beyond the format chunk",
         File(Record(kTagGsm610, 1, 8000, 1625, 65, 0, 40, wb::Le16(320)), Noise(130)), 2 * 320,
         ""},
        {"IMA without its frames per block",
         File(Record(kTagImaAdpcm, 1, 8000, 4055, 256, 4, 0, ""), Noise(512)), 2 * 505, ""},
        {"GSM data size of 4 GB", File(Gsm(), Noise(130), 0xFFFFFFFF), 2 * 320, ""},
        {"MS ADPCM table cut off by the extra size", File(Ms(256, 500, 7, 20), Noise(512)),
         kInvalid, "coefficient table"},
        {"MS ADPCM table longer than the record", File(Ms(256, 500, 300), Noise(512)), kInvalid,
         "coefficient table"},
        {"MS ADPCM without extra bytes",
         File(Record(kTagMsAdpcm, 1, 8000, 4096, 256, 4, 0, ""), Noise(512)), kInvalid,
         "coefficient table"},
        {"MS ADPCM hostile steps and predictor",
         File(Ms(256, 500, 7), HostileMsBlock(200) + HostileMsBlock(6)), 1000, ""},
        {"A-law block align 0", File(Record(kTagALaw, 1, 8000, 8000, 0, 8, 0, ""), Noise(100)),
         kInvalid, "8 bits"},
        {"unknown tag", File(Record(0x22, 1, 8000, 1067, 32, 1, 0, ""), Noise(320)), kInvalid,
         "no codec for Format 0x0022"},
        {"MPEG Layer-3 with three channels",
         File(Record(kTagMpegLayer3, 3, 8000, 1000, 1, 0, 0, ""), Noise(320)), kInvalid,
         "mono or stereo"},
        {"MPEG Layer-3 at a rate it does not have",
         File(Record(kTagMpegLayer3, 1, 7000, 1000, 1, 0, 0, ""), Noise(320)), kInvalid,
         "no sample rate of 7000 Hz"},
    };
}

TEST(CompressedMalformed, InvalidWithAReasonOrTheRealDataThenSilence) {
    TestFolder folder;
    const std::string path = folder.Path("bad.wav");
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.bytes);
        const AudioSourcePtr source = audio::OpenWaveSource(path);
        ASSERT_NE(source, nullptr);
        // Filled with 7 rather than 0, so a zero afterwards shows that the read really wrote
        // silence.
        std::vector<Sample> block(static_cast<size_t>(audio::kMaxBlockFrames) * source->Channels(),
                                  7);
        if (c.length == kInvalid) {
            EXPECT_FALSE(source->IsValid());
            EXPECT_NE(audio::InvalidSourceReason(*source).find(c.reason), std::string::npos)
                << audio::InvalidSourceReason(*source);
            // An invalid source must still accept reads and fill the buffer with silence instead
            // of failing.
            source->Read(block.data(), 100);
            EXPECT_EQ(block[0], 0);
            continue;
        }
        ASSERT_TRUE(source->IsValid()) << audio::InvalidSourceReason(*source);
        EXPECT_EQ(source->GetLength(), c.length);
        // Read well past the end; every pass moves on, so this ends.
        for (int pass = 0; pass < 10 && source->GetPosition() <= source->GetLength(); ++pass)
            source->Read(block.data(), audio::kMaxBlockFrames);
        // Reading past the end must not grow or shrink the reported length.
        EXPECT_EQ(source->GetLength(), c.length);
        EXPECT_EQ(block.back(), 0);
        // These seeks have no expectations of their own: the middle, the last frame, past the end
        // and a negative position only have to run without a crash or out-of-file read; with
        // length 0 they include 0 and -1.
        for (int32_t at : {c.length / 2, c.length - 1, c.length + 5, -3}) {
            source->Seek(at);
            source->Read(block.data(), 1000);
        }
    }
}

}  // namespace
