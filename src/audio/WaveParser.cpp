#include "audio/WaveParser.h"

#include <array>
#include <cstring>
#include <vector>

#include "audio/LittleEndian.h"

namespace audio {
namespace {

constexpr size_t kChunkHeaderBytes = 8;
constexpr size_t kRiffHeaderBytes = 12;  // chunk header and the form type
// Chunk sizes that read as negative in a signed 32-bit field are taken as damage.
constexpr uint32_t kMaxChunkSize = 0x7FFFFFFF;

struct ChunkHeader {
    std::array<uint8_t, 4> id{};
    uint32_t size = 0;
};

bool IdIs(const uint8_t* bytes, const char (&id)[5]) {
    return std::memcmp(bytes, id, 4) == 0;
}

// RIFF chunks are padded to an even length; the pad byte is not counted in the size.
uint64_t Padded(uint32_t size) {
    return static_cast<uint64_t>(size) + (size & 1u);
}

std::optional<ChunkHeader> ReadChunkHeader(ByteReader& reader) {
    uint8_t bytes[kChunkHeaderBytes];
    if (!reader.ReadExact(bytes, sizeof bytes)) return std::nullopt;
    ChunkHeader header;
    std::memcpy(header.id.data(), bytes, 4);
    header.size = LoadLe32(bytes + 4);
    return header;
}

// Leaves the reader just after the form type of the first RIFF chunk of form "WAVE" and
// returns where that chunk begins.
std::optional<uint64_t> FindWaveForm(ByteReader& reader) {
    for (;;) {
        const uint64_t start = reader.Offset();
        uint8_t bytes[kRiffHeaderBytes];
        if (!reader.ReadExact(bytes, sizeof bytes)) return std::nullopt;
        if (IdIs(bytes, "RIFF") && IdIs(bytes + 8, "WAVE")) return start;
        // Another chunk: skip the rest of its body. It must be longer than the form type we
        // already read, which also guarantees that each pass moves forward.
        const uint64_t padded = Padded(LoadLe32(bytes + 4));
        if (padded <= 4) return std::nullopt;
        reader.Skip(padded - 4);
    }
}

// Leaves the reader at the body of the next chunk called `id` and returns its size. Chunks
// with other names are skipped; a skip past the end makes the next header read fail.
std::optional<uint32_t> FindChunk(ByteReader& reader, const char (&id)[5]) {
    for (;;) {
        const std::optional<ChunkHeader> header = ReadChunkHeader(reader);
        if (!header) return std::nullopt;
        if (IdIs(header->id.data(), id)) return header->size;
        if (header->size > kMaxChunkSize) return std::nullopt;
        reader.Skip(Padded(header->size));
    }
}

std::optional<WaveFormat> ReadFormatChunk(ByteReader& reader, uint32_t size) {
    if (size < kMinWaveFormatBytes || size > kMaxWaveFormatBytes) return std::nullopt;
    std::vector<uint8_t> record(size);
    if (!reader.ReadExact(record.data(), record.size())) return std::nullopt;
    reader.Skip(Padded(size) - size);
    return ParseWaveFormat(record);
}

bool FormatWithinLimits(const WaveFormat& format) {
    return format.channels >= 1 && format.channels <= kMaxWaveChannels &&
           format.samplesPerSec >= 1 && format.samplesPerSec <= kMaxWaveSampleRate;
}

}  // namespace

std::optional<WaveLayout> ParseWave(ByteReader& reader) {
    const std::optional<uint64_t> riffStart = FindWaveForm(reader);
    if (!riffStart) return std::nullopt;
    const std::optional<uint32_t> formatSize = FindChunk(reader, "fmt ");
    if (!formatSize) return std::nullopt;
    std::optional<WaveFormat> format = ReadFormatChunk(reader, *formatSize);
    if (!format) return std::nullopt;
    const std::optional<uint32_t> dataSize = FindChunk(reader, "data");
    if (!dataSize) return std::nullopt;
    if (!FormatWithinLimits(*format)) return std::nullopt;

    WaveLayout layout;
    layout.format = std::move(*format);
    layout.riffStart = *riffStart;
    layout.dataStart = reader.Offset();
    layout.dataSize = *dataSize;
    return layout;
}

}  // namespace audio
