#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioSource.h"
#include "audio/mp3/FrameHeader.h"
#include "audio/mp3/Layer3Decoder.h"
#include "import/ReadAheadFile.h"
#include "platform/UniqueFd.h"

namespace import {

// Where the frames of an MP3 file lie.
struct Mp3Frames {
    struct Frame {
        uint64_t offset;
        uint16_t bytes;
        uint16_t mainDataBytes;  // what the frame adds to the bit reservoir
    };
    std::vector<Frame> frames;      // the audio frames
    audio::mp3::FrameHeader first;  // the first frame's header: the stream's format
    // From an encoder's tag frame (which is not audio and is not among the frames): the
    // samples the encoder and the decoder's filterbank put before the sound, and those the
    // encoder added after it.
    int64_t leadingSamples = 0;
    int64_t trailingSamples = 0;
    // The audio frames the tag counts; 0 when it does not count them.
    uint32_t statedFrames = 0;
};

// Walks the frame headers of an MP3 file (see Mp3Source).
Mp3Frames FindMp3Frames(ReadAheadFile& file);

// An MP3 file (MPEG-1, MPEG-2 or MPEG-2.5 Layer III) as a source, decoded by the program's
// own decoder into the internal sample format at full scale 0x7FFF0, with four more bits of
// resolution than a 16-bit file.
//
// The audio data ends 128 bytes before the end of the file when an ID3 version 1 tag ("TAG")
// is there, else at the end; ID3 version 2 tags at the start (one or several) are passed over.
// Opening walks the frame headers once: each frame's header must start within 1024 bytes of
// where the previous frame ended (the first within 1024 bytes of the data's start), or the
// stream ends there. The first header only counts when the next frame's header of the same
// version and sample rate follows right after its frame, or the data ends there: bytes of
// another kind of file (a WAV file named .mp3) often hold something that looks like a header;
//  a frame that runs past the end of the data is not decoded. Headers of
// another layer, free format, or another version or sample rate than the first frame's are
// not frames of the stream. The channels and rate are the first frame's; a later frame with
// the other channel count is mixed down or copied to fit.
//
// A first frame that is an encoder's tag (a "Xing" or "Info" frame) carries no sound and is
// passed over; where it states the encoder's delay and padding (a LAME tag), the samples
// they put before and after the sound are dropped, so the source is as long as what was
// encoded and its first sample is the first one encoded. A file cut short (fewer frames than
// the tag counts) has lost the padded end, so all its last frame's samples are kept.
//
// The length is exact from the start: the frames found times their samples. Reads go on from
// where the decoder stands; Seek restarts the decoder a few frames before the wanted one
// (enough for the bit reservoir and two granules for the filterbanks) and drops what comes before
// it, so the next Read gives exactly what reading from the start gives there. Positions before 0
// and from the length on are silence. Invalid when the file cannot be opened or holds no frame. Not
// thread-safe.
class Mp3Source final : public audio::AudioSource {
  public:
    explicit Mp3Source(platform::UniqueFd file);

    void Read(audio::Sample* buffer, int frames) override;
    void Seek(int32_t frame) override;
    int32_t GetPosition() override { return m_position; }
    int32_t GetLength() override { return m_length; }

    // The header of the frame decoded last (the first frame's before any decoding).
    const audio::mp3::FrameHeader& Header() const { return m_header; }
    int FrameCount() const { return static_cast<int>(m_frames.size()); }
    // The frames' bytes over their playing time, in kbit/s (rounded); 0 without frames.
    int AverageBitRateKbps() const;

  private:
    struct Opened {
        platform::UniqueFd file;
        std::unique_ptr<ReadAheadFile> reader;
        Mp3Frames frames;
    };
    static Opened Open(platform::UniqueFd file);
    explicit Mp3Source(Opened opened);

    // Decodes frame m_nextFrame into m_pending.
    void DecodeNext();
    // Makes the decoder start afresh so that it can give the frame at `position` exactly.
    void Restart(int64_t position);
    void ReadBlock(audio::Sample* buffer, int frames);

    platform::UniqueFd m_file;
    std::unique_ptr<ReadAheadFile> m_reader;
    std::vector<Mp3Frames::Frame> m_frames;
    audio::mp3::FrameHeader m_header;
    int m_samplesPerFrame = 0;
    audio::mp3::Layer3Decoder m_decoder;

    int64_t m_skip = 0;      // decoded samples before position 0
    size_t m_nextFrame = 0;  // the frame the decoder takes next
    std::vector<float> m_decoded;
    std::vector<audio::Sample> m_pending;  // the last decoded frame, in the stream's channels
    int64_t m_pendingStart = 0;            // the position of its first sample frame
    int64_t m_pendingFrames = 0;
    int32_t m_position = 0;
    int32_t m_length = 0;
};

// Opens an MP3 file; the source is invalid when the file cannot be read or holds no frame.
std::shared_ptr<Mp3Source> OpenMp3Source(const std::string& path);

// True when the file's name ends in ".mp3", in any case: such files are read as MP3 files,
// all others as WAV files.
bool HasMp3Extension(const std::string& path);

}  // namespace import
