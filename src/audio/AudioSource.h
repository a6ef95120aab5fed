#pragma once

#include <cstdint>
#include <memory>

namespace audio {

// The common in-memory sample: a signed 32-bit integer. Frames are interleaved, channel 0
// first. Each stream states its own full scale, the largest sample its format can hold.
using Sample = int32_t;

// No single Read or Write moves more frames than this.
inline constexpr int kMaxBlockFrames = 8192;

// A stream that consumers pull frames from. Reads never fail: frames that cannot be had
// (before frame 0, past the end, read errors) are silence. A source that could not be set up
// is invalid: it produces silence and is never positioned.
class AudioSource {
  public:
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;
    virtual ~AudioSource() = default;

    // Fills `buffer` with exactly `frames` frames (0 … kMaxBlockFrames) and advances the
    // position by that number.
    virtual void Read(Sample* buffer, int frames) = 0;
    // Sets the position in frames; may be negative or beyond the end. The base ignores it.
    virtual void Seek(int32_t /*frame*/) {}
    virtual int32_t GetPosition() = 0;
    virtual int32_t GetLength() = 0;

    uint32_t SampleRate() const { return m_sampleRate; }
    uint32_t FullScale() const { return m_fullScale; }
    int Channels() const { return m_channels; }
    bool IsValid() const { return m_valid; }

  protected:
    // A rate below 1 is stored as 44100 and 0 channels as 1; either marks the source invalid.
    AudioSource(int64_t sampleRate, uint32_t fullScale, int channels)
        : m_sampleRate(sampleRate < 1 ? 44100u : static_cast<uint32_t>(sampleRate)),
          m_fullScale(fullScale),
          m_channels(channels < 1 ? 1 : channels),
          m_valid(sampleRate >= 1 && channels >= 1) {}

    void MarkInvalid() { m_valid = false; }
    void SetFullScale(uint32_t fullScale) { m_fullScale = fullScale; }

  private:
    uint32_t m_sampleRate;
    uint32_t m_fullScale;
    int m_channels;
    bool m_valid;
};

// Streams are shared: the recorder, the player, converters and editors hold references, and
// the last one to let go destroys the stream.
using AudioSourcePtr = std::shared_ptr<AudioSource>;

}  // namespace audio
