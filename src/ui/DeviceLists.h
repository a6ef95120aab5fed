#pragma once

class QWidget;

// The sound device and input line lists of the settings dialogs, from the current audio
// backend (platform::audio::CurrentAudioBackend) and the mixer of the chosen device.
namespace ui {

inline constexpr int kMaxListedDevices = 127;

// Empties the combo box and lists the playback or capture devices by name, then selects
// position `selection` (nothing when it is outside the list).
void FillPlaybackDeviceList(QWidget* combo, int selection);
void FillCaptureDeviceList(QWidget* combo, int selection);

// Empties the channel combo box and lists the default input (channel −1) and then each input
// line of capture device `device` (nothing more for −1 or a device without a mixer); then
// selects the position selected before (0 if none was).
void FillInputChannelList(QWidget* combo, int device);

}  // namespace ui
