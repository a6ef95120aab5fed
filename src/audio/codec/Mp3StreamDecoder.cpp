#include "audio/codec/Mp3StreamDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/LittleEndian.h"
#include "audio/mp3/FrameSync.h"

namespace audio::codec {

namespace {

// The most PCM one frame gives: 1152 frames of two 16-bit channels.
constexpr size_t kFramePcmBytes = 1152 * 2 * sizeof(int16_t);
// Input held back: a frame and the longest gap before it.
constexpr size_t kInputBytes = 2 * (mp3::kMaxFrameBytes + mp3::kHeaderSearchBytes);

int16_t ToPcm(float value) {
    return static_cast<int16_t>(std::lrint(std::clamp(value * 32768.0f, -32768.0f, 32767.0f)));
}

}  // namespace

Mp3StreamDecoder::Mp3StreamDecoder(uint32_t sampleRate, int channels, size_t blockBytes)
    // One block can complete a frame that the previous block began: room for two frames.
    : BlockTransform(blockBytes, 2 * kFramePcmBytes, false),
      m_sampleRate(sampleRate),
      m_channels(channels),
      m_input(kInputBytes),
      m_decoded(mp3::Layer3Decoder::kMaxFrameSamples) {}

size_t Mp3StreamDecoder::ConvertBlocks(const uint8_t* in, size_t blocks, uint8_t* out) {
    size_t written = 0;
    for (size_t b = 0; b < blocks; ++b) {
        written += Take(in + b * InputBlockBytes(), InputBlockBytes(), out + written,
                        (b + 1) * OutputBlockBytes() - written);
    }
    return written;
}

size_t Mp3StreamDecoder::ConvertTail(const uint8_t* in, size_t bytes, uint8_t* out) {
    return Take(in, bytes, out, OutputBlockBytes());
}

size_t Mp3StreamDecoder::TailOutputBytes(size_t bytes) const {
    return bytes > 0 ? OutputBlockBytes() : 0;
}

size_t Mp3StreamDecoder::Flush(uint8_t* out) {
    return DecodeWaiting(out, FlushBytes());
}

size_t Mp3StreamDecoder::FlushBytes() const {
    return 2 * kFramePcmBytes;
}

void Mp3StreamDecoder::Reset() {
    m_inputFill = 0;
    m_haveStream = false;
    m_decoder.Reset();
}

size_t Mp3StreamDecoder::LeadInBlocks() const {
    // Enough blocks before the wanted one for the 511 bytes a frame's main data may start
    // before it and two whole frames for the filterbanks.
    const size_t bytes = 511 + 3 * static_cast<size_t>(mp3::kMaxFrameBytes);
    return (bytes + InputBlockBytes() - 1) / InputBlockBytes();
}

size_t Mp3StreamDecoder::Take(const uint8_t* in, size_t bytes, uint8_t* out, size_t room) {
    size_t written = 0;
    while (bytes > 0) {
        const size_t step = std::min(bytes, m_input.size() - m_inputFill);
        std::memcpy(m_input.data() + m_inputFill, in, step);
        m_inputFill += step;
        in += step;
        bytes -= step;
        written += DecodeWaiting(out + written, room - written);
        // Each block has room for two frames of output, so a frame waits here only while its
        // bytes are incomplete; a full buffer would take a block larger than any frame,
        // which the codec never makes. Should it happen, the oldest bytes give way.
        if (m_inputFill == m_input.size() && bytes > 0) Drop(std::min(bytes, m_inputFill));
    }
    return written;
}

size_t Mp3StreamDecoder::DecodeWaiting(uint8_t* out, size_t room) {
    size_t written = 0;
    for (;;) {
        mp3::FrameHeader header;
        const size_t starts = std::min(m_inputFill, mp3::kHeaderSearchBytes);
        const ptrdiff_t found = mp3::FindFrameHeader(m_input.data(), m_inputFill, starts,
                                                     m_haveStream ? &m_stream : nullptr, header);
        if (found < 0) {
            // Every place a header could start was looked at: pass over them.
            if (m_inputFill < starts + mp3::kHeaderBytes - 1 || starts == 0) return written;
            Drop(starts);
            continue;
        }
        if (header.sampleRate != static_cast<int>(m_sampleRate)) {
            // Not a frame of this file's rate: look on after its first byte.
            Drop(static_cast<size_t>(found) + 1);
            continue;
        }
        const auto start = static_cast<size_t>(found);
        const auto frameBytes = static_cast<size_t>(header.FrameBytes());
        const size_t samples = static_cast<size_t>(header.SamplesPerFrame());
        const size_t pcmBytes = samples * static_cast<size_t>(m_channels) * sizeof(int16_t);
        if (m_inputFill - start < frameBytes || room - written < pcmBytes) {
            Drop(start);
            return written;
        }
        if (!m_haveStream) m_stream = header, m_haveStream = true;
        m_decoder.DecodeFrame(header, m_input.data() + start, m_decoded.data());
        uint8_t* pcm = out + written;
        const float* in = m_decoded.data();
        for (size_t i = 0; i < samples; ++i) {
            for (int c = 0; c < m_channels; ++c) {
                float value;
                if (header.Channels() == m_channels) {
                    value = in[i * static_cast<size_t>(m_channels) + static_cast<size_t>(c)];
                } else if (m_channels == 1) {
                    value = (in[2 * i] + in[2 * i + 1]) * 0.5f;
                } else {
                    value = in[i];
                }
                StoreLe16(pcm, static_cast<uint16_t>(ToPcm(value)));
                pcm += 2;
            }
        }
        written += pcmBytes;
        Drop(start + frameBytes);
    }
}

void Mp3StreamDecoder::Drop(size_t bytes) {
    std::memmove(m_input.data(), m_input.data() + bytes, m_inputFill - bytes);
    m_inputFill -= bytes;
}

}  // namespace audio::codec
