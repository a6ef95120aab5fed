#pragma once

#include <cstdint>

#include "audio/LevelRecord.h"

namespace audio {

// What a SoundPlayer tells its owner, always on the owner's thread and each time with the
// cookie the owner gave. Calls are synchronous; a listener must not destroy the player from
// inside one.
class PlayerListener {
  public:
    virtual ~PlayerListener() = default;
    virtual void Playing(uint32_t cookie) = 0;
    virtual void Stopped(uint32_t cookie) = 0;
    // The position of the sound last heard, in ticks.
    virtual void Position(uint32_t cookie, int64_t ticks) = 0;
    // The levels of the block last heard; the record is the player's and valid during the call.
    virtual void Levels(uint32_t cookie, const LevelRecord& levels) = 0;
};

}  // namespace audio
