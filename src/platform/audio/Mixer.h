#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The mixer of one sound card as recording and playback set it up: which input is recorded,
// the record level and the playback level.
namespace platform::audio {

// Mixer values run from 0 (silent) to kMixerValueMax (the control's top); every backend scales
// them linearly onto each control's own range.
inline constexpr uint16_t kMixerValueMax = 65535;

// Maps a mixer value onto a control whose raw range is [min, max], rounding to the nearest
// step, so 0 gives min and kMixerValueMax gives max. An empty or reversed range gives min.
inline long ScaleMixerValue(uint16_t value, long min, long max) {
    if (max <= min) return min;
    const long long span = static_cast<long long>(max) - min;
    return min + static_cast<long>((span * value + kMixerValueMax / 2) / kMixerValueMax);
}

// One card's mixer. Input lines are numbered 0..count−1 in the order InputLines() gives.
// Setters report false when the card has no such control or refuses the change; a caller that
// does not care may ignore the result. Owned by whoever opened it; used from one thread.
class Mixer {
  public:
    virtual ~Mixer() = default;

    // The inputs the card can record from, by the names the card gives them.
    virtual std::vector<std::string> InputLines() = 0;

    // The record level of the capture as a whole, switched on.
    virtual bool SetRecordMaster(uint16_t value) = 0;
    // Makes `line` the only input the card's input selector records. False on a card whose
    // inputs are switched one by one (SetInputLine does it there) or for a line out of range.
    virtual bool SelectInputLine(int line) = 0;
    // One input's own capture level and capture switch, where it has them.
    virtual bool SetInputLine(int line, uint16_t value, bool on) = 0;

    // The output level of the card as a whole, unmuted.
    virtual bool SetPlaybackMaster(uint16_t value) = 0;
    // The level of the sound played by programs (the PCM stream) on that output, unmuted.
    virtual bool SetWaveOutput(uint16_t value) = 0;
};

}  // namespace platform::audio
