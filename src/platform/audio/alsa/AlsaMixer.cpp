/*
 * Wraps one card's ALSA simple mixer as a Mixer. OpenAlsaMixer opens the handle, attaches the
 * card, registers the simple element layer and loads the elements. The AlsaMixer constructor then
 * walks the elements once to find the input selector, the capture controls and the "Master" and
 * "PCM" controls, and to build the list of input lines. The setters later touch only the element
 * pointers found then, and those pointers belong to the handle, so they are valid only while
 * m_handle lives.
 */
#include "platform/audio/alsa/AlsaMixer.h"

#include <alsa/asoundlib.h>

#include <cstring>
#include <vector>

namespace platform::audio {

namespace {

// Closing the handle also frees its elements, which ends every stored element pointer.
struct MixerClose {
    void operator()(snd_mixer_t* mixer) const { snd_mixer_close(mixer); }
};
using MixerHandle = std::unique_ptr<snd_mixer_t, MixerClose>;

constexpr const char* kRecordMasterName = "Capture";
constexpr const char* kPlaybackMasterName = "Master";
constexpr const char* kWaveOutputName = "PCM";

// "Mic", or "Mic 1" for the second control of that name.
std::string ElementName(snd_mixer_elem_t* element) {
    std::string name = snd_mixer_selem_get_name(element);
    const unsigned index = snd_mixer_selem_get_index(element);
    // Index 0 gives the bare name, so only the first control of a name can match "Capture",
    // "Master" or "PCM".
    if (index > 0) name += " " + std::to_string(index);
    return name;
}

bool IsCaptureControl(snd_mixer_elem_t* element) {
    // Enumerated elements are left out, so the selector itself never becomes an input line.
    return !snd_mixer_selem_is_enumerated(element) &&
           (snd_mixer_selem_has_capture_volume(element) ||
            snd_mixer_selem_has_capture_switch(element));
}

bool SetCapture(snd_mixer_elem_t* element, uint16_t value, bool on) {
    // The result is true when either the volume or the switch took the change, so a control with
    // only a switch still reports success. For example, a range of 0..31 with value 32768 gives
    // (31·32768 + 32767) / 65535 = 16.
    bool changed = false;
    if (snd_mixer_selem_has_capture_volume(element)) {
        long min = 0, max = 0;
        if (snd_mixer_selem_get_capture_volume_range(element, &min, &max) >= 0 &&
            snd_mixer_selem_set_capture_volume_all(element, ScaleMixerValue(value, min, max)) >= 0)
            changed = true;
    }
    if (snd_mixer_selem_has_capture_switch(element) &&
        snd_mixer_selem_set_capture_switch_all(element, on ? 1 : 0) >= 0)
        changed = true;
    return changed;
}

bool SetPlayback(snd_mixer_elem_t* element, uint16_t value) {
    bool changed = false;
    if (snd_mixer_selem_has_playback_volume(element)) {
        long min = 0, max = 0;
        if (snd_mixer_selem_get_playback_volume_range(element, &min, &max) >= 0 &&
            snd_mixer_selem_set_playback_volume_all(element, ScaleMixerValue(value, min, max)) >= 0)
            changed = true;
    }
    // The playback switch is always set on: a value of 0 sets the volume to its minimum but leaves
    // the output unmuted.
    if (snd_mixer_selem_has_playback_switch(element) &&
        snd_mixer_selem_set_playback_switch_all(element, 1) >= 0)
        changed = true;
    return changed;
}

class AlsaMixer final : public Mixer {
  public:
    // Controls are found once, so elements that appear after construction are never used.
    explicit AlsaMixer(MixerHandle handle) : m_handle(std::move(handle)) { FindControls(); }

    std::vector<std::string> InputLines() override { return m_lineNames; }

    bool SetRecordMaster(uint16_t value) override {
        return m_recordMaster && SetCapture(m_recordMaster, value, true);
    }

    bool SelectInputLine(int line) override {
        // The line number is used as the selector's item number; this holds because, with a
        // selector, m_lineNames is built from its items in order.
        if (!m_selector || line < 0 || static_cast<size_t>(line) >= m_lineNames.size())
            return false;
        // Every channel of the selector picks the same input; channel 0 always exists.
        bool selected = false;
        // Channel ids are set in order until the element refuses one, so a mono selector is set on
        // channel 0 alone; the result is true when at least one channel took the item.
        for (int channel = 0; channel <= SND_MIXER_SCHN_LAST; ++channel) {
            if (snd_mixer_selem_set_enum_item(m_selector,
                                              static_cast<snd_mixer_selem_channel_id_t>(channel),
                                              static_cast<unsigned>(line)) < 0)
                break;
            selected = true;
        }
        return selected;
    }

    bool SetInputLine(int line, uint16_t value, bool on) override {
        if (line < 0 || static_cast<size_t>(line) >= m_lineElements.size()) return false;
        snd_mixer_elem_t* element = m_lineElements[static_cast<size_t>(line)];
        return element && SetCapture(element, value, on);
    }

    bool SetPlaybackMaster(uint16_t value) override {
        return m_playbackMaster && SetPlayback(m_playbackMaster, value);
    }

    bool SetWaveOutput(uint16_t value) override {
        return m_waveOutput && SetPlayback(m_waveOutput, value);
    }

  private:
    void FindControls() {
        std::vector<snd_mixer_elem_t*> captureControls;
        for (snd_mixer_elem_t* element = snd_mixer_first_elem(m_handle.get()); element;
             element = snd_mixer_elem_next(element)) {
            if (!snd_mixer_selem_is_active(element)) continue;
            const std::string name = ElementName(element);
            // The first active enumerated capture element becomes the selector; any later one is
            // ignored.
            if (!m_selector && snd_mixer_selem_is_enum_capture(element)) m_selector = element;
            if (IsCaptureControl(element)) captureControls.push_back(element);
            // The first "Master" and the first "PCM" win.
            if (name == kPlaybackMasterName && !m_playbackMaster) m_playbackMaster = element;
            if (name == kWaveOutputName && !m_waveOutput) m_waveOutput = element;
        }
        // "Capture" is the record master when there is anything else to record from; on a
        // card where it is all there is, it is the one input.
        for (snd_mixer_elem_t* element : captureControls)
            if (ElementName(element) == kRecordMasterName &&
                (m_selector || captureControls.size() > 1))
                m_recordMaster = element;

        if (m_selector) {
            // A negative count (an error) gives no input lines.
            const int count = snd_mixer_selem_get_enum_items(m_selector);
            for (int item = 0; item < count; ++item) {
                // Names longer than 63 characters are cut; a name that cannot be read is stored as
                // empty.
                char text[64] = {};
                if (snd_mixer_selem_get_enum_item_name(m_selector, static_cast<unsigned>(item),
                                                       sizeof text, text) < 0)
                    text[0] = '\0';
                m_lineNames.emplace_back(text);
                // An input the selector picks may also have a capture control of its own name.
                snd_mixer_elem_t* own = nullptr;
                // The last capture control with the item's name is taken, never the record master;
                // the entry is null when none matches.
                for (snd_mixer_elem_t* element : captureControls)
                    if (element != m_recordMaster && ElementName(element) == text) own = element;
                m_lineElements.push_back(own);
            }
            // Returning here keeps the plain capture controls out of a selector card's line list.
            return;
        }
        // Without a selector, each capture control other than the record master is a line, in
        // element order; a lone "Capture" control is a line because no record master was set.
        for (snd_mixer_elem_t* element : captureControls) {
            if (element == m_recordMaster) continue;
            m_lineNames.push_back(ElementName(element));
            m_lineElements.push_back(element);
        }
    }

    MixerHandle m_handle;
    // Null on cards whose inputs are switched one by one.
    snd_mixer_elem_t* m_selector = nullptr;
    snd_mixer_elem_t* m_recordMaster = nullptr;
    snd_mixer_elem_t* m_playbackMaster = nullptr;
    snd_mixer_elem_t* m_waveOutput = nullptr;
    std::vector<std::string> m_lineNames;
    // Parallel to m_lineNames: entry i belongs to line i.
    std::vector<snd_mixer_elem_t*> m_lineElements;  // per line; null where it has no control
};

}  // namespace

std::unique_ptr<Mixer> OpenAlsaMixer(const std::string& card) {
    // Software devices reach here with an empty name and get no mixer.
    if (card.empty()) return nullptr;
    snd_mixer_t* raw = nullptr;
    if (snd_mixer_open(&raw, 0) < 0) return nullptr;
    // From here on the handle owns raw, so each failed step below closes it.
    MixerHandle handle(raw);
    if (snd_mixer_attach(raw, card.c_str()) < 0) return nullptr;
    // Without the simple element class registered, no element answers the snd_mixer_selem calls.
    if (snd_mixer_selem_register(raw, nullptr, nullptr) < 0) return nullptr;
    if (snd_mixer_load(raw) < 0) return nullptr;
    return std::make_unique<AlsaMixer>(std::move(handle));
}

}  // namespace platform::audio
