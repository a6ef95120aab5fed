#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Dispatcher.h"
#include "platform/Event.h"
#include "platform/audio/Mixer.h"

// Sound card input and output as the recorder and the player use them: fixed-size 16-bit PCM
// blocks queued at a device and handed back, in order, when the device has filled (capture)
// or played (playback) them. One interface, several backends (ALSA, a virtual one for tests).
namespace platform::audio {

// A block of 16-bit interleaved samples owned by the caller; the device only borrows it from
// Add/Write until it hands it back.
struct DeviceBuffer {
    int16_t* data = nullptr;
    uint32_t capacityFrames = 0;  // room in `data`, in frames
    uint32_t frames = 0;          // playback: frames to play; capture: frames filled
    bool queued = false;          // held by the device
    bool done = false;            // handed back (filled or played, or returned by Reset)
    uintptr_t user = 0;           // the caller's own value, untouched by the device
};

// Posted to the capture device's endpoint for every buffer handed back; lParam is the
// DeviceBuffer's address.
inline constexpr uint32_t kCaptureDataMessage = 0x3C0;
// Posted to the capture device's endpoint, once, when a started device stops delivering for
// good (a card unplugged, a stream that cannot be recovered). The owner then resets it.
inline constexpr uint32_t kCaptureFailedMessage = 0x3C1;

struct PcmFormat {
    int channels = 1;
    uint32_t sampleRate = 8000;
};

// Capture. Created stopped; buffers handed back in the order they were added.
//
// Callers guarantee: every Add()ed buffer stays alive until the device has handed it back
// (after Reset() returns, all of them have been); Add/Start/Reset/destruction happen on the
// owning thread, where the notifications arrive through the dispatcher.
// Every backend must: fill buffers in order with consecutive frames, set `frames`, `done`
// and clear `queued` before posting kCaptureDataMessage for it, never touch a buffer after
// handing it back, hand back every queued buffer on Reset (possibly partly filled), and post
// kCaptureFailedMessage once when it cannot go on.
class CaptureDevice {
  public:
    virtual ~CaptureDevice() = default;
    [[nodiscard]] virtual bool Add(DeviceBuffer* buffer) = 0;
    [[nodiscard]] virtual bool Start() = 0;
    virtual void Reset() = 0;
    virtual PcmFormat Format() const = 0;
    // True once this device has given up (and posted kCaptureFailedMessage): a failure notice
    // that arrives after its device was replaced by another concerns nobody.
    virtual bool Failed() const = 0;
};

// Playback. Buffers play in the order written; each finished buffer is marked done and the
// event given at opening is set.
//
// Callers guarantee: a written buffer stays alive and unchanged until it is done; Write and
// Reset may come from the player's worker thread and the owner's thread, serialised by the
// caller. Every backend must: play frames in order without gaps while buffers are queued,
// mark each buffer done (and clear `queued`) only once its sound has been played, set the
// event after each, and on Reset stop at once and mark every queued buffer done.
class PlaybackDevice {
  public:
    virtual ~PlaybackDevice() = default;
    [[nodiscard]] virtual bool Write(DeviceBuffer* buffer) = 0;
    virtual void Reset() = 0;
    virtual PcmFormat Format() const = 0;
};

struct DeviceInfo {
    std::string id;    // what the backend opens ("default", "hw:1,0", "virtual:0")
    std::string name;  // readable name for lists
};

// A family of devices. Device numbers are positions in the lists; −1 is the system default.
class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    virtual std::vector<DeviceInfo> CaptureDevices() = 0;
    virtual std::vector<DeviceInfo> PlaybackDevices() = 0;
    // Nothing when the device does not exist, is busy, or cannot take the format.
    virtual std::unique_ptr<CaptureDevice> OpenCapture(int device, PcmFormat format,
                                                       Dispatcher& dispatcher,
                                                       EndpointId endpoint) = 0;
    virtual std::unique_ptr<PlaybackDevice> OpenPlayback(int device, PcmFormat format,
                                                         Event& finished) = 0;
    // The mixer of the card behind a device (same numbers); nothing when the device has no
    // card mixer. Backends without mixers keep these.
    virtual std::unique_ptr<Mixer> OpenCaptureMixer(int /*device*/) { return nullptr; }
    virtual std::unique_ptr<Mixer> OpenPlaybackMixer(int /*device*/) { return nullptr; }
};

// The backend the program uses: ALSA unless another has been installed (tests install the
// virtual one). Install from the main thread before any device is opened.
AudioBackend& CurrentAudioBackend();
void InstallAudioBackend(std::shared_ptr<AudioBackend> backend);

}  // namespace platform::audio
