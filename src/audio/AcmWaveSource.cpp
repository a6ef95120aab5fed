#include "audio/AcmWaveSource.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "audio/ByteReader.h"
#include "audio/PcmConversion.h"
#include "audio/codec/CodecRegistry.h"
#include "audio/codec/PcmCodec.h"

namespace audio {
namespace {

constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();
constexpr uint32_t kFullScale = 0x7FFF0;

// a × b ÷ c with the division split, so that a day of audio cannot overflow.
int64_t ScaleSplit(uint64_t a, uint64_t b, uint64_t c) {
    return static_cast<int64_t>((a / c) * b + ((a % c) * b) / c);
}

}  // namespace

AcmWaveSource::AcmWaveSource(platform::UniqueFd file, const WaveLayout& layout)
    : AudioSource(layout.format.samplesPerSec, kFullScale, layout.format.channels),
      m_file(std::move(file)),
      m_format(layout.format),
      m_dataStart(layout.dataStart),
      m_dataSize(layout.dataSize) {
    if (!IsValid() || !m_file) {
        Invalidate("the file cannot be read");
        return;
    }

    const WaveFormat pcm = codec::Pcm16Format(m_format.samplesPerSec, m_format.channels);
    codec::OpenedStream opened =
        codec::OpenConversionStream(m_format, pcm, codec::kStreamOpenNoFlags);
    if (!opened.ok) {
        opened = codec::OpenConversionStream(m_format, pcm, codec::kStreamOpenNonRealtime);
    }
    if (!opened.ok) {
        Invalidate(opened.refusal);
        return;
    }
    m_stream = std::move(opened.stream);

    m_frameBytes = static_cast<size_t>(Channels()) * sizeof(int16_t);
    m_destination.resize(static_cast<size_t>(kMaxBlockFrames) * m_frameBytes);
    const size_t sourceBytes =
        m_stream->Size(m_destination.size(), codec::SizeQuery::kSourceForDestination);
    if (sourceBytes == 0) {
        Invalidate("a block of this " + codec::FormatTagName(m_format.formatTag) +
                   " file decodes to more than 8192 frames");
        return;
    }
    m_source.resize(sourceBytes);
    if (m_stream->ExactSizes()) {
        m_framesPerBlock = static_cast<int64_t>(
            m_stream->Size(m_stream->SourceBlockBytes(), codec::SizeQuery::kDestinationForSource) /
            m_frameBytes);
    }

    struct stat info {};
    if (::fstat(m_file.Get(), &info) == 0) {
        const uint64_t fileSize = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
        m_dataSize = std::min(m_dataSize, fileSize > m_dataStart ? fileSize - m_dataStart : 0);
    }
    SetLength(FramesForBytes(m_dataSize));
}

void AcmWaveSource::Invalidate(std::string reason) {
    MarkInvalid();
    m_refusal = std::move(reason);
    m_stream.reset();
}

int64_t AcmWaveSource::FramesForBytes(uint64_t bytes) const {
    if (m_framesPerBlock > 0) {
        return static_cast<int64_t>(
            m_stream->Size(static_cast<size_t>(bytes), codec::SizeQuery::kDestinationForSource) /
            m_frameBytes);
    }
    if (m_format.avgBytesPerSec == 0) return static_cast<int64_t>(bytes);
    return ScaleSplit(bytes, m_format.samplesPerSec, m_format.avgBytesPerSec);
}

void AcmWaveSource::SetLength(int64_t frames) {
    m_length = static_cast<int32_t>(std::clamp<int64_t>(frames, 0, kMaxPosition));
}

void AcmWaveSource::Read(Sample* buffer, int frames) {
    while (frames > 0) {
        const int block = std::min(frames, kMaxBlockFrames);
        ReadBlock(buffer, block);
        buffer += static_cast<size_t>(block) * static_cast<size_t>(Channels());
        frames -= block;
    }
}

void AcmWaveSource::ReadBlock(Sample* buffer, int frames) {
    const size_t channels = static_cast<size_t>(Channels());
    const int64_t oldPosition = m_position;
    m_position = static_cast<int32_t>(std::min<int64_t>(oldPosition + frames, kMaxPosition));

    // Frames before frame 0 are silence; the decoder stands at the data start then.
    const int64_t lead = std::clamp<int64_t>(-oldPosition, 0, frames);
    std::fill_n(buffer, static_cast<size_t>(lead) * channels, 0);
    Sample* out = buffer + static_cast<size_t>(lead) * channels;
    int64_t wanted = frames - lead;
    const PcmDecoder toInternal = PcmDecoderFor(2);
    while (wanted > 0 && IsValid()) {
        const int64_t waiting =
            static_cast<int64_t>((m_destinationFill - m_destinationRead) / m_frameBytes);
        const int64_t take = std::min(wanted, waiting);
        if (take > 0) {
            toInternal(m_destination.data() + m_destinationRead, out,
                       static_cast<size_t>(take) * channels);
            m_destinationRead += static_cast<size_t>(take) * m_frameBytes;
            out += static_cast<size_t>(take) * channels;
            wanted -= take;
            continue;
        }
        if (m_end) break;
        Decode();
    }
    std::fill_n(out, static_cast<size_t>(wanted) * channels, 0);
}

void AcmWaveSource::Decode() {
    // Top up the source buffer, never past the data chunk.
    const uint64_t left = m_dataSize - m_consumed;
    const size_t room = m_source.size() - m_sourceFill;
    const size_t asked = static_cast<size_t>(std::min<uint64_t>(room, left));
    const size_t got =
        ReadAt(m_file.Get(), m_dataStart + m_consumed, m_source.data() + m_sourceFill, asked);
    m_consumed += got;
    m_sourceFill += got;
    const bool full = m_sourceFill == m_source.size();

    codec::StreamHeader header{.source = m_source.data(),
                               .sourceLength = m_sourceFill,
                               .destination = m_destination.data(),
                               .destinationLength = m_destination.size()};
    m_stream->Convert(header, full ? codec::kConvertBlockAlign : codec::kConvertEnd);
    std::memmove(m_source.data(), m_source.data() + header.sourceLengthUsed,
                 m_sourceFill - header.sourceLengthUsed);
    m_sourceFill -= header.sourceLengthUsed;

    const int64_t produced = static_cast<int64_t>(header.destinationLengthUsed / m_frameBytes);
    const int64_t dropped = std::min(m_discard, produced);
    m_discard -= dropped;
    m_destinationFill = static_cast<size_t>(produced) * m_frameBytes;
    m_destinationRead = static_cast<size_t>(dropped) * m_frameBytes;
    m_decoded += produced;

    // The input ran out and its last conversion is done (or nothing moved at all, which only
    // damage can cause): from here on the length is what was decoded.
    if (!full || (header.sourceLengthUsed == 0 && produced == 0)) {
        m_end = true;
        SetLength(m_decoded);
    } else {
        SetLength(m_decoded + FramesForBytes(m_dataSize - m_consumed + m_sourceFill));
    }
}

void AcmWaveSource::Seek(int32_t frame) {
    if (!IsValid()) return;
    codec::StreamHeader reset{};
    m_stream->Convert(reset, codec::kConvertStart);
    m_sourceFill = 0;
    m_destinationFill = 0;
    m_destinationRead = 0;
    m_discard = 0;
    m_end = false;
    m_position = frame;

    if (frame <= 0) {
        m_consumed = 0;
        m_decoded = 0;
    } else if (frame < m_length) {
        uint64_t offset = 0;
        if (m_framesPerBlock > 0) {
            // Every block decodes to the same frames: the block holding the frame is exact. A
            // decoder with memory starts a few blocks earlier, so that the frame sounds as it
            // does when played through.
            const int64_t leadIn = std::min<int64_t>(static_cast<int64_t>(m_stream->LeadInBlocks()),
                                                     kMaxBlockFrames / m_framesPerBlock - 1);
            const int64_t block = std::max<int64_t>(frame / m_framesPerBlock - leadIn, 0);
            offset = static_cast<uint64_t>(block) * m_stream->SourceBlockBytes();
            m_decoded = block * m_framesPerBlock;
        } else {
            const uint64_t align = std::max<uint64_t>(m_format.blockAlign, 1);
            offset = static_cast<uint64_t>(ScaleSplit(
                static_cast<uint64_t>(frame), m_format.avgBytesPerSec, m_format.samplesPerSec));
            offset -= offset % align;
            m_decoded = FramesForBytes(offset);
        }
        m_consumed = std::min(offset, m_dataSize);
        const int64_t difference = frame - m_decoded;
        if (difference >= 1 && difference <= kMaxBlockFrames) m_discard = difference;
    } else {
        m_consumed = m_dataSize;
        m_decoded = m_length;
        m_end = true;
    }
}

}  // namespace audio
