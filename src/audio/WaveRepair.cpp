#include "audio/WaveRepair.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "audio/ByteReader.h"
#include "audio/LittleEndian.h"
#include "audio/WaveParser.h"
#include "platform/UniqueFd.h"

namespace audio {

namespace {

bool WriteLe32At(int fd, uint64_t offset, uint32_t value) {
    uint8_t bytes[4];
    StoreLe32(bytes, value);
    return ::pwrite(fd, bytes, sizeof bytes, static_cast<off_t>(offset)) ==
           static_cast<ssize_t>(sizeof bytes);
}

}  // namespace

WaveRepair RepairWaveLength(const std::string& path) {
    platform::UniqueFd file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (!file) {
        // One that cannot be opened for writing but exists is a repair that failed.
        return ::access(path.c_str(), F_OK) == 0 ? WaveRepair::kFailed : WaveRepair::kNotWave;
    }
    ByteReader reader(file.Get());
    const std::optional<WaveLayout> layout = ParseWave(reader);
    if (!layout || layout->format.blockAlign == 0) return WaveRepair::kNotWave;

    const uint64_t held = reader.Size() - layout->dataStart;
    if (layout->dataSize <= held) return WaveRepair::kWhole;

    const uint64_t blockAlign = layout->format.blockAlign;
    // Sizes stay within what the 32-bit fields hold.
    const uint64_t riffOverData = layout->dataStart - layout->riffStart - 8;
    const uint64_t fits = (0xFFFFFFFFu - riffOverData) / blockAlign * blockAlign;
    const uint64_t dataBytes = std::min(held / blockAlign * blockAlign, fits);
    const bool ok =
        (dataBytes == held ||
         ::ftruncate(file.Get(), static_cast<off_t>(layout->dataStart + dataBytes)) == 0) &&
        WriteLe32At(file.Get(), layout->dataStart - 4, static_cast<uint32_t>(dataBytes)) &&
        WriteLe32At(file.Get(), layout->riffStart + 4,
                    static_cast<uint32_t>(riffOverData + dataBytes)) &&
        ::fdatasync(file.Get()) == 0;
    return ok ? WaveRepair::kRepaired : WaveRepair::kFailed;
}

}  // namespace audio
