#pragma once

#include <string>

#include "platform/audio/AudioDevice.h"

namespace dock {

// The Dock's own input, kept apart from the one used for live dictation (settings.ini,
// section "settings": "docksoundin", "docksoundinchan", "dockrecordvolume", "dockactivate",
// "dockautosend").
struct DockSettings {
    int device = 0;         // position in the capture device list
    int line = -1;          // mixer input line; −1 leaves the system's record mixer as it is
    int volumeDb = 0;       // record level
    int activateDb = -15;   // level at which the transfer starts recording
    bool autoSend = false;  // hand the finished dictation to the default recipient
};

// The stored settings. An input line never chosen is the last line of the device whose name
// contains "LINE" (any case), or −1 when none does.
DockSettings LoadDockSettings(
    const std::string& settingsFile,
    platform::audio::AudioBackend& backend = platform::audio::CurrentAudioBackend());
// Stores all five; false when the settings file could not be written.
[[nodiscard]] bool SaveDockSettings(const std::string& settingsFile, const DockSettings& settings);

// The last input line of `device` whose upper-cased name contains "LINE"; −1 when none does.
int FindLineInput(int device,
                  platform::audio::AudioBackend& backend = platform::audio::CurrentAudioBackend());

}  // namespace dock
