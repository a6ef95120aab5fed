#pragma once

#include <vector>

#include "audio/FilterSource.h"

namespace audio {

// Turns a mono source into stereo (each sample on both channels), a stereo source into mono
// (the left channel; the right one is dropped), and a source of three or more channels into
// mono or stereo by keeping its first channel or its first two, as stereo to mono keeps the
// first (a recorder's extra channels are usually other microphones, not parts of one mix).
// Other channel pairs give an invalid converter. Rate, full scale, positions and lengths are
// the inner source's. Not thread-safe.
class ChannelConverter final : public FilterSource {
  public:
    // Whether a source of `from` channels can be turned into `to` channels.
    static bool Converts(int from, int to);

    ChannelConverter(AudioSourcePtr inner, int targetChannels);

    // Any number of frames; the inner source is read in blocks of at most kMaxBlockFrames.
    void Read(Sample* buffer, int frames) override;

  private:
    std::vector<Sample> m_buffer;  // one block of the inner source
};

}  // namespace audio
