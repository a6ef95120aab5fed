#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/mp3/BitReader.h"
#include "audio/mp3/FrameHeader.h"
#include "audio/mp3/Hybrid.h"
#include "audio/mp3/Synthesis.h"

namespace audio::mp3 {

// Decodes Layer III frames one after another into samples, keeping what runs from frame to
// frame: the main-data reservoir, the IMDCT overlap and the synthesis history. A pure core:
// frames come in as bytes, samples go out as floats in −1 … 1 (full scale 1), and nothing is
// allocated after construction. Not thread-safe; one decoder per stream.
class Layer3Decoder {
  public:
    // The largest output of one frame: 1152 samples of two channels.
    static constexpr int kMaxFrameSamples = 1152 * 2;

    enum class Outcome : uint8_t {
        kDecoded,
        // The frame's main data starts in frames the decoder has not seen (the first frames
        // after a restart) or its side information is damaged: its samples are silence, but
        // it still feeds the reservoir and the overlap runs on.
        kSilent,
    };

    // Decodes one frame: `frame` holds header.FrameBytes() bytes, the header first. Writes
    // header.SamplesPerFrame() frames of header.Channels() interleaved samples to `out`.
    Outcome DecodeFrame(const FrameHeader& header, const uint8_t* frame, float* out);

    // Takes a frame's main data into the reservoir without decoding it: after a Reset, the
    // frames before the first one to decode feed the reservoir this way.
    void FeedReservoir(const FrameHeader& header, const uint8_t* frame);

    // Forgets everything, as before the first frame.
    void Reset();

    // Block types seen since construction, by type (tests use it to see short blocks).
    int BlockTypeCount(int type) const { return m_blockTypes[type & 3]; }

  private:
    // Appends the frame's main data to the reservoir; returns the bytes it now holds.
    size_t Append(const FrameHeader& header, const uint8_t* frame);
    // Keeps the reservoir's last bytes for the frames that follow.
    void Trim(size_t total);

    struct Channel {
        HybridState hybrid;
        SynthesisFilter synthesis;
    };

    // The main data of a frame: the reservoir's last bytes and the frame's own, followed by
    // padding for the bit reader.
    static constexpr size_t kMaxReservoir = 511;
    uint8_t m_mainData[kMaxReservoir + kMaxFrameBytes + kBitReaderPadding] = {};
    size_t m_reservoir = 0;  // bytes of earlier frames at the start of m_mainData
    Channel m_channels[2];
    int m_blockTypes[4] = {};
};

}  // namespace audio::mp3
