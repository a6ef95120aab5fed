#include "audio/AcmWaveSink.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "audio/CompressedWaveHeader.h"
#include "audio/PcmConversion.h"
#include "audio/codec/PcmCodec.h"

namespace audio {
namespace {

constexpr uint32_t kFullScale = 0x7FFF0;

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

AcmWaveSink::AcmWaveSink(const std::string& path, const WaveFormat& format)
    : AudioSink(format.samplesPerSec, kFullScale, format.channels), m_format(format) {
    if (!IsValid() || format.samplesPerSec == 0) {
        MarkInvalid();
        m_refusal = "no channels or no sample rate";
        return;
    }
    const WaveFormat pcm = codec::Pcm16Format(format.samplesPerSec, format.channels);
    codec::OpenedStream opened =
        codec::OpenConversionStream(pcm, format, codec::kStreamOpenNoFlags);
    if (!opened.ok)
        opened = codec::OpenConversionStream(pcm, format, codec::kStreamOpenNonRealtime);
    if (!opened.ok) {
        MarkInvalid();
        m_refusal = opened.refusal;
        return;
    }
    m_stream = std::move(opened.stream);
    m_source.resize(static_cast<size_t>(kMaxBlockFrames) * pcm.blockAlign);
    m_destination.resize(m_stream->Size(m_source.size(), codec::SizeQuery::kDestinationForSource));

    const std::vector<uint8_t> header = MakeCompressedWaveHeader(m_format, 0);
    m_file.Reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!m_file || !WriteAt(m_file.Get(), 0, header.data(), header.size())) {
        NoteError(errno);  // taken before anything else can change it
        m_file.Reset();
        MarkInvalid();
        m_refusal = "the file cannot be created";
        return;
    }
    m_dataStart = header.size();
    m_maxDataBytes = MaxCompressedWaveDataBytes(m_format);
}

AcmWaveSink::~AcmWaveSink() {
    (void)Finish();
}

bool AcmWaveSink::Finish() {
    if (m_finished) return m_stored;
    m_finished = true;
    bool stored = IsValid() && !WriteFailed();
    if (m_file) {
        if (!WriteFailed()) Convert(codec::kConvertEnd);
        const std::vector<uint8_t> header =
            MakeCompressedWaveHeader(m_format, static_cast<uint32_t>(m_dataBytes));
        // After a failed write the header still describes what was stored whole.
        if (!WriteAt(m_file.Get(), 0, header.data(), header.size())) {
            NoteError(errno);
            stored = false;
        }
        if (WriteFailed()) stored = false;
        // Some file systems report a failed write-back only when the file is closed.
        if (::close(m_file.Release()) != 0) {
            NoteError(errno);
            stored = false;
        }
    }
    if (!stored && IsValid()) MarkWriteFailed();
    m_stored = stored;
    return stored;
}

void AcmWaveSink::Write(const Sample* buffer, int frames) {
    if (m_finished) {
        MarkWriteFailed();  // the file is closed: nothing more can be stored
        return;
    }
    AddFramesWritten(static_cast<uint32_t>(std::max(frames, 0)));
    if (!m_file || WriteFailed()) return;
    const PcmEncoder to16 = PcmEncoderFor(2);
    const size_t channels = static_cast<size_t>(Channels());
    size_t samples = static_cast<size_t>(std::max(frames, 0)) * channels;
    while (samples > 0 && !WriteFailed()) {
        const size_t fit = std::min(samples, (m_source.size() - m_sourceFill) / sizeof(int16_t));
        to16(buffer, m_source.data() + m_sourceFill, fit);
        m_sourceFill += fit * sizeof(int16_t);
        buffer += fit;
        samples -= fit;
        const size_t before = m_sourceFill;
        Convert(codec::kConvertBlockAlign);
        // Every codec's block fits the buffer, so a full buffer always converts; should one
        // not, stop rather than spin.
        if (fit == 0 && m_sourceFill == before) {
            MarkWriteFailed();
            break;
        }
    }
}

void AcmWaveSink::Convert(uint32_t flags) {
    codec::StreamHeader header{.source = m_source.data(),
                               .sourceLength = m_sourceFill,
                               .destination = m_destination.data(),
                               .destinationLength = m_destination.size()};
    m_stream->Convert(header, flags);
    Append(m_destination.data(), header.destinationLengthUsed);
    std::memmove(m_source.data(), m_source.data() + header.sourceLengthUsed,
                 m_sourceFill - header.sourceLengthUsed);
    m_sourceFill -= header.sourceLengthUsed;
}

void AcmWaveSink::Append(const uint8_t* bytes, size_t count) {
    // Data beyond what the header's 32-bit sizes can describe is not written.
    count = static_cast<size_t>(std::min<uint64_t>(count, m_maxDataBytes - m_dataBytes));
    if (count == 0) return;
    if (!WriteAt(m_file.Get(), m_dataStart + m_dataBytes, bytes, count)) {
        NoteError(errno);
        MarkWriteFailed();
        return;
    }
    m_dataBytes += count;
}

}  // namespace audio
