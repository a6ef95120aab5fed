/*
 * Offers MPEG Layer-3 records and builds transforms for them. Decoding goes to Mp3StreamDecoder,
 * with a block size taken from the record's frame size or derived from its bit rate. Encoding goes
 * through LAME at a constant bit rate. MakeEncoder accepts only records whose bytes per second
 * amount to a whole number of kbit/s that Layer III allows at the record's rate. Mp3Encoder takes
 * one frame of PCM per block, copies it into a scratch buffer and lets LAME buffer it. The stream
 * ends with Flush, and Reset rebuilds LAME with the same settings.
 */
#include "audio/codec/Mp3Codec.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/LittleEndian.h"
#include "audio/codec/FormatTags.h"
#include "audio/codec/Mp3StreamDecoder.h"
#include "audio/codec/StandardRates.h"

namespace audio::codec {
namespace {

// Written at offset 0 of the extra bytes.
constexpr uint16_t kLayer3Id = 1;
// Written as 32 bits at offset 2 of the extra bytes.
constexpr uint32_t kPaddingIso = 0;
// 2 + 4 + 2 + 2 + 2: the id, padding, frame size, frames per block and delay fields that Formats
// writes.
constexpr size_t kExtraBytes = 12;
// Frames of delay at the start of the decoded sound: the encoder's 576 and the 529 of the
// synthesis filter of a standard decoder.
constexpr uint16_t kCodecDelay = 576 + 529;
// LAME's stated bounds for its output: per call 1.25 × samples + 7200 bytes, and 7200 bytes
// for the flush at the end.
constexpr size_t kLameSlack = 7200;
// The shortest and longest Layer III frames (8 kbit/s at 24000 Hz; 320 kbit/s at 32000 Hz).
constexpr size_t kMinFrameBytes = 24;
constexpr size_t kMaxFrameBytes = 1441;

// Frame length in samples: MPEG-1 rates (32000 Hz and up) 1152, the lower rates 576.
int SamplesPerFrame(uint32_t rate) {
    // Rates below 32000 Hz use 576-sample frames.
    return rate >= 32000 ? 1152 : 576;
}

// Both makers reject any rate not in this list.
bool IsLayer3Rate(uint32_t rate) {
    constexpr uint32_t kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
    return std::find(std::begin(kRates), std::end(kRates), rate) != std::end(kRates);
}

// The table depends on the rate; e.g. 144 kbit/s is allowed at 22050 Hz but not at 44100 Hz.
bool IsLayer3BitRate(uint32_t rate, uint32_t kbps) {
    constexpr uint32_t kMpeg1[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    constexpr uint32_t kMpeg2[] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    if (rate >= 32000)
        return std::find(std::begin(kMpeg1), std::end(kMpeg1), kbps) != std::end(kMpeg1);
    return std::find(std::begin(kMpeg2), std::end(kMpeg2), kbps) != std::end(kMpeg2);
}

// The bit rates offered for each rate of the chooser.
std::vector<uint32_t> OfferedBitRates(uint32_t rate, uint16_t channels) {
    // For example, mono at 11025 Hz gets 8, 16, 24 and 32 kbit/s, while stereo at that rate loses
    // the 8.
    std::vector<uint32_t> rates;
    if (rate <= 11025)
        rates = {8, 16, 24, 32};
    else if (rate <= 22050)
        rates = {16, 24, 32, 48, 56, 64};
    else
        rates = {32, 48, 56, 64, 96, 128};
    // Below 16 kbit/s two channels leave nothing worth hearing.
    if (channels == 2) std::erase_if(rates, [](uint32_t kbps) { return kbps < 16; });
    return rates;
}

// Installed as LAME's error, debug and message callbacks, so it prints nothing.
void Silent(const char*, va_list) {}

struct LameDeleter {
    void operator()(lame_global_flags* flags) const { lame_close(flags); }
};
using LameHandle = std::unique_ptr<lame_global_flags, LameDeleter>;

// Returns null when lame_init fails or lame_init_params rejects the settings; the handle then
// closes the half set-up instance. Input and output rates are equal, so LAME is not asked to
// resample.
LameHandle NewEncoder(uint32_t rate, int channels, uint32_t kbps) {
    LameHandle lame(lame_init());
    if (!lame) return nullptr;
    lame_global_flags* flags = lame.get();
    lame_set_errorf(flags, Silent);
    lame_set_debugf(flags, Silent);
    lame_set_msgf(flags, Silent);
    lame_set_in_samplerate(flags, static_cast<int>(rate));
    lame_set_out_samplerate(flags, static_cast<int>(rate));
    lame_set_num_channels(flags, channels);
    lame_set_mode(flags, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_VBR(flags, vbr_off);
    lame_set_brate(flags, static_cast<int>(kbps));
    // Inside a WAV file the stream is bare: no tag frame at its start, no ID3 tags.
    lame_set_bWriteVbrTag(flags, 0);
    lame_set_write_id3tag_automatic(flags, 0);
    if (lame_init_params(flags) < 0) return nullptr;
    return lame;
}

// Whole frames' worth of PCM in, whatever LAME gives out; the end flushes its reservoir.
class Mp3Encoder final : public BlockTransform {
  public:
    // One input block is one frame of interleaved 16-bit samples; e.g. 44100 Hz stereo gives 1152
    // × 2 × 2 = 4608 bytes. Its output bound is 1152 × 5 / 4 + 7200 = 8640 bytes.
    Mp3Encoder(LameHandle lame, uint32_t rate, int channels, uint32_t kbps)
        : BlockTransform(static_cast<size_t>(SamplesPerFrame(rate) * channels) * sizeof(int16_t),
                         static_cast<size_t>(SamplesPerFrame(rate)) * 5 / 4 + kLameSlack, false),
          m_lame(std::move(lame)),
          m_rate(rate),
          m_channels(channels),
          m_kbps(kbps) {}

    // LAME holds samples back, so a call may return fewer bytes than a frame, or none, and output
    // does not line up with input blocks.
    size_t ConvertBlocks(const uint8_t* in, size_t blocks, uint8_t* out) override {
        return Encode(in, blocks * InputBlockBytes(), out, blocks * OutputBlockBytes());
    }
    size_t ConvertTail(const uint8_t* in, size_t bytes, uint8_t* out) override {
        // A tail is shorter than a block, so one output block's room covers it.
        return Encode(in, bytes, out, OutputBlockBytes());
    }
    size_t TailOutputBytes(size_t bytes) const override {
        return bytes > 0 ? OutputBlockBytes() : 0;
    }

    // Drains what LAME still holds; errors, or a missing instance after a failed Reset, give 0
    // bytes.
    size_t Flush(uint8_t* out) override {
        if (!m_lame) return 0;
        const int written = lame_encode_flush(m_lame.get(), out, static_cast<int>(FlushBytes()));
        return written > 0 ? static_cast<size_t>(written) : 0;
    }
    size_t FlushBytes() const override { return kLameSlack; }

    // The old instance is closed before the new one is made. If NewEncoder fails, m_lame stays
    // null and Encode and Flush return 0.
    void Reset() override {
        m_lame.reset();
        m_lame = NewEncoder(m_rate, m_channels, m_kbps);
    }

  private:
    // Copies into a vector of shorts so that LAME gets properly aligned samples whatever the
    // alignment of `in`. An odd trailing byte, or a half frame in stereo, is dropped. In mono, the
    // same buffer is passed for both channel arguments.
    size_t Encode(const uint8_t* in, size_t bytes, uint8_t* out, size_t room) {
        if (!m_lame) return 0;
        const size_t count = bytes / sizeof(int16_t);
        // The buffer only grows, so later calls reuse it.
        m_samples.resize(std::max(m_samples.size(), count));
        std::memcpy(m_samples.data(), in, count * sizeof(int16_t));
        const int frames = static_cast<int>(count / static_cast<size_t>(m_channels));
        const int written =
            m_channels == 1 ? lame_encode_buffer(m_lame.get(), m_samples.data(), m_samples.data(),
                                                 frames, out, static_cast<int>(room))
                            : lame_encode_buffer_interleaved(m_lame.get(), m_samples.data(), frames,
                                                             out, static_cast<int>(room));
        // Negative LAME results count as 0 bytes written.
        return written > 0 ? static_cast<size_t>(written) : 0;
    }

    LameHandle m_lame;
    uint32_t m_rate;
    int m_channels;
    uint32_t m_kbps;
    std::vector<short> m_samples;
};

}  // namespace

// Truncating, and in 64 bits so the product cannot overflow; e.g. 16000 bytes per second gives 128
// kbit/s.
uint32_t Mp3BitRate(const WaveFormat& format) {
    return static_cast<uint32_t>(uint64_t{format.avgBytesPerSec} * 8 / 1000);
}

uint16_t Mp3Codec::Tag() const {
    return kTagMpegLayer3;
}

std::vector<WaveFormat> Mp3Codec::Formats() const {
    std::vector<WaveFormat> formats;
    for (uint16_t channels = 1; channels <= kMaxCodecChannels; ++channels) {
        for (uint32_t rate : kStandardRates) {
            for (uint32_t kbps : OfferedBitRates(rate, channels)) {
                // kbps × 125 bytes per second; e.g. 128 kbit/s gives 16000.
                WaveFormat format{.formatTag = kTagMpegLayer3,
                                  .channels = channels,
                                  .samplesPerSec = rate,
                                  .avgBytesPerSec = kbps * 1000 / 8,
                                  .blockAlign = 1,
                                  .bitsPerSample = 0,
                                  .extra = std::vector<uint8_t>(kExtraBytes)};
                uint8_t* extra = format.extra.data();
                // Bytes per second × samples per frame / rate, truncated; e.g. 128 kbit/s at 44100
                // Hz gives 16000 × 1152 / 44100 = 417.
                const auto frameBytes =
                    static_cast<uint16_t>(uint64_t{kbps} * 1000 / 8 *
                                          static_cast<uint32_t>(SamplesPerFrame(rate)) / rate);
                StoreLe16(extra, kLayer3Id);
                StoreLe32(extra + 2, kPaddingIso);
                StoreLe16(extra + 6, frameBytes);
                // One frame per block.
                StoreLe16(extra + 8, 1);
                // The codec delay, 1105 frames.
                StoreLe16(extra + 10, kCodecDelay);
                formats.push_back(format);
            }
        }
    }
    return formats;
}

std::unique_ptr<BlockTransform> Mp3Codec::MakeDecoder(const WaveFormat& format,
                                                      std::string& why) const {
    if (format.formatTag != kTagMpegLayer3) {
        why = "not an MPEG Layer-3 format";
        return nullptr;
    }
    if (format.channels < 1 || format.channels > kMaxCodecChannels) {
        why = "MPEG Layer-3 is mono or stereo only";
        return nullptr;
    }
    if (!IsLayer3Rate(format.samplesPerSec)) {
        why = "MPEG Layer-3 has no sample rate of " + std::to_string(format.samplesPerSec) + " Hz";
        return nullptr;
    }
    // Blocks of the record's frame size; records that state none (or nonsense) get the
    // frame size of their average bit rate.
    size_t blockBytes = format.extra.size() >= kExtraBytes ? LoadLe16(format.extra.data() + 6) : 0;
    // Frame sizes outside the shortest and longest Layer III frames count as nonsense. The rate is
    // nonzero here because IsLayer3Rate has passed.
    if (blockBytes < kMinFrameBytes || blockBytes > kMaxFrameBytes) {
        // For example, 8000 bytes per second at 22050 Hz gives 8000 × 576 / 22050 = 208; the clamp
        // then keeps any result within 24 … 1441.
        blockBytes = static_cast<size_t>(
            uint64_t{format.avgBytesPerSec} *
            static_cast<uint32_t>(SamplesPerFrame(format.samplesPerSec)) / format.samplesPerSec);
        blockBytes = std::clamp(blockBytes, kMinFrameBytes, kMaxFrameBytes);
    }
    return std::make_unique<Mp3StreamDecoder>(format.samplesPerSec, format.channels, blockBytes);
}

std::unique_ptr<BlockTransform> Mp3Codec::MakeEncoder(const WaveFormat& format,
                                                      std::string& why) const {
    // Computed ahead of the checks but used only once all of them pass.
    const uint32_t kbps = Mp3BitRate(format);
    if (format.formatTag != kTagMpegLayer3) {
        why = "not an MPEG Layer-3 format";
    } else if (format.channels < 1 || format.channels > kMaxCodecChannels) {
        why = "MPEG Layer-3 is mono or stereo only";
    } else if (!IsLayer3Rate(format.samplesPerSec)) {
        why = "MPEG Layer-3 has no sample rate of " + std::to_string(format.samplesPerSec) + " Hz";
    } else if (uint64_t{format.avgBytesPerSec} * 8 % 1000 != 0 ||
               !IsLayer3BitRate(format.samplesPerSec, kbps)) {
        why = "MPEG Layer-3 has no bit rate of " +
              std::to_string(uint64_t{format.avgBytesPerSec} * 8) + " bit/s at " +
              std::to_string(format.samplesPerSec) + " Hz";
    } else {
        LameHandle lame = NewEncoder(format.samplesPerSec, format.channels, kbps);
        if (lame) {
            return std::make_unique<Mp3Encoder>(std::move(lame), format.samplesPerSec,
                                                format.channels, kbps);
        }
        // Reached when NewEncoder returns null for a record that passed every check above.
        why = "the MPEG Layer-3 encoder refused this format";
    }
    return nullptr;
}

}  // namespace audio::codec
