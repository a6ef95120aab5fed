#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CodecTestFiles.h"
#include "audio/codec/CodecRegistry.h"
#include "audio/codec/ConversionStream.h"
#include "audio/codec/FormatTags.h"
#include "audio/codec/PcmCodec.h"
#include "support/SpeechSignal.h"

namespace {

using namespace audio::codec;
using audio::WaveFormat;
using codec_files::FindFormat;
using testing_support::SpeechLike;

std::vector<uint8_t> PcmBytes(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

std::unique_ptr<ConversionStream> Open(const WaveFormat& from, const WaveFormat& to) {
    OpenedStream opened = OpenConversionStream(from, to, kStreamOpenNoFlags);
    EXPECT_TRUE(opened.ok) << opened.refusal;
    return std::move(opened.stream);
}

struct Converted {
    size_t used = 0;
    std::vector<uint8_t> bytes;
};

Converted Convert(ConversionStream& stream, const std::vector<uint8_t>& source, size_t room,
                  uint32_t flags) {
    std::vector<uint8_t> destination(room);
    StreamHeader header{.source = source.data(),
                        .sourceLength = source.size(),
                        .destination = destination.data(),
                        .destinationLength = destination.size()};
    stream.Convert(header, flags);
    destination.resize(header.destinationLengthUsed);
    return {header.sourceLengthUsed, destination};
}

// --- The registry ---

TEST(CodecRegistry, DisplayNamesAsUsersKnowThem) {
    const WaveFormat unknown{.formatTag = 0x22,
                             .channels = 1,
                             .samplesPerSec = 8000,
                             .avgBytesPerSec = 1067,
                             .blockAlign = 32,
                             .bitsPerSample = 1,
                             .extra = {}};
    WaveFormat pcm8 = Pcm16Format(11025, 2);
    pcm8.bitsPerSample = 8;
    pcm8.blockAlign = 2;
    pcm8.avgBytesPerSec = 22050;
    const struct {
        WaveFormat format;
        const char* name;
    } cases[] = {
        {FindFormat(kTagGsm610, 8000, 1), "GSM 6.10, 8.000 kHz, Mono, 1 KB/s"},
        {FindFormat(kTagGsm610, 44100, 1), "GSM 6.10, 44.100 kHz, Mono, 8 KB/s"},
        {Pcm16Format(8000, 1), "PCM, 8.000 kHz, 16 Bit, Mono, 15 KB/s"},
        {pcm8, "PCM, 11.025 kHz, 8 Bit, Stereo, 21 KB/s"},
        {FindFormat(kTagALaw, 22050, 1), "CCITT A-Law, 22.050 kHz, 8 Bit, Mono, 21 KB/s"},
        {FindFormat(kTagMuLaw, 8000, 2), "CCITT µ-Law, 8.000 kHz, 8 Bit, Stereo, 15 KB/s"},
        {FindFormat(kTagImaAdpcm, 8000, 1), "IMA ADPCM, 8.000 kHz, 4 Bit, Mono, 3 KB/s"},
        {FindFormat(kTagMsAdpcm, 11025, 2), "Microsoft ADPCM, 11.025 kHz, 4 Bit, Stereo, 11 KB/s"},
        {FindFormat(kTagMpegLayer3, 8000, 1), "MPEG Layer-3, 8.000 kHz, Mono, 8 kBit/s"},
        {unknown, "Format 0x0022, 8.000 kHz, 1 Bit, Mono, 1 KB/s"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDisplayName(c.format), c.name);
}

// Every format a chooser offers is a complete record that survives storing, encodes and
// decodes, with sizes that agree with its stated average bytes per second.
TEST(CodecRegistry, EveryOfferedFormatConvertsBothWays) {
    const std::vector<WaveFormat> formats = ProducibleFormats();
    ASSERT_GT(formats.size(), 40u);
    for (const WaveFormat& format : formats) {
        SCOPED_TRACE(FormatDisplayName(format));
        const std::vector<uint8_t> stored = audio::WaveFormatBytes(format);
        EXPECT_EQ(audio::ParseWaveFormat(stored), format);
        const WaveFormat pcm = Pcm16Format(format.samplesPerSec, format.channels);
        OpenedStream encoder = OpenConversionStream(pcm, format, kStreamOpenNoFlags);
        ASSERT_TRUE(encoder.ok) << encoder.refusal;

        // Ten seconds of PCM take about ten seconds' worth of average bytes (at least that,
        // for a stream whose sizes are bounds).
        const size_t tenSeconds = size_t{format.samplesPerSec} * 10 * pcm.blockAlign;
        const double ratio = static_cast<double>(encoder.stream->Size(
                                 tenSeconds, SizeQuery::kDestinationForSource)) /
                             (10.0 * format.avgBytesPerSec);
        if (encoder.stream->ExactSizes()) {
            EXPECT_NEAR(ratio, 1.0, 0.02);
        } else {
            EXPECT_GE(ratio, 1.0);
        }

        OpenedStream decoder = OpenConversionStream(format, pcm, kStreamOpenNoFlags);
        ASSERT_TRUE(decoder.ok) << decoder.refusal;
        EXPECT_FALSE(WhyNotDecodable(format));
        // Layer-3 frames and blocks do not line up (padded frames are a byte longer), so its
        // sizes are bounds; its decoding is checked against mpg123 (Mp3WaveDecoding).
        if (format.formatTag == kTagMpegLayer3) continue;
        // One block of the format decodes to what one block of PCM encodes from.
        const size_t block = decoder.stream->SourceBlockBytes();
        EXPECT_EQ(
            encoder.stream->Size(decoder.stream->Size(block, SizeQuery::kDestinationForSource),
                                 SizeQuery::kDestinationForSource),
            block);
    }
}

TEST(CodecRegistry, ChannelFilterAndMonoOnlyCodecs) {
    for (const WaveFormat& format : ProducibleFormats(1)) EXPECT_EQ(format.channels, 1);
    for (const WaveFormat& format : ProducibleFormats(2)) {
        EXPECT_EQ(format.channels, 2);
        EXPECT_NE(format.formatTag, kTagGsm610);
    }
    EXPECT_EQ(ProducibleFormats(1).size() + ProducibleFormats(2).size(),
              ProducibleFormats().size());
}

// --- Conversion streams ---

TEST(ConversionStream, SizeQueriesBothWays) {
    const WaveFormat gsm = FindFormat(kTagGsm610, 8000, 1);
    const WaveFormat pcm = Pcm16Format(8000, 1);
    const auto decoder = Open(gsm, pcm);
    // 8192 frames of PCM hold 25 whole blocks of 320 frames.
    EXPECT_EQ(decoder->Size(8192 * 2, SizeQuery::kSourceForDestination), 25u * 65);
    EXPECT_EQ(decoder->Size(639, SizeQuery::kSourceForDestination), 0u);
    // An incomplete block decodes to nothing.
    EXPECT_EQ(decoder->Size(3 * 65 + 10, SizeQuery::kDestinationForSource), 3u * 640);
    EXPECT_TRUE(decoder->ExactSizes());

    const auto encoder = Open(pcm, gsm);
    // The incomplete last block is filled up, so it takes a whole block.
    EXPECT_EQ(encoder->Size(1000 * 2, SizeQuery::kDestinationForSource), 4u * 65);
    EXPECT_EQ(encoder->Size(200, SizeQuery::kSourceForDestination), 3u * 640);

    const WaveFormat ima = FindFormat(kTagImaAdpcm, 8000, 1);  // 256 bytes, 505 frames
    const auto imaDecoder = Open(ima, pcm);
    // An incomplete block gives its header sample and its whole groups of 8.
    EXPECT_EQ(imaDecoder->Size(256 + 4 + 4 * 3 + 2, SizeQuery::kDestinationForSource),
              (505u + 1 + 24) * 2);
}

TEST(ConversionStream, BlockAlignEndAndStartFlags) {
    const WaveFormat ima = FindFormat(kTagImaAdpcm, 8000, 1);
    const WaveFormat pcm = Pcm16Format(8000, 1);
    const std::vector<uint8_t> source = PcmBytes(SpeechLike(505 * 5 / 2, 8000));
    const size_t room = 10 * 256;

    // Whole blocks only: the half block stays.
    const auto aligned = Open(pcm, ima);
    const Converted whole = Convert(*aligned, source, room, kConvertBlockAlign);
    EXPECT_EQ(whole.used, 2u * 505 * 2);
    EXPECT_EQ(whole.bytes.size(), 2u * 256);

    // Without it the half block is the stream's last, filled up with silence.
    const auto last = Open(pcm, ima);
    const Converted all = Convert(*last, source, room, kConvertEnd);
    EXPECT_EQ(all.used, source.size());
    ASSERT_EQ(all.bytes.size(), 3u * 256);
    EXPECT_TRUE(std::equal(whole.bytes.begin(), whole.bytes.end(), all.bytes.begin()));

    // No room for a block: nothing moves.
    EXPECT_EQ(Convert(*Open(pcm, ima), source, 255, kConvertBlockAlign).used, 0u);

    // The step index runs on from block to block, so the same block encodes otherwise later
    // in a stream, and as at the start again after kConvertStart.
    const std::vector<uint8_t> block(source.begin(), source.begin() + 505 * 2);
    const auto stream = Open(pcm, ima);
    const Converted first = Convert(*stream, block, room, kConvertBlockAlign);
    (void)Convert(*stream, std::vector<uint8_t>(source.begin() + 505 * 2, source.end()), room,
                  kConvertBlockAlign);
    const Converted later = Convert(*stream, block, room, kConvertBlockAlign);
    const Converted restarted = Convert(*stream, block, room, kConvertBlockAlign | kConvertStart);
    EXPECT_NE(later.bytes, first.bytes);
    EXPECT_EQ(restarted.bytes, first.bytes);
}

TEST(ConversionStream, EndFlushesWhatTheEncoderHoldsBack) {
    const WaveFormat mp3 = FindFormat(kTagMpegLayer3, 8000, 1);
    const WaveFormat pcm = Pcm16Format(8000, 1);
    const std::vector<uint8_t> source = PcmBytes(SpeechLike(8000, 8000));
    const auto held = Open(pcm, mp3);
    const auto flushed = Open(pcm, mp3);
    const size_t room = held->Size(source.size(), SizeQuery::kDestinationForSource);
    const Converted kept = Convert(*held, source, room, kConvertNoFlags);
    const Converted ended = Convert(*flushed, source, room, kConvertEnd);
    EXPECT_EQ(kept.used, source.size());
    EXPECT_EQ(ended.used, source.size());
    // One second at 8 kbit/s is 1000 bytes; the encoder keeps some back until the end.
    EXPECT_LT(kept.bytes.size(), 1000u);
    EXPECT_GE(ended.bytes.size(), 1000u);
    EXPECT_TRUE(std::equal(kept.bytes.begin(), kept.bytes.end(), ended.bytes.begin()));
}

TEST(ConversionStream, QueryOnlyOpenAndRefusedPairs) {
    const WaveFormat pcm = Pcm16Format(8000, 1);
    const WaveFormat gsm = FindFormat(kTagGsm610, 8000, 1);
    const OpenedStream query = OpenConversionStream(pcm, gsm, kStreamOpenQuery);
    EXPECT_TRUE(query.ok);
    EXPECT_EQ(query.stream, nullptr);

    WaveFormat gsmStereo = gsm;
    gsmStereo.channels = 2;
    WaveFormat gsmBadBlock = gsm;
    gsmBadBlock.blockAlign = 64;
    WaveFormat unknown = gsm;
    unknown.formatTag = 0x22;
    const struct {
        const char* name;
        WaveFormat from, to;
        const char* refusal;
    } refused[] = {
        {"GSM in stereo", Pcm16Format(8000, 2), gsmStereo, "GSM 6.10 is mono only"},
        {"rates differ", Pcm16Format(11025, 1), gsm,
         "conversions run between 16-bit PCM and a format of its rate and channels"},
        {"neither side PCM", FindFormat(kTagALaw, 8000, 1), gsm,
         "conversions run between 16-bit PCM and a format of its rate and channels"},
        {"GSM with 64-byte blocks", gsmBadBlock, pcm, "GSM 6.10 needs blocks of 65 bytes, not 64"},
        {"unknown tag", unknown, pcm, "no codec for Format 0x0022"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        for (uint32_t flags : {kStreamOpenQuery, kStreamOpenNoFlags, kStreamOpenNonRealtime}) {
            const OpenedStream opened = OpenConversionStream(c.from, c.to, flags);
            EXPECT_FALSE(opened.ok);
            EXPECT_EQ(opened.stream, nullptr);
            EXPECT_EQ(opened.refusal, c.refusal);
        }
    }
}

}  // namespace
