#include "ui/ChooseWaveFormat.h"

#include <algorithm>
#include <optional>
#include <string>

#include "audio/LittleEndian.h"
#include "audio/codec/CodecRegistry.h"
#include "audio/codec/ConversionStream.h"
#include "audio/codec/PcmCodec.h"
#include "ui/DialogHost.h"
#include "ui/DialogTemplate.h"
#include "ui/ModalDialogs.h"

namespace ui {
namespace {

constexpr size_t kExtraSizeOffset = 16;

// The record at the start of a format buffer: 18 bytes and as many extra bytes as it
// announces and the buffer holds.
std::optional<audio::WaveFormat> ReadRecord(std::span<const uint8_t> buffer) {
    if (buffer.size() < audio::kWaveFormatHeaderBytes) return std::nullopt;
    const size_t extra = audio::LoadLe16(buffer.data() + kExtraSizeOffset);
    const size_t size = std::min(buffer.size(), audio::kWaveFormatHeaderBytes + extra);
    return audio::ParseWaveFormat(buffer.first(size));
}

bool CanProduce(const audio::WaveFormat& format) {
    const audio::WaveFormat pcm = audio::codec::Pcm16Format(format.samplesPerSec, format.channels);
    using namespace audio::codec;
    return OpenConversionStream(pcm, format, kStreamOpenQuery).ok ||
           OpenConversionStream(pcm, format, kStreamOpenQuery | kStreamOpenNonRealtime).ok;
}

}  // namespace

WaveFormatChooser::WaveFormatChooser(audio::WaveFormat initial, int channels)
    : m_chosen(std::move(initial)), m_formats(audio::codec::ProducibleFormats(channels)) {
    if (std::find(m_formats.begin(), m_formats.end(), m_chosen) == m_formats.end())
        m_formats.insert(m_formats.begin(), m_chosen);
    for (const audio::WaveFormat& format : m_formats) {
        if (std::find(m_tags.begin(), m_tags.end(), format.formatTag) == m_tags.end())
            m_tags.push_back(format.formatTag);
    }
}

DialogTemplate WaveFormatChooser::Template(std::string_view title) {
    return DialogTemplate{
        .id = kTemplateId,
        .caption = std::string(title),
        .rect = {0, 0, 240, 66},
        .style = kDialogCentered,
        .fontPoints = 9,
        .controls =
            {
                {.kind = ControlKind::kStatic, .rect = {7, 9, 40, 9}, .text = "&Format:"},
                {.kind = ControlKind::kComboBox, .id = kFormatTagId, .rect = {50, 7, 183, 14}},
                {.kind = ControlKind::kStatic, .rect = {7, 27, 40, 9}, .text = "&Attributes:"},
                {.kind = ControlKind::kComboBox, .id = kAttributesId, .rect = {50, 25, 183, 14}},
                {.kind = ControlKind::kPushButton,
                 .id = kIdOk,
                 .rect = {129, 45, 50, 14},
                 .text = "OK",
                 .style = kDefaultButton},
                {.kind = ControlKind::kPushButton,
                 .id = kIdCancel,
                 .rect = {183, 45, 50, 14},
                 .text = "Cancel"},
            },
    };
}

std::vector<const audio::WaveFormat*> WaveFormatChooser::FormatsOfTag(uint16_t tag) const {
    std::vector<const audio::WaveFormat*> formats;
    for (const audio::WaveFormat& format : m_formats)
        if (format.formatTag == tag) formats.push_back(&format);
    return formats;
}

void WaveFormatChooser::OnInitDialog() {
    std::vector<std::string> names;
    for (uint16_t tag : m_tags) names.push_back(audio::codec::FormatTagName(tag));
    FillCombo(kFormatTagId, names);
    const auto tag = std::find(m_tags.begin(), m_tags.end(), m_chosen.formatTag);
    SetSelection(kFormatTagId, static_cast<int>(tag - m_tags.begin()));
    FillAttributes(m_chosen.samplesPerSec);
    const std::vector<const audio::WaveFormat*> formats = FormatsOfTag(m_chosen.formatTag);
    for (size_t i = 0; i < formats.size(); ++i)
        if (*formats[i] == m_chosen) SetSelection(kAttributesId, static_cast<int>(i));
}

void WaveFormatChooser::FillAttributes(uint32_t preferredRate) {
    const int tagIndex = Selection(kFormatTagId);
    if (tagIndex < 0 || tagIndex >= static_cast<int>(m_tags.size())) return;
    const std::vector<const audio::WaveFormat*> formats =
        FormatsOfTag(m_tags[static_cast<size_t>(tagIndex)]);
    std::vector<std::string> attributes;
    int preferred = 0;
    for (size_t i = 0; i < formats.size(); ++i) {
        attributes.push_back(audio::codec::FormatAttributes(*formats[i]));
        if (formats[i]->samplesPerSec == preferredRate &&
            formats[static_cast<size_t>(preferred)]->samplesPerSec != preferredRate)
            preferred = static_cast<int>(i);
    }
    FillCombo(kAttributesId, attributes);
    SetSelection(kAttributesId, preferred);
}

void WaveFormatChooser::OnCommand(int id, int code) {
    // A new format keeps the rate of the one chosen before, where it has it.
    if (id == kFormatTagId && code == kSelectionChange) FillAttributes(m_chosen.samplesPerSec);
}

bool WaveFormatChooser::OnOK() {
    const int tagIndex = Selection(kFormatTagId);
    const int attributes = Selection(kAttributesId);
    if (tagIndex < 0 || tagIndex >= static_cast<int>(m_tags.size()) || attributes < 0) return false;
    const std::vector<const audio::WaveFormat*> formats =
        FormatsOfTag(m_tags[static_cast<size_t>(tagIndex)]);
    if (attributes >= static_cast<int>(formats.size())) return false;
    m_chosen = *formats[static_cast<size_t>(attributes)];
    return true;
}

bool ChooseWaveFormat(QWidget* owner, std::span<uint8_t> buffer, int channels,
                      std::string_view title) {
    audio::WaveFormat previous = ReadRecord(buffer).value_or(audio::codec::Pcm16Format(8000, 1));
    if (channels != 0 && previous.channels != channels) {
        // The same kind of format with the wanted channels, where there is one.
        previous.channels = static_cast<uint16_t>(channels);
        for (const audio::WaveFormat& format : audio::codec::ProducibleFormats(channels)) {
            if (format.formatTag == previous.formatTag &&
                format.samplesPerSec == previous.samplesPerSec) {
                previous = format;
                break;
            }
        }
    }
    const DialogTemplate dialogTemplate = WaveFormatChooser::Template(title);
    for (;;) {
        WaveFormatChooser chooser(previous, channels);
        if (RunModal(chooser, owner, dialogTemplate) != kResultOk) return false;
        const audio::WaveFormat& chosen = chooser.Chosen();
        const std::vector<uint8_t> record = audio::WaveFormatBytes(chosen);
        if (CanProduce(chosen) && record.size() <= buffer.size()) {
            std::fill(buffer.begin(), buffer.end(), 0);
            std::copy(record.begin(), record.end(), buffer.begin());
            return true;
        }
        ShowMessageBox(owner, kFormatNotAvailableText, kFormatNotAvailableTitle,
                       kMbOk | kMbIconExclamation);
    }
}

}  // namespace ui
