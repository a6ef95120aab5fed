#include "audio/PcmWaveSink.h"

#include <fcntl.h>
#include <sys/stat.h>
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
        if (put == 0) errno = ENOSPC;  // nothing stored and no reason given: no room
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
    struct stat status {};
    if (!m_file || ::fstat(m_file.Get(), &status) != 0) {
        NoteError(errno);
        m_file.Reset();
        MarkInvalid();
        return;
    }
    m_buffer.resize(static_cast<size_t>(kMaxBlockFrames) * static_cast<size_t>(m_frameBytes));
    m_headerCountdown = kHeaderRefreshSeconds * SampleRate();
    // An empty file holds nothing to lose, and with a header at once readers find a valid
    // file while the recorder still waits for voice.
    if (status.st_size == 0 && !Prepare()) {
        m_file.Reset();
        MarkInvalid();
    }
}

PcmWaveSink::~PcmWaveSink() {
    (void)Finish();
}

bool PcmWaveSink::Finish() {
    if (m_finished) return m_stored;
    m_finished = true;
    bool stored = IsValid() && !WriteFailed();
    // Never prepared: the file was not touched and stays as it was.
    if (m_file && m_prepared) {
        uint64_t frames = FramesWritten();
        if (WriteFailed()) {
            // Drop a block written only in part, and describe only what the file holds.
            frames = std::min<uint64_t>(frames, static_cast<uint64_t>(FramesInFile()));
            if (::ftruncate(m_file.Get(),
                            static_cast<off_t>(kPcmWaveHeaderBytes + frames * m_frameBytes)) != 0) {
                NoteError(errno);
                stored = false;
            }
        }
        if (!WriteHeader(frames * m_frameBytes)) {
            NoteError(errno);
            stored = false;
        }
    }
    // Some file systems report a failed write-back only when the file is closed.
    if (m_file && ::close(m_file.Release()) != 0) {
        NoteError(errno);
        stored = false;
    }
    if (!stored && IsValid()) MarkWriteFailed();
    m_stored = stored;
    return stored;
}

bool PcmWaveSink::Prepare() {
    if (m_prepared) return !WriteFailed();
    m_prepared = true;
    if (WriteHeader(OpenDataBytes()) &&
        ::ftruncate(m_file.Get(), static_cast<off_t>(DataEnd())) == 0) {
        return true;
    }
    NoteError(errno);
    MarkWriteFailed();
    // The kept frames may lie beyond what the file could be lengthened to.
    SetFramesWritten(static_cast<uint32_t>(std::min<int64_t>(FramesWritten(), FramesInFile())));
    return false;
}

void PcmWaveSink::Write(const Sample* buffer, int frames) {
    if (m_finished) {
        MarkWriteFailed();  // the file is closed: nothing more can be stored
        return;
    }
    if (m_file) (void)Prepare();
    while (frames > 0) {
        const int block = std::min(frames, kMaxBlockFrames);
        WriteBlock(buffer, block);
        buffer += static_cast<size_t>(block) * static_cast<size_t>(Channels());
        frames -= block;
    }
}

void PcmWaveSink::WriteBlock(const Sample* buffer, int frames) {
    // Without a file frames are only counted (see AudioSink); after a failed write nothing
    // more is stored or counted, so the count never covers a gap.
    if (!m_file) {
        AddFramesWritten(static_cast<uint32_t>(frames));
        return;
    }
    if (WriteFailed()) return;
    const uint64_t offset = DataEnd();
    // Data beyond what a 32-bit size can describe is counted but not written.
    if (FramesWritten() + static_cast<int64_t>(frames) > m_maxFrames) {
        AddFramesWritten(static_cast<uint32_t>(frames));
        return;
    }

    const size_t samples = static_cast<size_t>(frames) * static_cast<size_t>(Channels());
    m_encode(buffer, m_buffer.data(), samples);
    if (!WriteAt(m_file.Get(), offset, m_buffer.data(), samples * m_bytesPerSample)) {
        NoteError(errno);
        MarkWriteFailed();
        return;
    }
    AddFramesWritten(static_cast<uint32_t>(frames));

    m_headerCountdown -= frames;
    if (m_headerCountdown < 0) {
        (void)WriteHeader(OpenDataBytes());
        m_headerCountdown = kHeaderRefreshSeconds * SampleRate();
    }
}

void PcmWaveSink::Truncate(int64_t frames) {
    if (m_finished || frames > FramesWritten()) return;
    frames = std::max<int64_t>(frames, 0);
    // After a failed write the count may exceed what the file holds (a cut that could not
    // lengthen it): cutting then must not lengthen the file either.
    if (m_file && !Prepare()) frames = std::min(frames, FramesInFile());
    SetFramesWritten(static_cast<uint32_t>(frames));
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

int64_t PcmWaveSink::FramesInFile() const {
    struct stat status {};
    // Size unknown: claim no fewer frames than counted rather than cut audio that is there.
    if (::fstat(m_file.Get(), &status) != 0) return FramesWritten();
    if (status.st_size <= kPcmWaveHeaderBytes) return 0;
    return (static_cast<int64_t>(status.st_size) - kPcmWaveHeaderBytes) / m_frameBytes;
}

}  // namespace audio
