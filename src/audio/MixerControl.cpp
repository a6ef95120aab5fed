/*
 * Each function opens the device's mixer through the backend anew and returns quietly when the
 * device, line or mixer is missing. Line counts are capped at kMaxInputLines the same way
 * everywhere, so a line number from the listing addresses the same line when it is set.
 */
#include "audio/MixerControl.h"

#include <algorithm>
#include <vector>

namespace audio {

namespace {

constexpr int kSilentLevelDb = -36;
constexpr int kValuePerDb = 1424;

// Cuts at a byte limit without splitting a multi-byte UTF-8 character.
std::string CutName(const std::string& name) {
    if (name.size() <= kMaxInputLineName) return name;
    size_t end = kMaxInputLineName;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

}  // namespace

uint16_t MixerValueForLevel(int levelDb) {
    if (levelDb <= kSilentLevelDb) return 0;
    // +11 dB gives 47 × 1424 = 66928, held to 65535.
    const long value = static_cast<long>(levelDb - kSilentLevelDb) * kValuePerDb;
    return static_cast<uint16_t>(std::min<long>(value, platform::audio::kMixerValueMax));
}

int CountInputLines(int device, platform::audio::AudioBackend& backend) {
    if (device < 0) return 0;
    const auto mixer = backend.OpenCaptureMixer(device);
    if (!mixer) return 0;
    return static_cast<int>(std::min<size_t>(mixer->InputLines().size(), kMaxInputLines));
}

std::string GetInputLineName(int device, int line, platform::audio::AudioBackend& backend) {
    // Checked before the device, so this name comes back even when no device is chosen.
    if (line == kSystemRecordMixerLine) return kSystemRecordMixerName;
    if (device < 0 || line < 0 || line >= kMaxInputLines) return {};
    const auto mixer = backend.OpenCaptureMixer(device);
    if (!mixer) return {};
    const std::vector<std::string> lines = mixer->InputLines();
    if (static_cast<size_t>(line) >= lines.size()) return {};
    return CutName(lines[static_cast<size_t>(line)]);
}

void SetRecordSource(int device, int line, int levelDb, platform::audio::AudioBackend& backend) {
    if (device < 0 || line < 0) return;
    const auto mixer = backend.OpenCaptureMixer(device);
    if (!mixer) return;
    const int count =
        static_cast<int>(std::min<size_t>(mixer->InputLines().size(), kMaxInputLines));
    if (line >= count) return;
    const uint16_t value = MixerValueForLevel(levelDb);
    // The record master is set first, then the input is selected; then the chosen line gets the
    // level and is switched on, while every other line gets 0 and off.
    mixer->SetRecordMaster(value);
    mixer->SelectInputLine(line);
    for (int other = 0; other < count; ++other)
        mixer->SetInputLine(other, other == line ? value : 0, other == line);
}

void SetPlaybackLevel(int device, int offsetDb, int levelDb,
                      platform::audio::AudioBackend& backend) {
    if (device < 0) return;
    const auto mixer = backend.OpenPlaybackMixer(device);
    if (!mixer) return;
    mixer->SetPlaybackMaster(MixerValueForLevel(levelDb));
    mixer->SetWaveOutput(MixerValueForLevel(std::clamp(levelDb + offsetDb, -127, 127)));
}

}  // namespace audio
