#include "platform/audio/alsa/AlsaCapture.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/audio/BufferHandover.h"
#include "platform/audio/alsa/AlsaPcm.h"
#include "platform/audio/alsa/AlsaPoller.h"
#include "platform/audio/alsa/DeviceThread.h"
#include "platform/audio/alsa/QueueRing.h"

namespace platform::audio {

namespace {

// The device keeps a second of sound while no buffer is queued, and wakes the thread every
// 20 ms so that a filled buffer reaches its owner soon after its last frame was captured.
constexpr PcmTiming kCaptureTiming{1000000, 20000};
// Frames read per call; a buffer fills in several reads when it is larger.
constexpr size_t kReadFrames = 2048;
// How long destruction waits for the thread before leaving it behind.

void HandBackAll(QueueRing<DeviceBuffer*>& queue) {
    while (!queue.Empty()) {
        DeviceBuffer* buffer = queue.Front();
        queue.PopFront();
        HandBackBuffer(buffer);
    }
}

}  // namespace

struct AlsaCapture::State {
    State(PcmHandle handle, PcmFormat pcmFormat, Dispatcher& target, EndpointId to)
        : pcm(std::move(handle)),
          poller(pcm.get()),
          format(pcmFormat),
          dispatcher(target),
          endpoint(to),
          scratch(kReadFrames * static_cast<size_t>(pcmFormat.channels)) {}

    PcmHandle pcm;
    AlsaPoller poller;
    const PcmFormat format;
    Dispatcher& dispatcher;
    const EndpointId endpoint;
    std::vector<int16_t> scratch;  // the device thread's own; buffers are filled from it

    std::mutex mutex;                // guards everything below
    QueueRing<DeviceBuffer*> queue;  // the front one is being filled
    bool running = false;
    bool failed = false;
    bool closing = false;
    DeviceThreadEnd end;
    // Counts Resets: the thread drops what the device holds, and whatever it read meanwhile,
    // whenever this changes.
    uint64_t generation = 0;

    // What the device thread is to do next.
    struct Turn {
        uint64_t generation = 0;
        bool capturing = false;  // started and not failed
        size_t frames = 0;       // to read now; 0 when no buffer is queued
    };
    // Nothing once the device is closing.
    std::optional<Turn> NextTurn() {
        std::lock_guard lock(mutex);
        if (closing) return std::nullopt;
        Turn turn{generation, running && !failed, 0};
        if (turn.capturing && !queue.Empty()) {
            const DeviceBuffer* front = queue.Front();
            turn.frames = std::min<size_t>(front->capacityFrames - front->frames, kReadFrames);
        }
        return turn;
    }

    // Moves frames just read into the front buffer and hands it back with a message once it is
    // full. What was read before a Reset is dropped. False once the device is closing.
    bool Deliver(uint64_t readGeneration, size_t frames) {
        std::lock_guard lock(mutex);
        if (closing) return false;
        if (generation != readGeneration || queue.Empty()) return true;
        DeviceBuffer* buffer = queue.Front();
        const size_t channels = static_cast<size_t>(format.channels);
        std::memcpy(buffer->data + static_cast<size_t>(buffer->frames) * channels, scratch.data(),
                    frames * channels * sizeof(int16_t));
        buffer->frames += static_cast<uint32_t>(frames);
        if (buffer->frames == buffer->capacityFrames) {
            queue.PopFront();
            HandBackBuffer(buffer);
            dispatcher.Post(endpoint,
                            Message{kCaptureDataMessage, 0, reinterpret_cast<intptr_t>(buffer)});
        }
        return true;
    }

    // The device cannot go on: it delivers nothing more, and its owner hears of it once.
    void MarkFailed() {
        std::lock_guard lock(mutex);
        if (failed) return;
        failed = true;
        if (running && !closing) dispatcher.Post(endpoint, Message{kCaptureFailedMessage, 0, 0});
    }
};

AlsaCapture::AlsaCapture(std::shared_ptr<State> state, PcmFormat format)
    : m_state(std::move(state)), m_format(format) {}

std::unique_ptr<AlsaCapture> AlsaCapture::Open(const std::string& id, PcmFormat format,
                                               Dispatcher& dispatcher, EndpointId endpoint) {
    PcmHandle pcm = OpenAlsaPcm(id, SND_PCM_STREAM_CAPTURE, format, kCaptureTiming);
    if (!pcm) return nullptr;
    auto state = std::make_shared<State>(std::move(pcm), format, dispatcher, endpoint);
    if (!state->poller.Valid()) return nullptr;
    std::unique_ptr<AlsaCapture> capture(new AlsaCapture(state, format));
    if (!StartDeviceThread(capture->m_thread, &AlsaCapture::Run, state)) return nullptr;
    return capture;
}

AlsaCapture::~AlsaCapture() {
    State& s = *m_state;
    {
        std::lock_guard lock(s.mutex);
        s.closing = true;
        s.running = false;
        HandBackAll(s.queue);
    }
    s.poller.Wake();
    s.end.JoinOrLeave(s.mutex, m_thread);
}

bool AlsaCapture::Add(DeviceBuffer* buffer) {
    if (!buffer || !buffer->data || buffer->capacityFrames == 0 || buffer->queued) return false;
    State& s = *m_state;
    {
        std::lock_guard lock(s.mutex);
        buffer->frames = 0;
        TakeBuffer(buffer);
        s.queue.PushBack(buffer);
    }
    s.poller.Wake();
    return true;
}

bool AlsaCapture::Start() {
    State& s = *m_state;
    {
        std::lock_guard lock(s.mutex);
        if (s.failed) return false;
        s.running = true;
    }
    s.poller.Wake();
    return true;
}

bool AlsaCapture::Failed() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->failed;
}

void AlsaCapture::Reset() {
    State& s = *m_state;
    {
        std::lock_guard lock(s.mutex);
        s.running = false;
        ++s.generation;
        HandBackAll(s.queue);
    }
    s.poller.Wake();
}

void AlsaCapture::Run(std::shared_ptr<State> state) {
    State& s = *state;
    snd_pcm_t* pcm = s.pcm.get();
    uint64_t seenGeneration = 0;
    bool started = false;
    while (const std::optional<State::Turn> turn = s.NextTurn()) {
        if (turn->generation != seenGeneration) {
            snd_pcm_drop(pcm);
            snd_pcm_prepare(pcm);
            started = false;
            seenGeneration = turn->generation;
        }
        if (turn->capturing && !started) {
            // A stream that came back from a suspend may be running again by itself.
            if (snd_pcm_state(pcm) != SND_PCM_STATE_RUNNING && snd_pcm_start(pcm) < 0) {
                s.MarkFailed();
                continue;
            }
            started = true;
        }
        // Without a buffer the device is not read; it runs on and overruns, as a sound card
        // does when nobody gives it buffers.
        if (turn->frames == 0) {
            s.poller.Wait(-1, false);
            continue;
        }
        const snd_pcm_sframes_t got =
            snd_pcm_readi(pcm, s.scratch.data(), static_cast<snd_pcm_uframes_t>(turn->frames));
        if (got == -EAGAIN || got == 0) {
            s.poller.WaitForDevice();
            continue;
        }
        s.poller.DeviceMoved();
        if (got < 0) {
            // An overrun loses what did not fit and the stream goes on after a restart; a
            // device that cannot recover (unplugged) delivers nothing more.
            if (snd_pcm_recover(pcm, static_cast<int>(got), 1) < 0) s.MarkFailed();
            started = false;
            continue;
        }
        if (!s.Deliver(turn->generation, static_cast<size_t>(got))) break;
    }
    s.end.Signal(s.mutex);
}

}  // namespace platform::audio
