#pragma once

#include <cstdint>
#include <string>

#include "platform/audio/AudioDevice.h"

// The sound card's mixer as recording and playback set it up: which input is recorded, the
// record level and the playback level, and the list of inputs for the settings dialogs.
// Device numbers are those of the capture or playback device lists; a negative device means
// none is chosen and every operation does nothing. Failures leave the mixer as it was and are
// not reported: the recording or playback goes ahead at whatever levels the card has.
namespace audio {

// Input lines listed at most.
inline constexpr int kMaxInputLines = 127;
// Longest input line name in bytes; longer names are cut.
inline constexpr size_t kMaxInputLineName = 31;
// Line −1: the recording mixer is left as the user set it in the system's own mixer program.
inline constexpr int kSystemRecordMixerLine = -1;
inline constexpr const char* kSystemRecordMixerName = "System Record Mixer";

// The mixer value (0..65535) for a level in whole dB: (level + 36) × 1424 above −36 dB, at
// most 65535; −36 dB and below is silence, 0 dB is 51264, +10 dB is 65504.
uint16_t MixerValueForLevel(int levelDb);

// How many inputs the capture device's card can record from (0..127); 0 when it has no mixer.
int CountInputLines(
    int device, platform::audio::AudioBackend& backend = platform::audio::CurrentAudioBackend());

// The name of an input line, cut to kMaxInputLineName bytes; line −1 is "System Record Mixer"
// whatever the device. Empty when there is no such line.
std::string GetInputLineName(
    int device, int line,
    platform::audio::AudioBackend& backend = platform::audio::CurrentAudioBackend());

// Makes `line` the only input recorded, at `levelDb` (its record master and its own control),
// and silences and switches off the other inputs. Nothing for a negative device or line, or a
// line the card does not have (a setting left from another card must not silence this one).
void SetRecordSource(
    int device, int line, int levelDb,
    platform::audio::AudioBackend& backend = platform::audio::CurrentAudioBackend());

// Sets the output level of the playback device's card to `levelDb` and the program sound on it
// to levelDb + offsetDb (limited to −127..127), both unmuted. Nothing for a negative device.
void SetPlaybackLevel(
    int device, int offsetDb, int levelDb,
    platform::audio::AudioBackend& backend = platform::audio::CurrentAudioBackend());

}  // namespace audio
