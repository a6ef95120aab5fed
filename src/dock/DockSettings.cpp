/*
 * Reads and writes the Dock's own capture settings in the settings file. Loading reads each value
 * on its own and fills in an input line that was never chosen by searching the device's line
 * names. Saving writes all five values in a single edit of the file.
 */
#include "dock/DockSettings.h"

#include <algorithm>
#include <cctype>

#include "audio/MixerControl.h"
#include "platform/ProfileFile.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"

namespace dock {

namespace keys = store::settings_ini;

int FindLineInput(int device, platform::audio::AudioBackend& backend) {
    int found = audio::kSystemRecordMixerLine;
    const int lines = device < 0 ? 0 : audio::CountInputLines(device, backend);
    for (int line = 0; line < lines; ++line) {
        std::string name = audio::GetInputLineName(device, line, backend);
        // Passing each byte as unsigned char keeps toupper defined for bytes above 127.
        // Upper-casing lets "Line" and "line" match as well.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (name.find("LINE") != std::string::npos) found = line;
    }
    return found;
}

DockSettings LoadDockSettings(const std::string& settingsFile,
                              platform::audio::AudioBackend& backend) {
    DockSettings settings;
    settings.device = store::ReadInt(settingsFile, keys::kDockSoundIn);
    settings.line = store::ReadInt(settingsFile, keys::kDockSoundInChannel);
    // A stored line below the system record mixer line counts as never chosen, so the device's
    // line names decide.
    if (settings.line < audio::kSystemRecordMixerLine)
        settings.line = FindLineInput(settings.device, backend);
    settings.volumeDb = store::ReadLevel(settingsFile, keys::kDockRecordVolume);
    settings.activateDb = store::ReadLevel(settingsFile, keys::kDockActivate);
    settings.autoSend = store::ReadBool(settingsFile, keys::kDockAutoSend);
    return settings;
}

bool SaveDockSettings(const std::string& settingsFile, const DockSettings& settings) {
    // One replace of the file: the five values go together.
    return platform::profile::Edit(settingsFile, [&](platform::ProfileDocument& document) {
        const auto set = [&document](const auto& key, const std::string& text) {
            document.Set(key.section, key.key, text);
        };
        set(keys::kDockSoundIn, std::to_string(settings.device));
        set(keys::kDockSoundInChannel, std::to_string(settings.line));
        set(keys::kDockRecordVolume, store::FormatLevel(settings.volumeDb));
        set(keys::kDockActivate, store::FormatLevel(settings.activateDb));
        set(keys::kDockAutoSend, settings.autoSend ? "true" : "false");
        return true;
    });
}

}  // namespace dock
