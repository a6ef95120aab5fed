/*
 * Builds the device list of one direction from ALSA's PCM name hints, always with a "default"
 * entry first. It maps a device number back to an id by building that list again. Hint fields are
 * copied into strings and freed at once, and HintsFree frees the hint array when listing ends.
 */
#include "platform/audio/alsa/AlsaDeviceList.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform::audio {

namespace {

constexpr const char* kDefaultId = "default";
constexpr const char* kDefaultName = "Default device";

// Deleter for the array that snd_device_name_hint allocates, so every return frees it.
struct HintsFree {
    void operator()(void** hints) const { snd_device_name_free_hint(hints); }
};

// A hint field, or empty; ALSA hands out copies the caller frees.
std::string HintField(const void* hint, const char* field) {
    char* value = snd_device_name_get_hint(hint, field);
    if (!value) return {};
    std::string text(value);
    std::free(value);
    return text;
}

// Descriptions come as lines ("HDA Intel PCH, ALC892 Analog" / "Front speakers"); a list
// entry shows them on one.
std::string OneLine(const std::string& description) {
    std::string line;
    size_t start = 0;
    // Running while start equals the size takes a last line that has no newline after it; empty
    // lines are skipped, so "A\n\nB" gives "A, B".
    while (start <= description.size()) {
        size_t end = description.find('\n', start);
        if (end == std::string::npos) end = description.size();
        if (end > start) {
            if (!line.empty()) line += ", ";
            line.append(description, start, end - start);
        }
        start = end + 1;
    }
    return line;
}

}  // namespace

std::vector<DeviceInfo> ListAlsaDevices(snd_pcm_stream_t stream) {
    // "default" is entry 0 even when ALSA gives no hints at all; a failed hint query returns just
    // this entry.
    std::vector<DeviceInfo> devices{DeviceInfo{kDefaultId, kDefaultName}};
    void** raw = nullptr;
    if (snd_device_name_hint(-1, "pcm", &raw) < 0 || !raw) return devices;
    const std::unique_ptr<void*, HintsFree> hints(raw);
    // A hint without IOID serves both directions.
    const char* other = stream == SND_PCM_STREAM_CAPTURE ? "Output" : "Input";
    for (void** hint = raw; *hint; ++hint) {
        const std::string id = HintField(*hint, "NAME");
        if (id.empty() || id == "null") continue;
        // A hint without IOID yields an empty string, which never equals the other direction, so
        // it stays listed.
        if (HintField(*hint, "IOID") == other) continue;
        const std::string name = OneLine(HintField(*hint, "DESC"));
        // The hint for "default" only renames entry 0 and adds no second entry.
        if (id == kDefaultId) {
            if (!name.empty()) devices.front().name = name;
            continue;
        }
        devices.push_back(DeviceInfo{id, name.empty() ? id : name});
    }
    return devices;
}

std::string AlsaDeviceId(snd_pcm_stream_t stream, int device) {
    // −1 needs no listing; other negative numbers name nothing.
    if (device == -1) return kDefaultId;
    if (device < 0) return {};
    // The list is rebuilt on every call, so a number indexes the hints as they are now; number 0
    // also gives "default".
    const std::vector<DeviceInfo> devices = ListAlsaDevices(stream);
    if (static_cast<size_t>(device) >= devices.size()) return {};
    return devices[static_cast<size_t>(device)].id;
}

}  // namespace platform::audio
