#pragma once

#include <cstdint>

#include "audio/LevelRecord.h"

namespace audio {

// What a SoundRecorder tells its owner, always on the owner's thread and each time with the
// cookie the owner gave. Calls are synchronous; a listener must not destroy the recorder from
// inside one.
class RecorderListener {
  public:
    virtual ~RecorderListener() = default;
    // Recording into the sink has begun or resumed.
    virtual void VoiceStarted(uint32_t cookie) = 0;
    // The recorder listens but does not write.
    virtual void WaitingForVoice(uint32_t cookie) = 0;
    // The device is closed and the sink released.
    virtual void Stopped(uint32_t cookie) = 0;
    // The sink's current length in ticks.
    virtual void Position(uint32_t cookie, int64_t ticks) = 0;
    // The levels of the latest block; the record is the recorder's and valid during the call.
    virtual void Levels(uint32_t cookie, const LevelRecord& levels) = 0;
};

}  // namespace audio
