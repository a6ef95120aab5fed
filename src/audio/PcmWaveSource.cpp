#include "audio/PcmWaveSource.h"

#include <sys/stat.h>

#include <algorithm>
#include <limits>

#include "audio/ByteReader.h"
#include "audio/LittleEndian.h"

namespace audio {
namespace {

constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();
// Read-ahead size: at 8000 Hz mono 16-bit this is four seconds, forty segments of the speed
// filter's fastest winding, for one system call.
constexpr int64_t kReadAheadBytes = 64 * 1024;

}  // namespace

PcmWaveSource::PcmWaveSource(platform::UniqueFd file, uint64_t dataStart, uint32_t sampleRate,
                             int channels, int bytesPerSample, SampleCoding coding)
    : AudioSource(sampleRate, PcmFullScale(bytesPerSample), channels),
      m_file(std::move(file)),
      m_dataStart(dataStart),
      m_bytesPerSample(bytesPerSample),
      m_frameBytes(Channels() * bytesPerSample),
      m_decode(PcmDecoderFor(bytesPerSample, coding)) {
    if (!m_file || !m_decode || dataStart < 4) {
        MarkInvalid();
        return;
    }
    m_aheadCapacity = std::max<int64_t>(kReadAheadBytes / m_frameBytes, kMaxBlockFrames);
    m_ahead.resize(static_cast<size_t>(m_aheadCapacity) * static_cast<size_t>(m_frameBytes));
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
    if (first < m_aheadFirst || first + count > m_aheadFirst + m_aheadFrames) {
        LoadAhead(first, count);
    }
    // A read error or a file cut short leaves the frames not obtained silent.
    const int64_t frames = std::clamp<int64_t>(m_aheadFirst + m_aheadFrames - first, 0, count);
    if (frames > 0) {
        const size_t offset = static_cast<size_t>(first - m_aheadFirst) * m_frameBytes;
        m_decode(m_ahead.data() + offset, out,
                 static_cast<size_t>(frames) * static_cast<size_t>(Channels()));
    }
    return frames;
}

void PcmWaveSource::LoadAhead(int64_t first, int64_t count) {
    // Reading backwards (winding back, or a stretch just before the buffer), the wanted frames
    // go at the end of the buffer so that the frames before them come along; otherwise at the
    // start. Never past the length: frames beyond it may still be written.
    const bool backwards = m_aheadFrames > 0 && first < m_aheadFirst;
    const int64_t start = backwards ? std::max<int64_t>(first + count - m_aheadCapacity, 0) : first;
    const int64_t end = std::min<int64_t>(start + m_aheadCapacity, m_length);
    m_aheadFirst = start;
    m_aheadFrames = 0;
    if (end <= start) return;
    const uint64_t offset = m_dataStart + static_cast<uint64_t>(start) * m_frameBytes;
    const size_t got = ReadAt(m_file.Get(), offset, m_ahead.data(),
                              static_cast<size_t>(end - start) * m_frameBytes);
    m_aheadFrames = static_cast<int64_t>(got / static_cast<size_t>(m_frameBytes));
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
    // The file may have changed behind the buffer (grown, or been cut and written again).
    m_aheadFrames = 0;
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
