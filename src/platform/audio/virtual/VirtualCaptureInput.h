#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/Dispatcher.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/virtual/VirtualClock.h"
#include "platform/audio/virtual/VirtualDeviceFaults.h"

namespace platform::audio {

// One virtual sound card input: what it "hears" and the state of the device opened on it.
//
// The input hears the samples fed to it, in order, and silence once they run out; samples are
// taken as interleaved 16-bit frames in whatever format the device is opened with. Once a
// device has started, every advance of the clock brings rate × elapsed time frames. They fill
// the queued buffers in order; each full buffer is handed back through the dispatcher
// (kCaptureDataMessage, lParam = the buffer). Frames that arrive while no buffer is queued are
// lost, as on a real card that overruns, and counted. What the input has heard is gone: a
// device opened later continues with the samples not yet heard.
//
// The backend owns inputs; an open VirtualCaptureDevice shares it. Thread-safe: tests feed it
// and the clock advances it from any thread.
class VirtualCaptureInput {
  public:
    VirtualCaptureInput(std::string name, std::shared_ptr<VirtualClock> clock);

    const std::string& Name() const { return m_name; }

    // Appends samples to what the input will hear.
    void Feed(std::span<const int16_t> samples);
    // Samples fed and not yet heard.
    size_t PendingSamples() const;
    void SetFaults(VirtualDeviceFaults faults);
    bool IsOpen() const;
    // Buffers handed back full, and frames lost for want of a queued buffer, since creation.
    uint64_t DeliveredBuffers() const;
    uint64_t DroppedFrames() const;

    // The device's side (VirtualCaptureDevice). Open fails when already open, when the faults
    // say so, or for a format outside 1 … 255 channels and 1 … 192000 Hz. Reset hands every
    // queued buffer back as far as it is filled, posts nothing for them (the owner may free
    // them at once) and stops hearing until the next Start.
    [[nodiscard]] bool Open(PcmFormat format, Dispatcher& dispatcher, EndpointId endpoint);
    void Close();
    [[nodiscard]] bool Add(DeviceBuffer* buffer);
    [[nodiscard]] bool Start();
    void Reset();
    PcmFormat Format() const;
    // The device open now has given up (the `fails` fault, once reported).
    bool HasFailed() const;

    // The backend's side: the clock moves to `nowMs`.
    void AdvanceTo(int64_t nowMs);

  private:
    // Fills queued buffers with `frames` frames heard now; with m_mutex held.
    void Hear(int64_t frames);
    // Takes the next `samples` samples heard into `out` (silence beyond the feed).
    void TakeSamples(int16_t* out, size_t samples);
    void SkipSamples(size_t samples);

    const std::string m_name;
    const std::shared_ptr<VirtualClock> m_clock;

    mutable std::mutex m_mutex;
    std::vector<int16_t> m_feed;
    size_t m_feedPosition = 0;  // samples of m_feed already heard
    VirtualDeviceFaults m_faults;
    uint64_t m_deliveredBuffers = 0;
    uint64_t m_droppedFrames = 0;

    bool m_open = false;
    bool m_started = false;
    bool m_failureReported = false;  // by the device open now
    PcmFormat m_format;
    Dispatcher* m_dispatcher = nullptr;
    EndpointId m_endpoint = kNoEndpoint;
    std::deque<DeviceBuffer*> m_queue;
    int64_t m_startMs = 0;      // clock time of Start
    int64_t m_framesHeard = 0;  // frames that the time since Start has brought
};

}  // namespace platform::audio
