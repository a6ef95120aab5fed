#pragma once

#include <array>
#include <cstdint>

namespace audio {

// Levels of one block as the recorder and the player report them: one whole-dB value per
// channel on the scale where 0 dB is a 16-bit peak of 8192 (131072 internal units), limited to
// −127 … +127; kSilentLevel means silence.
inline constexpr int kSilentLevel = -127;
inline constexpr int kMaxLevel = 127;

struct LevelRecord {
    uint8_t channels = 0;
    std::array<int8_t, 255> levels{};  // the first `channels` are meaningful
};

}  // namespace audio
