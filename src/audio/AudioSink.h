#pragma once

#include <cstdint>
#include <memory>

#include "audio/AudioSource.h"

namespace audio {

// A stream that producers push frames into. The number of frames written is both its length
// and its position. A sink that could not be set up is invalid: writes only count frames.
// A sink whose storage refused a write (a full disk) reports WriteFailed from then on; the
// frames it could not store are not counted, and producers should stop feeding it.
//
// Finish ends the stream and says whether all of it is stored (a file sink writes its final
// header then); the producer that owns the result calls it. Destroying a sink that was not
// finished finishes it, but then nobody learns whether that worked.
class AudioSink {
  public:
    AudioSink(const AudioSink&) = delete;
    AudioSink& operator=(const AudioSink&) = delete;
    virtual ~AudioSink() = default;

    // Appends `frames` frames (0 … kMaxBlockFrames). Producers keep samples within
    // ± FullScale(); writers do not limit them.
    virtual void Write(const Sample* buffer, int frames) = 0;
    // Shortens the stream to `frames`; never lengthens it. The base ignores it.
    virtual void Truncate(int64_t /*frames*/) {}
    // Ends the stream: whatever the storage still owes is written and it is closed. True when
    // everything counted as written is stored; false for an invalid sink, after a failed
    // write, and when finishing itself failed (which also sets WriteFailed). Writes after it
    // fail. The base has nothing to finish.
    [[nodiscard]] virtual bool Finish() { return IsValid() && !WriteFailed(); }

    uint32_t FramesWritten() const { return m_framesWritten; }
    uint32_t SampleRate() const { return m_sampleRate; }
    uint32_t FullScale() const { return m_fullScale; }
    int Channels() const { return m_channels; }
    bool IsValid() const { return m_valid; }
    // True once a write has failed; it stays so for the sink's life.
    bool WriteFailed() const { return m_writeFailed; }
    // Why the sink could not be set up or its first write failed, as an errno value (ENOSPC,
    // EROFS, ...); 0 when unknown or nothing failed.
    int Error() const { return m_error; }

  protected:
    AudioSink(uint32_t sampleRate, uint32_t fullScale, int channels)
        : m_sampleRate(sampleRate),
          m_fullScale(fullScale),
          m_channels(channels < 1 ? 1 : channels),
          m_valid(channels >= 1) {}

    void MarkInvalid() { m_valid = false; }
    void MarkWriteFailed() { m_writeFailed = true; }
    // Keeps the first reason given.
    void NoteError(int error) {
        if (m_error == 0) m_error = error;
    }
    void AddFramesWritten(uint32_t frames) { m_framesWritten += frames; }
    void SetFramesWritten(uint32_t frames) { m_framesWritten = frames; }

  private:
    uint32_t m_framesWritten = 0;
    uint32_t m_sampleRate;
    uint32_t m_fullScale;
    int m_channels;
    bool m_valid;
    bool m_writeFailed = false;
    int m_error = 0;
};

using AudioSinkPtr = std::shared_ptr<AudioSink>;

}  // namespace audio
