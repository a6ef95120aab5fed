#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "audio/AudioSink.h"
#include "audio/LSoundRecorder_Window.h"
#include "audio/LevelRecord.h"
#include "audio/RecorderListener.h"
#include "platform/Dispatcher.h"
#include "platform/audio/AudioDevice.h"

namespace audio {

// Records from a sound card input into an AudioSink, with voice activation.
//
// While started it keeps 30 buffers of 100 ms (sink rate ÷ 10 frames, 20 … 8192) queued at the
// capture device, measures the peak level of every filled block (PeakLevel.h) and:
// - waiting for voice: writes nothing until a block's overall level reaches the threshold;
//   that block is written, preceded by the second half of the block before it when the loud
//   part already begins in the block's first half, so the onset of the voice is kept;
// - recording: writes every block; after more than the hang time below the silence threshold
//   (threshold − 5 dB) the sink is cut back to 0.45 s after the last loud block and the
//   recorder waits for voice again, continuing the same sink;
// - stops by itself once the sink is longer than the maximum length.
// Stop cuts the sink to 50 ms after the last loud block when it is longer. A threshold of −127
// records every block. When the sink reports a failed write (a full disk) the recorder stops
// as Stop does, keeping what was written, and StoppedByWriteFailure tells the owner why; a
// device that gives up (kCaptureFailedMessage) stops it the same way (StoppedByDeviceFailure).
//
// Everything runs on the thread that created the recorder (the dispatcher's owner): the device
// posts its filled buffers to the recorder's hidden window, whose handler does the work and
// calls the listener. The backend and dispatcher must outlive the recorder. Not thread-safe.
class SoundRecorder {
  public:
    static constexpr int kSlotCount = 30;
    static constexpr int64_t kHangTicks = 30000;        // what the main window passes: 3 s
    static constexpr int64_t kMaximumTicks = 36000000;  // and 1 hour
    enum class State : uint8_t { Stopped = 0, WaitingForVoice = 1, Recording = 2 };

    SoundRecorder(platform::audio::AudioBackend& backend, platform::Dispatcher& dispatcher);
    ~SoundRecorder();
    SoundRecorder(const SoundRecorder&) = delete;
    SoundRecorder& operator=(const SoundRecorder&) = delete;

    // The input device: a number in the backend's capture list, −1 for the system default.
    void SetDevice(int device) { m_device = device; }
    int Device() const { return m_device; }
    // Kept for the owner, which hands them to the mixer before starting.
    void SetInputLine(int line) { m_inputLine = line; }
    int InputLine() const { return m_inputLine; }
    void SetRecordVolume(uint8_t volume) { m_recordVolume = volume; }
    uint8_t RecordVolume() const { return m_recordVolume; }
    // The listener (may be nullptr) and the cookie passed back on every call.
    void SetListener(RecorderListener* listener, uint32_t cookie);

    // Starts capturing at the sink's rate and channel count into `sink`, stopping first if
    // started. `hangTicks` of quiet are kept before the recorder waits again; `thresholdDb`
    // is the voice threshold; `maximumTicks` of sink length stop the recording (0: no limit).
    // False, with nothing open and the sink untouched, when there is no sink, the sink is
    // invalid or the device cannot be opened, and when called from a report made while Stop
    // records the last blocks (only the Stopped report may start the next recording).
    [[nodiscard]] bool Start(AudioSinkPtr sink, int64_t hangTicks, int thresholdDb,
                             int64_t maximumTicks);
    // Closes the device, trims trailing quiet, finishes the sink (a file gets its final header;
    // when that fails, StoppedByWriteFailure) and releases it. Nothing when stopped.
    void Stop();

    State GetState() const { return m_state; }
    // True when the last recording stopped because the sink could not store a block, or
    // because the device gave up; cleared by the next Start.
    bool StoppedByWriteFailure() const { return m_stoppedByWriteFailure; }
    bool StoppedByDeviceFailure() const { return m_stoppedByDeviceFailure; }
    int FramesPerBuffer() const { return m_framesPerBuffer; }

  private:
    friend class LSoundRecorder_Window;

    struct Slot {
        std::unique_ptr<int16_t[]> memory;
        platform::audio::DeviceBuffer buffer;
    };

    // The device has handed a buffer back. Blocks are handled in the order the slots were
    // queued, whichever buffer the message names: a message left over from before a Stop
    // then cannot put a block of the next recording out of order.
    void OnCaptureData(platform::audio::DeviceBuffer* buffer);
    // The device gave up: the recording stops as Stop does, keeping what was written.
    void OnCaptureFailed();
    // The block handler, for the slot at the head of the queue once the device is done with it.
    void HandleBlock(Slot& slot);
    void WhileWaiting(int overallLevel);
    void WhileRecording(int overallLevel);
    // After writing: stops when the sink failed to store what it was given; true then.
    bool StopOnWriteFailure();
    bool OpenDevice(const AudioSink& sink);
    void QueueSlot(int index);
    void KeepAsPrevious();
    int64_t SinkTicks() const;
    void FreeBuffers();

    platform::audio::AudioBackend& m_backend;
    platform::Dispatcher& m_dispatcher;
    LSoundRecorder_Window m_window;
    platform::EndpointId m_windowId;

    int m_device = 0;
    int m_inputLine = -1;
    uint8_t m_recordVolume = 0;
    RecorderListener* m_listener = nullptr;
    uint32_t m_cookie = 0;

    State m_state = State::Stopped;
    AudioSinkPtr m_sink;
    LevelRecord m_levels;
    std::unique_ptr<platform::audio::CaptureDevice> m_captureDevice;
    int m_channels = 1;
    int m_framesPerBuffer = 0;
    int m_samplesPerBuffer = 0;
    std::unique_ptr<Sample[]> m_work;      // the latest block in internal samples
    std::unique_ptr<Sample[]> m_previous;  // the last block not written, for the pre-roll
    bool m_hasPrevious = false;
    std::array<Slot, kSlotCount> m_slots{};
    // Slot indices in the order they were queued at the device, which fills them in that order.
    std::array<int, kSlotCount> m_queue{};
    int m_queueHead = 0;
    int m_queueCount = 0;

    int64_t m_maximumTicks = 0;
    int m_threshold = 0;
    int m_silenceThreshold = 0;
    int64_t m_lastVoiceTicks = 0;
    int64_t m_hangTicks = 0;
    bool m_stoppedByWriteFailure = false;
    bool m_stoppedByDeviceFailure = false;
    bool m_handlingBlocks = false;     // OnCaptureData is running
    bool m_draining = false;           // Stop is recording the blocks already filled
    bool m_stopWhileDraining = false;  // one of those blocks asked for the stop
};

}  // namespace audio
