/*
 * Decodes the four header bytes of a Layer III frame into a FrameHeader and derives the frame's
 * total size and side-information size from those fields. ParseFrameHeader has to fill the header
 * before FrameBytes or SideInfoBytes is used, since both branch on its fields and FrameBytes
 * divides by its sample rate.
 */
#include "audio/mp3/FrameHeader.h"

namespace audio::mp3 {

namespace {

// Layer III bit rates in kbit/s by index 1 … 14.
constexpr int kMpeg1Kbps[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
// MPEG-2 and MPEG-2.5 share this table, indexed by the same 1 … 14.
constexpr int kLowRateKbps[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
// Three rates per version, grouped in MpegVersion order.
constexpr int kSampleRates[9] = {44100, 48000, 32000, 22050, 24000, 16000, 11025, 12000, 8000};

}  // namespace

int FrameHeader::FrameBytes() const {
    // 1152 samples a frame (MPEG-1) or 576 (lower rates): bytes = samples ÷ 8 × bit rate ÷ rate.
    const int factor = IsMpeg1() ? 144000 : 72000;
    // MPEG-1 at 128 kbit/s and 44100 Hz: 144000 × 128 ÷ 44100 = 417 in integer division, 418 when
    // padded.
    return factor * bitrateKbps / sampleRate + (padding ? 1 : 0);
}

int FrameHeader::SideInfoBytes() const {
    if (IsMpeg1()) return Channels() == 1 ? 17 : 32;
    return Channels() == 1 ? 9 : 17;
}

bool ParseFrameHeader(const uint8_t* bytes, FrameHeader& header) {
    // 11 bits of frame sync.
    if (bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0) return false;
    const int versionBits = (bytes[1] >> 3) & 3;
    const int layerBits = (bytes[1] >> 1) & 3;
    const int bitrateIndex = bytes[2] >> 4;
    const int rateBits = (bytes[2] >> 2) & 3;
    if (versionBits == 1 || layerBits != 1 || bitrateIndex == 0 || bitrateIndex == 15 ||
        rateBits == 3) {
        return false;
    }
    header.version = versionBits == 3   ? MpegVersion::kMpeg1
                     : versionBits == 2 ? MpegVersion::kMpeg2
                                        : MpegVersion::kMpeg25;
    header.hasCrc = (bytes[1] & 1) == 0;
    header.bitrateKbps = header.IsMpeg1() ? kMpeg1Kbps[bitrateIndex] : kLowRateKbps[bitrateIndex];
    // MPEG-2 (version 1) with rateBits 1 gives index 4, which is 24000 Hz.
    header.sampleRateIndex = rateBits + 3 * static_cast<int>(header.version);
    header.sampleRate = kSampleRates[header.sampleRateIndex];
    header.padding = ((bytes[2] >> 1) & 1) != 0;
    // The two top bits match ChannelMode's values 0 … 3 directly.
    header.mode = static_cast<ChannelMode>(bytes[3] >> 6);
    header.modeExtension = (bytes[3] >> 4) & 3;
    return true;
}

}  // namespace audio::mp3
