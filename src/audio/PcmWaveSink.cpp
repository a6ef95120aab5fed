#include "audio/PcmWaveSink.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "audio/PcmWaveHeader.h"
#include "audio/WaveParser.h"

namespace audio {
namespace {

// The header is refreshed after this much audio and announces twice as much beyond what is
// written, so between refreshes it always covers the file.
constexpr int64_t kHeaderRefreshSeconds = 16;
constexpr int64_t kOpenHeaderLeadSeconds = 32;

bool WriteAt(int fd, uint64_t offset, const uint8_t* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t put =
            ::pwrite(fd, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

}  // namespace

PcmWaveSink::PcmWaveSink(const std::string& path, uint32_t sampleRate, int64_t keepFrames,
                         int bytesPerSample, int channels)
    : AudioSink(sampleRate, PcmFullScale(bytesPerSample), channels),
      m_bytesPerSample(bytesPerSample),
      m_frameBytes(Channels() * bytesPerSample),
      m_encode(PcmEncoderFor(bytesPerSample)),
      m_maxFrames(static_cast<int64_t>(kMaxPcmWaveDataBytes) / std::max(m_frameBytes, 1)) {
    SetFramesWritten(static_cast<uint32_t>(std::clamp<int64_t>(keepFrames, 0, m_maxFrames)));
    if (sampleRate < 1 || channels > kMaxWaveChannels || !m_encode) MarkInvalid();
    if (!IsValid()) return;

    m_file.Reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    if (!m_file || !WriteHeader(OpenDataBytes()) ||
        ::ftruncate(m_file.Get(), static_cast<off_t>(DataEnd())) != 0) {
        m_file.Reset();
        MarkInvalid();
        return;
    }
    m_buffer.resize(static_cast<size_t>(kMaxBlockFrames) * static_cast<size_t>(m_frameBytes));
    m_headerCountdown = kHeaderRefreshSeconds * SampleRate();
}

PcmWaveSink::~PcmWaveSink() {
    if (!m_file) return;
    (void)WriteHeader(static_cast<uint64_t>(FramesWritten()) * m_frameBytes);
}

void PcmWaveSink::Write(const Sample* buffer, int frames) {
    while (frames > 0) {
        const int block = std::min(frames, kMaxBlockFrames);
        WriteBlock(buffer, block);
        buffer += static_cast<size_t>(block) * static_cast<size_t>(Channels());
        frames -= block;
    }
}

void PcmWaveSink::WriteBlock(const Sample* buffer, int frames) {
    const uint64_t offset = DataEnd();
    const bool fits = FramesWritten() + static_cast<int64_t>(frames) <= m_maxFrames;
    AddFramesWritten(static_cast<uint32_t>(frames));
    // Data beyond what a 32-bit size can describe is counted but not written.
    if (!m_file || !fits) return;

    const size_t samples = static_cast<size_t>(frames) * static_cast<size_t>(Channels());
    m_encode(buffer, m_buffer.data(), samples);
    // A failed write (a full disk) leaves a gap that reads as whatever the file holds; the
    // header still covers the frames counted, as for any other interrupted recording.
    (void)WriteAt(m_file.Get(), offset, m_buffer.data(), samples * m_bytesPerSample);

    m_headerCountdown -= frames;
    if (m_headerCountdown < 0) {
        (void)WriteHeader(OpenDataBytes());
        m_headerCountdown = kHeaderRefreshSeconds * SampleRate();
    }
}

void PcmWaveSink::Truncate(int64_t frames) {
    if (frames > FramesWritten()) return;
    SetFramesWritten(static_cast<uint32_t>(std::max<int64_t>(frames, 0)));
    if (!m_file) return;
    (void)WriteHeader(OpenDataBytes());
    (void)::ftruncate(m_file.Get(), static_cast<off_t>(DataEnd()));
}

bool PcmWaveSink::WriteHeader(uint64_t dataBytes) {
    const auto header = MakePcmWaveHeader(Channels(), SampleRate(), m_bytesPerSample, dataBytes);
    return WriteAt(m_file.Get(), 0, header.data(), header.size());
}

uint64_t PcmWaveSink::OpenDataBytes() const {
    const uint64_t lead = static_cast<uint64_t>(kOpenHeaderLeadSeconds) * SampleRate();
    return (FramesWritten() + lead) * static_cast<uint64_t>(m_frameBytes);
}

uint64_t PcmWaveSink::DataEnd() const {
    return kPcmWaveHeaderBytes + static_cast<uint64_t>(FramesWritten()) * m_frameBytes;
}

}  // namespace audio
