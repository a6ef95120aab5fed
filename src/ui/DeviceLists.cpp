#include "ui/DeviceLists.h"

#include <QComboBox>

#include <vector>

#include "audio/MixerControl.h"
#include "platform/audio/AudioDevice.h"

namespace ui {
namespace {

void FillNames(QWidget* control, const std::vector<platform::audio::DeviceInfo>& devices,
               int selection) {
    auto* combo = qobject_cast<QComboBox*>(control);
    if (!combo) return;
    combo->clear();
    const size_t count = std::min(devices.size(), static_cast<size_t>(kMaxListedDevices));
    for (size_t i = 0; i < count; ++i) combo->addItem(QString::fromStdString(devices[i].name));
    combo->setCurrentIndex(selection >= 0 && selection < combo->count() ? selection : -1);
}

}  // namespace

void FillPlaybackDeviceList(QWidget* combo, int selection) {
    FillNames(combo, platform::audio::CurrentAudioBackend().PlaybackDevices(), selection);
}

void FillCaptureDeviceList(QWidget* combo, int selection) {
    FillNames(combo, platform::audio::CurrentAudioBackend().CaptureDevices(), selection);
}

void FillInputChannelList(QWidget* control, int device) {
    auto* combo = qobject_cast<QComboBox*>(control);
    if (!combo) return;
    const int previous = combo->currentIndex();
    combo->clear();
    combo->addItem(
        QString::fromStdString(audio::GetInputLineName(device, audio::kSystemRecordMixerLine)));
    const int lines = device < 0 ? 0 : audio::CountInputLines(device);
    for (int line = 0; line < lines; ++line)
        combo->addItem(QString::fromStdString(audio::GetInputLineName(device, line)));
    const int wanted = previous < 0 ? 0 : previous;
    combo->setCurrentIndex(wanted < combo->count() ? wanted : -1);
}

}  // namespace ui
