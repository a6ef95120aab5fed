#include <CLI/App.hpp>
#include <cstdio>

#include "ToolCommands.h"
#include "audio/MixerControl.h"
#include "platform/audio/AudioDevice.h"

namespace tool {

namespace {

// Capture and playback devices with the numbers the settings use, and each capture device's
// input lines.
int Devices() {
    platform::audio::AudioBackend& backend = platform::audio::CurrentAudioBackend();
    const auto capture = backend.CaptureDevices();
    std::printf("capture devices:\n");
    for (size_t i = 0; i < capture.size(); ++i) {
        const int device = static_cast<int>(i);
        std::printf("  %d\t%s\t%s\n", device, capture[i].id.c_str(), capture[i].name.c_str());
        const int lines = audio::CountInputLines(device, backend);
        for (int line = -1; line < lines; ++line)
            std::printf("\t  line %d\t%s\n", line,
                        audio::GetInputLineName(device, line, backend).c_str());
    }
    const auto playback = backend.PlaybackDevices();
    std::printf("playback devices:\n");
    for (size_t i = 0; i < playback.size(); ++i)
        std::printf("  %zu\t%s\t%s\n", i, playback[i].id.c_str(), playback[i].name.c_str());
    return kOk;
}

}  // namespace

CommandRun AddDevicesCommand(CLI::App&) {
    return Devices;
}

}  // namespace tool
