#include "import/Mp3Source.h"

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "audio/mp3/FrameSync.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace import {

namespace {

using audio::mp3::FrameHeader;

constexpr uint32_t kFullScale = 0x7FFF0;
// Decoded samples are in −1 … 1; a 16-bit file's sample s reads as s × 16.
constexpr float kSampleScale = 32768.0f * 16.0f;
constexpr float kLowest = -524288.0f;
constexpr float kHighest = static_cast<float>(kFullScale);
// Where an ID3 version 1 tag would be.
constexpr uint64_t kTrailingTagBytes = 128;
constexpr size_t kReadAheadBytes = 64 * 1024;
// A frame's main data may start up to 511 bytes before the frame.
constexpr uint64_t kReservoirBytes = 511;
constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();
// A seek this few frames ahead decodes on rather than starting afresh.
constexpr size_t kDecodeOnFrames = 8;

// The size of an ID3 version 2 tag starting at `bytes` (10 of them), or 0 when there is none.
uint64_t Id3v2Size(const uint8_t* bytes) {
    if (bytes[0] != 'I' || bytes[1] != 'D' || bytes[2] != '3' || bytes[3] == 0xFF ||
        bytes[4] == 0xFF) {
        return 0;
    }
    uint64_t size = 0;
    for (int i = 6; i < 10; ++i) {
        if (bytes[i] & 0x80) return 0;
        size = (size << 7) | bytes[i];
    }
    const bool footer = (bytes[5] & 0x10) != 0;
    return 10 + size + (footer ? 10 : 0);
}

// The filterbank delay of a Layer III decoder, which the encoder's stated delay leaves out.
constexpr int64_t kDecoderDelay = 529;

// Reads the tag an encoder may write into the first frame instead of sound. Returns false
// when `frame` is an ordinary frame; else sets the samples to drop when its LAME extension
// states them.
bool ReadEncoderTag(const FrameHeader& header, const uint8_t* frame, Mp3Frames& found) {
    const size_t at = static_cast<size_t>(header.MainDataOffset());
    const size_t size = static_cast<size_t>(header.FrameBytes());
    if (at + 8 > size) return false;
    const uint8_t* tag = frame + at;
    if (std::memcmp(tag, "Xing", 4) != 0 && std::memcmp(tag, "Info", 4) != 0) return false;
    const auto bigEndian = [](const uint8_t* b) {
        return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
    };
    const uint32_t flags = bigEndian(tag + 4);
    if ((flags & 1) && at + 12 <= size) found.statedFrames = bigEndian(tag + 8);
    // Frame count, byte count, table of contents and quality come first where flagged.
    const size_t lame = at + 8 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) +
                        ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
    // Nine bytes of encoder name and version, twelve of settings, then 12 bits of delay and
    // 12 of padding.
    if (lame + 24 > size) return true;
    const uint8_t* name = frame + lame;
    if (std::memcmp(name, "LAME", 4) != 0 && std::memcmp(name, "Lavc", 4) != 0 &&
        std::memcmp(name, "Lavf", 4) != 0) {
        return true;
    }
    const uint8_t* gap = name + 21;
    const int64_t delay = (int64_t{gap[0]} << 4) | (gap[1] >> 4);
    const int64_t padding = (int64_t{gap[1] & 15} << 8) | gap[2];
    found.leadingSamples = delay + kDecoderDelay;
    found.trailingSamples = std::max<int64_t>(padding - kDecoderDelay, 0);
    return true;
}

audio::Sample ToSample(float value) {
    return static_cast<audio::Sample>(
        std::lrint(std::clamp(value * kSampleScale, kLowest, kHighest)));
}

// ToSample over a whole frame: four at a time where the processor converts them in one step,
// rounding as lrint does (to nearest, ties to even); a call per sample cost a fifth of decoding.
void ToSamples(const float* in, audio::Sample* out, size_t count) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128 scale = _mm_set1_ps(kSampleScale);
    const __m128 lowest = _mm_set1_ps(kLowest);
    const __m128 highest = _mm_set1_ps(kHighest);
    for (; i + 4 <= count; i += 4) {
        const __m128 value = _mm_mul_ps(_mm_loadu_ps(in + i), scale);
        const __m128 clamped = _mm_min_ps(_mm_max_ps(value, lowest), highest);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_cvtps_epi32(clamped));
    }
#endif
    for (; i < count; ++i) out[i] = ToSample(in[i]);
}

// True when the frame with `header` at `start` is followed by a header of the same version and
// sample rate, or by the end of the data (or by fewer bytes than a header).
bool FollowedBySameStream(ReadAheadFile& file, uint64_t start, const FrameHeader& header,
                          uint64_t dataEnd) {
    const uint64_t next = start + static_cast<uint64_t>(header.FrameBytes());
    if (next > dataEnd) return false;
    if (dataEnd - next < audio::mp3::kHeaderBytes) return true;
    const uint8_t* bytes = file.Bytes(next, audio::mp3::kHeaderBytes);
    FrameHeader following;
    return bytes && audio::mp3::ParseFrameHeader(bytes, following) &&
           following.version == header.version &&
           following.sampleRateIndex == header.sampleRateIndex;
}

}  // namespace

Mp3Frames FindMp3Frames(ReadAheadFile& file) {
    Mp3Frames found;
    // Only an ID3 version 1 tag is cut off the end: without one, the last bytes are the last
    // frame's audio.
    uint64_t dataEnd = file.Size();
    if (dataEnd >= kTrailingTagBytes) {
        const uint8_t* tag = file.Bytes(dataEnd - kTrailingTagBytes, 3);
        if (tag && tag[0] == 'T' && tag[1] == 'A' && tag[2] == 'G') dataEnd -= kTrailingTagBytes;
    }
    uint64_t at = 0;
    // A file tagged more than once may start with several tags, each passed over.
    while (const uint8_t* tag = at < dataEnd ? file.Bytes(at, 10) : nullptr) {
        const uint64_t size = Id3v2Size(tag);
        if (size == 0) break;
        at = std::min(at + size, dataEnd);
    }
    bool tagChecked = false;
    while (at < dataEnd) {
        // The next header must start at one of the next 1024 bytes.
        const size_t window = static_cast<size_t>(
            std::min<uint64_t>(dataEnd - at, audio::mp3::kHeaderSearchBytes + 3));
        const uint8_t* bytes = file.Bytes(at, window);
        if (!bytes) break;
        FrameHeader header;
        ptrdiff_t offset =
            audio::mp3::FindFrameHeader(bytes, window, audio::mp3::kHeaderSearchBytes,
                                        found.frames.empty() ? nullptr : &found.first, header);
        // The stream's first header must be confirmed by the next; else the search goes on
        // after it (the window is read again: checking the next header may have moved it).
        while (offset >= 0 && !tagChecked &&
               !FollowedBySameStream(file, at + static_cast<uint64_t>(offset), header, dataEnd)) {
            const size_t from = static_cast<size_t>(offset) + 1;
            if (from >= audio::mp3::kHeaderSearchBytes || from >= window) {
                offset = -1;
                break;
            }
            bytes = file.Bytes(at, window);
            if (!bytes) {
                offset = -1;
                break;
            }
            const ptrdiff_t further =
                audio::mp3::FindFrameHeader(bytes + from, window - from,
                                            audio::mp3::kHeaderSearchBytes - from, nullptr, header);
            offset = further < 0 ? -1 : static_cast<ptrdiff_t>(from) + further;
        }
        if (offset < 0) break;
        const uint64_t start = at + static_cast<uint64_t>(offset);
        const auto size = static_cast<uint64_t>(header.FrameBytes());
        if (size > dataEnd - start) break;
        at = start + size;
        if (found.frames.empty()) {
            found.first = header;
            const uint8_t* frame = file.Bytes(start, static_cast<size_t>(size));
            if (frame && !tagChecked && ReadEncoderTag(header, frame, found)) {
                tagChecked = true;
                continue;
            }
        }
        tagChecked = true;
        found.frames.push_back(
            {start, static_cast<uint16_t>(size),
             static_cast<uint16_t>(header.FrameBytes() - header.MainDataOffset())});
    }
    // A file cut short has lost the encoder's padding with its end.
    if (found.frames.size() < found.statedFrames) found.trailingSamples = 0;
    // Drop nothing that is not there.
    const int64_t total = static_cast<int64_t>(found.frames.size()) * found.first.SamplesPerFrame();
    if (found.leadingSamples + found.trailingSamples > total) {
        found.leadingSamples = found.trailingSamples = 0;
    }
    return found;
}

Mp3Source::Opened Mp3Source::Open(platform::UniqueFd file) {
    Opened opened;
    opened.reader = std::make_unique<ReadAheadFile>(file.Get(), kReadAheadBytes);
    opened.frames = FindMp3Frames(*opened.reader);
    opened.file = std::move(file);
    return opened;
}

Mp3Source::Mp3Source(platform::UniqueFd file) : Mp3Source(Open(std::move(file))) {}

Mp3Source::Mp3Source(Opened opened)
    : AudioSource(opened.frames.frames.empty() ? 0 : opened.frames.first.sampleRate, kFullScale,
                  opened.frames.first.Channels()),
      m_file(std::move(opened.file)),
      m_reader(std::move(opened.reader)),
      m_frames(std::move(opened.frames.frames)),
      m_header(opened.frames.first),
      m_samplesPerFrame(opened.frames.first.SamplesPerFrame()),
      m_skip(opened.frames.leadingSamples),
      m_decoded(audio::mp3::Layer3Decoder::kMaxFrameSamples),
      m_pending(static_cast<size_t>(m_samplesPerFrame) * static_cast<size_t>(Channels())) {
    if (m_frames.empty()) MarkInvalid();
    const int64_t decoded = static_cast<int64_t>(m_frames.size()) * m_samplesPerFrame;
    m_length = static_cast<int32_t>(std::min<int64_t>(
        decoded - opened.frames.leadingSamples - opened.frames.trailingSamples, kMaxPosition));
}

void Mp3Source::DecodeNext() {
    const Mp3Frames::Frame& frame = m_frames[m_nextFrame];
    m_pendingStart = static_cast<int64_t>(m_nextFrame) * m_samplesPerFrame;
    m_pendingFrames = m_samplesPerFrame;
    ++m_nextFrame;
    const uint8_t* bytes = m_reader->Bytes(frame.offset, frame.bytes);
    FrameHeader header;
    // A file that changed under the reader gives silence where its frames went missing.
    if (!bytes || !audio::mp3::ParseFrameHeader(bytes, header) ||
        header.FrameBytes() != frame.bytes || header.SamplesPerFrame() != m_samplesPerFrame) {
        std::fill(m_pending.begin(), m_pending.end(), 0);
        m_decoder.Reset();
        return;
    }
    m_header = header;
    m_decoder.DecodeFrame(header, bytes, m_decoded.data());
    const int channels = Channels();
    const int frameChannels = header.Channels();
    audio::Sample* out = m_pending.data();
    const float* in = m_decoded.data();
    if (frameChannels == channels) {
        ToSamples(in, out, m_pending.size());
    } else if (channels == 1) {
        for (int i = 0; i < m_samplesPerFrame; ++i)
            out[i] = ToSample((in[2 * i] + in[2 * i + 1]) * 0.5f);
    } else {
        for (int i = 0; i < m_samplesPerFrame; ++i) out[2 * i] = out[2 * i + 1] = ToSample(in[i]);
    }
}

void Mp3Source::Restart(int64_t position) {
    m_decoder.Reset();
    m_pendingFrames = 0;
    const auto wanted = static_cast<size_t>(std::clamp<int64_t>(
        position / m_samplesPerFrame, 0, static_cast<int64_t>(m_frames.size())));
    // Two granules before the wanted frame are decoded whole (the wanted frame's synthesis
    // reaches back into the previous granule's subband samples, which hold the IMDCT overlap of
    // the one before); before them, frames only feed the reservoir with the main data the
    // first decoded frame may reach back into.
    const size_t warmUp = m_samplesPerFrame == 1152 ? 1 : 2;
    const size_t decodeFrom = wanted > warmUp ? wanted - warmUp : 0;
    size_t first = decodeFrom;
    uint64_t reservoir = 0;
    while (first > 0 && reservoir < kReservoirBytes) {
        --first;
        reservoir += m_frames[first].mainDataBytes;
    }
    for (size_t i = first; i < decodeFrom; ++i) {
        const Mp3Frames::Frame& frame = m_frames[i];
        const uint8_t* bytes = m_reader->Bytes(frame.offset, frame.bytes);
        FrameHeader header;
        if (bytes && audio::mp3::ParseFrameHeader(bytes, header) &&
            header.FrameBytes() == frame.bytes) {
            m_decoder.FeedReservoir(header, bytes);
        }
    }
    m_nextFrame = decodeFrom;
}

void Mp3Source::Read(audio::Sample* buffer, int frames) {
    while (frames > 0) {
        const int block = std::min(frames, audio::kMaxBlockFrames);
        ReadBlock(buffer, block);
        buffer += static_cast<ptrdiff_t>(block) * Channels();
        frames -= block;
    }
}

void Mp3Source::ReadBlock(audio::Sample* buffer, int frames) {
    const int channels = Channels();
    int64_t position = m_position;
    m_position = static_cast<int32_t>(std::min<int64_t>(position + frames, kMaxPosition));
    if (!IsValid()) {
        std::fill_n(buffer, static_cast<size_t>(frames) * static_cast<size_t>(channels), 0);
        return;
    }
    for (int done = 0; done < frames;) {
        audio::Sample* out = buffer + static_cast<ptrdiff_t>(done) * channels;
        const int left = frames - done;
        if (position < 0 || position >= m_length) {
            // Silence up to 0, or to the end of the block.
            const int64_t gap = position < 0 ? std::min<int64_t>(-position, left) : left;
            std::fill_n(out, static_cast<size_t>(gap) * static_cast<size_t>(channels), 0);
            done += static_cast<int>(gap);
            position += gap;
            continue;
        }
        // Positions count from the first sample kept; the decoder counts every sample.
        const int64_t decoded = position + m_skip;
        const int64_t inPending = decoded - m_pendingStart;
        if (m_pendingFrames > 0 && inPending >= 0 && inPending < m_pendingFrames) {
            const int64_t take =
                std::min({m_pendingFrames - inPending, int64_t{left}, m_length - position});
            std::copy_n(m_pending.data() + inPending * channels, take * channels, out);
            done += static_cast<int>(take);
            position += take;
            continue;
        }
        // The decoder must stand at or a little before the frame that holds the sample.
        const auto holding = static_cast<size_t>(decoded / m_samplesPerFrame);
        if (m_nextFrame > holding || holding - m_nextFrame > kDecodeOnFrames) Restart(decoded);
        DecodeNext();
    }
}

void Mp3Source::Seek(int32_t frame) {
    if (!IsValid()) return;
    m_position = frame;
}

int Mp3Source::AverageBitRateKbps() const {
    if (m_frames.empty() || m_samplesPerFrame == 0) return 0;
    double bytes = 0;
    for (const Mp3Frames::Frame& frame : m_frames) bytes += frame.bytes;
    const double seconds =
        static_cast<double>(m_frames.size()) * m_samplesPerFrame / m_header.sampleRate;
    return static_cast<int>(std::lround(bytes * 8 / seconds / 1000));
}

std::shared_ptr<Mp3Source> OpenMp3Source(const std::string& path) {
    platform::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file) (void)::posix_fadvise(file.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return std::make_shared<Mp3Source>(std::move(file));
}

bool HasMp3Extension(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".mp3";
}

}  // namespace import
