#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/virtual/VirtualClock.h"
#include "platform/audio/virtual/VirtualDeviceFaults.h"

namespace platform::audio {

// One virtual sound card output: the state of the device opened on it and everything it has
// played, kept across opens.
//
// Every advance of the clock plays rate × elapsed time frames from the queued buffers in the
// order written. A buffer whose last frame has been played is marked done and the device's
// event is set. Time that passes with nothing queued plays nothing (an underrun; counted) and
// is not made up later. What is played is appended to Played(), so a test reads back exactly
// the frames the device was given, in the order it played them.
//
// The backend owns outputs; an open VirtualPlaybackDevice shares it. Thread-safe: the player's
// worker writes, the clock advances and tests read from any thread.
class VirtualPlaybackOutput {
  public:
    VirtualPlaybackOutput(std::string name, std::shared_ptr<VirtualClock> clock);

    const std::string& Name() const { return m_name; }

    void SetFaults(VirtualDeviceFaults faults);
    bool IsOpen() const;
    PcmFormat Format() const;  // of the device open now or last
    // Interleaved samples played since creation (or ClearPlayed).
    std::vector<int16_t> Played() const;
    void ClearPlayed();
    // The frame count of every buffer written, in order, since creation (or ClearPlayed).
    std::vector<uint32_t> WrittenFrames() const;
    size_t QueuedBuffers() const;
    uint64_t UnderrunFrames() const;

    // The device's side (VirtualPlaybackDevice). Open fails when already open, when the faults
    // say so, or for a format outside 1 … 255 channels and 1 … 192000 Hz.
    [[nodiscard]] bool Open(PcmFormat format, Event& finished);
    void Close();
    [[nodiscard]] bool Write(DeviceBuffer* buffer);
    void Reset();

    // The backend's side: the clock moves to `nowMs`.
    void AdvanceTo(int64_t nowMs);

  private:
    // Plays `frames` frames from the queue; with m_mutex held. True when a buffer finished.
    bool Play(int64_t frames);

    const std::string m_name;
    const std::shared_ptr<VirtualClock> m_clock;

    mutable std::mutex m_mutex;
    VirtualDeviceFaults m_faults;
    std::vector<int16_t> m_played;
    std::vector<uint32_t> m_writtenFrames;
    uint64_t m_underrunFrames = 0;

    bool m_open = false;
    PcmFormat m_format;
    Event* m_finished = nullptr;
    std::deque<DeviceBuffer*> m_queue;
    uint32_t m_frontPlayed = 0;  // frames of the front buffer already played
    int64_t m_openMs = 0;
    int64_t m_framesElapsed = 0;  // frames that the time since opening has brought
};

}  // namespace platform::audio
