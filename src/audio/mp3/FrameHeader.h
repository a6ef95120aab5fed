#pragma once

#include <cstddef>
#include <cstdint>

namespace audio::mp3 {

enum class MpegVersion : uint8_t { kMpeg1, kMpeg2, kMpeg25 };

enum class ChannelMode : uint8_t { kStereo = 0, kJointStereo = 1, kDualChannel = 2, kMono = 3 };

// The four bytes that start every frame of an MPEG audio stream, as far as a Layer III
// decoder needs them.
struct FrameHeader {
    MpegVersion version = MpegVersion::kMpeg1;
    bool hasCrc = false;      // a 16-bit check word follows the header
    int bitrateKbps = 0;      // 8 … 320
    int sampleRateIndex = 0;  // 0 … 8: 44100, 48000, 32000, 22050, 24000, 16000, 11025, 12000, 8000
    int sampleRate = 0;       // in Hz
    bool padding = false;     // the frame has one byte more
    ChannelMode mode = ChannelMode::kStereo;
    int modeExtension = 0;  // joint stereo: bit 0 intensity stereo, bit 1 mid/side stereo

    int Channels() const { return mode == ChannelMode::kMono ? 1 : 2; }
    bool IsMpeg1() const { return version == MpegVersion::kMpeg1; }
    // Granules of 576 samples per channel: two in MPEG-1, one at the lower sample rates.
    int Granules() const { return IsMpeg1() ? 2 : 1; }
    int SamplesPerFrame() const { return 576 * Granules(); }
    // Whole frame, header included.
    int FrameBytes() const;
    // Side information after the header and the check word.
    int SideInfoBytes() const;
    // Header, check word and side information: where the frame's main data starts.
    int MainDataOffset() const { return 4 + (hasCrc ? 2 : 0) + SideInfoBytes(); }
    bool UsesMidSide() const {
        return mode == ChannelMode::kJointStereo && (modeExtension & 2) != 0;
    }
    bool UsesIntensity() const {
        return mode == ChannelMode::kJointStereo && (modeExtension & 1) != 0;
    }
};

inline constexpr size_t kHeaderBytes = 4;
// The largest frame: 320 kbit/s at 32000 Hz, or 160 kbit/s at 8000 Hz, padded.
inline constexpr int kMaxFrameBytes = 1441;

// Reads the header in `bytes` (four of them). False when they are no header of a Layer III
// frame this decoder takes: no frame sync, another layer, a reserved version or sample rate,
// or a bit rate index of 0 (free format) or 15.
[[nodiscard]] bool ParseFrameHeader(const uint8_t* bytes, FrameHeader& header);

}  // namespace audio::mp3
