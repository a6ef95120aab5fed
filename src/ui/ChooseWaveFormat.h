#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "audio/WaveFormat.h"
#include "ui/LDialog.h"

class QWidget;

namespace ui {

struct DialogTemplate;

// Lets the user pick an audio format this computer can produce. `buffer` (up to 1024 bytes)
// holds the previous choice as a stored format record on entry and the new one on return;
// with `channels` 1 or 2 only formats with that many channels are offered (and the previous
// choice is taken with that many). True when the user picked a format a conversion from
// 16-bit PCM can be opened for; a pick that cannot be produced is refused with "Format Not
// Available" and the chooser opens again on the previous choice. False when the user
// cancelled, leaving the buffer as it was. Main thread.
bool ChooseWaveFormat(QWidget* owner, std::span<uint8_t> buffer, int channels,
                      std::string_view title);

// The chooser window (template 21): the format's name in one list (101), its attributes in a
// second (102), OK and Cancel. Offers every producible format with the given channels, and
// the initial format too when it is not one of them, so that a choice made elsewhere stays.
class WaveFormatChooser final : public LDialog {
  public:
    static constexpr int kTemplateId = 21;
    static constexpr int kFormatTagId = 101;
    static constexpr int kAttributesId = 102;

    WaveFormatChooser(audio::WaveFormat initial, int channels);

    // The template with `title` as its caption.
    static DialogTemplate Template(std::string_view title);

    const audio::WaveFormat& Chosen() const { return m_chosen; }

    void OnInitDialog() override;
    bool OnOK() override;
    void OnCommand(int id, int code) override;

  private:
    void FillAttributes(uint32_t preferredRate);
    std::vector<const audio::WaveFormat*> FormatsOfTag(uint16_t tag) const;

    audio::WaveFormat m_chosen;
    std::vector<audio::WaveFormat> m_formats;  // what the lists offer
    std::vector<uint16_t> m_tags;              // the first list, in order
};

// The texts of the refusal.
inline constexpr const char* kFormatNotAvailableText =
    "The requested format is not available because the required CODEC is not installed on "
    "this computer.";
inline constexpr const char* kFormatNotAvailableTitle = "Format Not Available";

}  // namespace ui
