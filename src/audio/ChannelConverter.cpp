/*
 * Changes the channel count by copying channels out of blocks read from the inner source. A mono
 * sample is written to both stereo channels; otherwise the first one or two channels of each frame
 * are kept. The constructor checks the channel pair and sizes one block. Read splits any request
 * into blocks of at most kMaxBlockFrames, reads each block and writes it out interleaved.
 */
#include "audio/ChannelConverter.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace audio {

bool ChannelConverter::Converts(int from, int to) {
    // For example, (1,2), (2,1) and (5,2) convert, while (2,2), (1,1) and (2,3) do not.
    return (from == 1 && to == 2) || (from >= 2 && to == 1) || (from >= 3 && to == 2);
}

ChannelConverter::ChannelConverter(AudioSourcePtr inner, int targetChannels)
    : FilterSource(inner, InnerRate(inner), InnerFullScale(inner), targetChannels) {
    if (!IsValid()) return;
    const int from = m_inner->Channels();
    if (!Converts(from, targetChannels)) {
        MarkInvalid();
        return;
    }
    // The buffer holds one full block at the inner channel count, so each inner Read of up to
    // kMaxBlockFrames frames fits.
    m_buffer.assign(static_cast<size_t>(from) * kMaxBlockFrames, 0);
}

void ChannelConverter::Read(Sample* buffer, int frames) {
    if (frames <= 0) return;
    if (!IsValid()) {
        // Silence is written at the converter's own channel count, since that is the layout the
        // caller expects.
        std::fill_n(buffer, static_cast<size_t>(frames) * static_cast<size_t>(Channels()), 0);
        return;
    }
    const Sample* in = m_buffer.data();
    const int from = m_inner->Channels();
    while (frames > 0) {
        const int count = std::min(frames, kMaxBlockFrames);
        m_inner->Read(m_buffer.data(), count);
        if (from == 1) {
            for (int i = 0; i < count; ++i) {
                buffer[2 * i] = in[i];
                buffer[2 * i + 1] = in[i];
            }
        } else if (Channels() == 1) {
            // With four inner channels, output frame i takes in[4i], the first channel of inner
            // frame i.
            for (int i = 0; i < count; ++i) buffer[i] = in[static_cast<std::ptrdiff_t>(from) * i];
        } else {
            for (int i = 0; i < count; ++i) {
                buffer[2 * i] = in[static_cast<std::ptrdiff_t>(from) * i];
                buffer[2 * i + 1] = in[static_cast<std::ptrdiff_t>(from) * i + 1];
            }
        }
        // The output pointer advances by output channels per frame, while each new block is read
        // into the start of m_buffer again.
        buffer += static_cast<std::ptrdiff_t>(count) * Channels();
        frames -= count;
    }
}

}  // namespace audio
