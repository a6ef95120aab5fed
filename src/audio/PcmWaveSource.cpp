#include "audio/PcmWaveSource.h"

#include <sys/stat.h>

#include <algorithm>
#include <limits>

#include "audio/ByteReader.h"
#include "audio/LittleEndian.h"

namespace audio {
namespace {

constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();

}  // namespace

PcmWaveSource::PcmWaveSource(platform::UniqueFd file, uint64_t dataStart, uint32_t sampleRate,
                             int channels, int bytesPerSample)
    : AudioSource(sampleRate, PcmFullScale(bytesPerSample), channels),
      m_file(std::move(file)),
      m_dataStart(dataStart),
      m_bytesPerSample(bytesPerSample),
      m_frameBytes(Channels() * bytesPerSample),
      m_decode(PcmDecoderFor(bytesPerSample)) {
    if (!m_file || !m_decode || dataStart < 4) {
        MarkInvalid();
        return;
    }
    m_buffer.resize(static_cast<size_t>(kMaxBlockFrames) * static_cast<size_t>(m_frameBytes));
    RefreshLength();
}

void PcmWaveSource::Read(Sample* buffer, int frames) {
    while (frames > 0) {
        const int block = std::min(frames, kMaxBlockFrames);
        ReadBlock(buffer, block);
        buffer += static_cast<size_t>(block) * static_cast<size_t>(Channels());
        frames -= block;
    }
}

void PcmWaveSource::ReadBlock(Sample* buffer, int frames) {
    const size_t channels = static_cast<size_t>(Channels());
    const int64_t oldPosition = m_position;
    const int64_t newPosition = oldPosition + frames;
    m_position = static_cast<int32_t>(std::min(newPosition, kMaxPosition));

    // Frames before frame 0 are silence; the file part starts at the data start.
    const int64_t first = std::max<int64_t>(oldPosition, 0);
    const int64_t leadingSilence = first - oldPosition;
    int64_t got = 0;
    if (IsValid() && newPosition > first) {
        if (newPosition > m_length) RefreshLength();
        const int64_t end = std::min<int64_t>(newPosition, m_length);
        if (end > first) got = ReadFrames(first, end - first, buffer + leadingSilence * channels);
    }

    const int64_t lead = std::min<int64_t>(leadingSilence, frames);
    std::fill_n(buffer, lead * channels, 0);
    std::fill(buffer + (lead + got) * channels, buffer + frames * channels, 0);
}

int64_t PcmWaveSource::ReadFrames(int64_t first, int64_t count, Sample* out) {
    const size_t wanted = static_cast<size_t>(count) * static_cast<size_t>(m_frameBytes);
    const uint64_t offset = m_dataStart + static_cast<uint64_t>(first) * m_frameBytes;
    const size_t got = ReadAt(m_file.Get(), offset, m_buffer.data(), wanted);
    // A read error or a file cut short mid-frame leaves the rest silent.
    const size_t frames = got / static_cast<size_t>(m_frameBytes);
    m_decode(m_buffer.data(), out, frames * static_cast<size_t>(Channels()));
    return static_cast<int64_t>(frames);
}

void PcmWaveSource::Seek(int32_t frame) {
    if (!IsValid()) return;
    m_position = frame;
}

int32_t PcmWaveSource::GetLength() {
    if (IsValid() && m_position >= m_length) RefreshLength();
    return m_length;
}

void PcmWaveSource::RefreshLength() {
    uint8_t field[4];
    if (ReadAt(m_file.Get(), m_dataStart - 4, field, sizeof field) != sizeof field) return;
    struct stat info {};
    if (::fstat(m_file.Get(), &info) != 0) return;

    const uint64_t fileSize = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
    const uint64_t held = fileSize > m_dataStart ? fileSize - m_dataStart : 0;
    const uint64_t bytes = std::min<uint64_t>(LoadLe32(field), held);
    const uint64_t frames = bytes / static_cast<uint64_t>(m_frameBytes);
    m_length = static_cast<int32_t>(std::min<uint64_t>(frames, kMaxPosition));
}

}  // namespace audio
