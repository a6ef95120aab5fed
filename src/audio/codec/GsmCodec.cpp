#include "audio/codec/GsmCodec.h"

#include <gsm.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "audio/LittleEndian.h"
#include "audio/codec/FormatTags.h"
#include "audio/codec/PcmBlocks.h"
#include "audio/codec/StandardRates.h"

namespace audio::codec {
namespace {

constexpr uint16_t kBlockBytes = 65;
constexpr int kFrameSamples = 160;
constexpr int kBlockSamples = 2 * kFrameSamples;
// In a block the first frame takes 32½ bytes. The encoder writes 33 bytes for it and then
// the second frame from byte 32, completing the shared byte; the decoder reads 33 bytes for
// the first frame (keeping the shared half) and the second frame from byte 33.
constexpr size_t kSecondFrameEncodeOffset = 32;
constexpr size_t kSecondFrameDecodeOffset = 33;

struct GsmDeleter {
    void operator()(gsm_state* state) const { gsm_destroy(state); }
};
using GsmHandle = std::unique_ptr<gsm_state, GsmDeleter>;

GsmHandle NewHandle() {
    GsmHandle handle(gsm_create());
    int wav49 = 1;
    if (handle && gsm_option(handle.get(), GSM_OPT_WAV49, &wav49) < 0) handle.reset();
    return handle;
}

bool Check(const WaveFormat& format, std::string& why) {
    if (format.formatTag != kTagGsm610) {
        why = "not a GSM 6.10 format";
    } else if (format.channels != 1) {
        why = "GSM 6.10 is mono only";
    } else if (format.blockAlign != kBlockBytes) {
        why = "GSM 6.10 needs blocks of 65 bytes, not " + std::to_string(format.blockAlign);
    } else if (format.extra.size() >= 2 && LoadLe16(format.extra.data()) != kBlockSamples) {
        why =
            "GSM 6.10 blocks hold 320 frames, not " + std::to_string(LoadLe16(format.extra.data()));
    } else if (format.samplesPerSec == 0) {
        why = "a sample rate of 0";
    } else {
        return true;
    }
    return false;
}

// Both transforms keep one libgsm state, whose frame parity must start even at every block
// boundary; Reset makes a fresh one.
class GsmDecoder final : public BlockTransform {
  public:
    explicit GsmDecoder(GsmHandle handle)
        : BlockTransform(kBlockBytes, kBlockSamples * sizeof(int16_t), true),
          m_handle(std::move(handle)) {}

    size_t ConvertBlocks(const uint8_t* in, size_t blocks, uint8_t* out) override {
        for (size_t b = 0; b < blocks; ++b) {
            std::array<gsm_byte, kBlockBytes> block;
            std::memcpy(block.data(), in + b * kBlockBytes, kBlockBytes);
            std::array<gsm_signal, kBlockSamples> samples{};
            // A frame that does not decode stays silent.
            if (!m_handle || gsm_decode(m_handle.get(), block.data(), samples.data()) < 0 ||
                gsm_decode(m_handle.get(), block.data() + kSecondFrameDecodeOffset,
                           samples.data() + kFrameSamples) < 0) {
                samples.fill(0);
            }
            SamplesToPcmBytes(samples.data(), out + b * OutputBlockBytes(), samples.size());
        }
        return blocks * OutputBlockBytes();
    }

    // Half a block holds no whole frame that could be told from the next block's.
    size_t ConvertTail(const uint8_t*, size_t, uint8_t*) override { return 0; }
    size_t TailOutputBytes(size_t) const override { return 0; }
    void Reset() override { m_handle = NewHandle(); }
    // The filters and the long-term predictor remember earlier frames. A fresh decoder run
    // through eight blocks (a third of a second) has nearly always caught up to the sample
    // with one that ran from the start, and otherwise differs by a few steps.
    size_t LeadInBlocks() const override { return 8; }

  private:
    GsmHandle m_handle;
};

class GsmEncoder final : public BlockTransform {
  public:
    explicit GsmEncoder(GsmHandle handle)
        : BlockTransform(kBlockSamples * sizeof(int16_t), kBlockBytes, true),
          m_handle(std::move(handle)) {}

    size_t ConvertBlocks(const uint8_t* in, size_t blocks, uint8_t* out) override {
        for (size_t b = 0; b < blocks; ++b) {
            std::array<gsm_signal, kBlockSamples> samples;
            PcmBytesToSamples(in + b * InputBlockBytes(), samples.data(), samples.size());
            EncodeBlock(samples, out + b * kBlockBytes);
        }
        return blocks * kBlockBytes;
    }

    // The last block is filled up with silence.
    size_t ConvertTail(const uint8_t* in, size_t bytes, uint8_t* out) override {
        std::array<gsm_signal, kBlockSamples> samples{};
        PcmBytesToSamples(in, samples.data(), std::min(bytes, InputBlockBytes()) / 2);
        EncodeBlock(samples, out);
        return kBlockBytes;
    }

    size_t TailOutputBytes(size_t bytes) const override { return bytes > 0 ? kBlockBytes : 0; }
    void Reset() override { m_handle = NewHandle(); }

  private:
    void EncodeBlock(std::array<gsm_signal, kBlockSamples>& samples, uint8_t* out) {
        std::array<gsm_byte, kBlockBytes> block{};
        if (m_handle) {
            gsm_encode(m_handle.get(), samples.data(), block.data());
            gsm_encode(m_handle.get(), samples.data() + kFrameSamples,
                       block.data() + kSecondFrameEncodeOffset);
        }
        std::memcpy(out, block.data(), kBlockBytes);
    }

    GsmHandle m_handle;
};

}  // namespace

uint16_t GsmCodec::Tag() const {
    return kTagGsm610;
}

std::vector<WaveFormat> GsmCodec::Formats() const {
    std::vector<WaveFormat> formats;
    for (uint32_t rate : kStandardRates) {
        WaveFormat format{.formatTag = kTagGsm610,
                          .channels = 1,
                          .samplesPerSec = rate,
                          .avgBytesPerSec = rate * kBlockBytes / kBlockSamples,
                          .blockAlign = kBlockBytes,
                          .bitsPerSample = 0,
                          .extra = std::vector<uint8_t>(2)};
        StoreLe16(format.extra.data(), kBlockSamples);
        formats.push_back(format);
    }
    return formats;
}

std::unique_ptr<BlockTransform> GsmCodec::MakeDecoder(const WaveFormat& format,
                                                      std::string& why) const {
    if (!Check(format, why)) return nullptr;
    GsmHandle handle = NewHandle();
    if (!handle) {
        why = "the GSM 6.10 library does not offer the WAV packing";
        return nullptr;
    }
    return std::make_unique<GsmDecoder>(std::move(handle));
}

std::unique_ptr<BlockTransform> GsmCodec::MakeEncoder(const WaveFormat& format,
                                                      std::string& why) const {
    if (!Check(format, why)) return nullptr;
    GsmHandle handle = NewHandle();
    if (!handle) {
        why = "the GSM 6.10 library does not offer the WAV packing";
        return nullptr;
    }
    return std::make_unique<GsmEncoder>(std::move(handle));
}

}  // namespace audio::codec
