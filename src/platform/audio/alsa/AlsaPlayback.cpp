#include "platform/audio/alsa/AlsaPlayback.h"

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

constexpr PcmTiming kPlaybackTiming{400000, 50000};
// Frames written per call; a larger buffer goes to the device in several writes.
constexpr size_t kWriteFrames = 2048;
// Longest sleep while sound is playing, so that what is heard is looked at again soon.
constexpr int kHeardWaitMs = 100;
// How long destruction waits for the thread before leaving it behind.

struct Entry {
    DeviceBuffer* buffer = nullptr;
    uint64_t end = 0;  // stream frame just after the buffer's last one, once wholly written
};

// What the device did with one piece and what it has played.
struct DeviceProgress {
    snd_pcm_sframes_t wrote = 0;  // frames taken, or the write's error
    bool allHeard = false;        // everything written so far has been played
    snd_pcm_sframes_t delay = 0;  // frames written but not heard yet; −1 when unknown
    bool failed = false;          // the device cannot go on
};

DeviceProgress WritePiece(snd_pcm_t* pcm, const int16_t* samples, size_t frames) {
    DeviceProgress progress;
    if (frames > 0) {
        progress.wrote = snd_pcm_writei(pcm, samples, static_cast<snd_pcm_uframes_t>(frames));
        if (progress.wrote == -EPIPE) {
            // An underrun: everything written before has been played.
            progress.allHeard = true;
            snd_pcm_prepare(pcm);
        } else if (progress.wrote < 0 && progress.wrote != -EAGAIN) {
            progress.failed = snd_pcm_recover(pcm, static_cast<int>(progress.wrote), 1) < 0;
        }
    }
    if (progress.allHeard) return progress;
    const int result = snd_pcm_delay(pcm, &progress.delay);
    // Some plugins (the PulseAudio one) report an underrun only through the state, with a
    // delay that stays where it was: without this the last buffers would never be heard.
    if (result == -EPIPE || snd_pcm_state(pcm) == SND_PCM_STATE_XRUN) {
        progress.allHeard = true;
        progress.delay = 0;
        snd_pcm_prepare(pcm);
    } else if (result < 0) {
        progress.delay = -1;
    }
    return progress;
}

}  // namespace

struct AlsaPlayback::State {
    State(PcmHandle handle, PcmFormat pcmFormat, Event& event)
        : pcm(std::move(handle)),
          poller(pcm.get()),
          format(pcmFormat),
          finished(event),
          scratch(kWriteFrames * static_cast<size_t>(pcmFormat.channels)) {}

    // Marks every queued buffer done and forgets them.
    void HandBackAll() {
        for (size_t i = 0; i < queue.Size(); ++i) {
            HandBackBuffer(queue[i].buffer);
        }
        queue.Clear();
        writtenCount = 0;
        frontOffset = 0;
        framesWritten = 0;
    }

    PcmHandle pcm;
    AlsaPoller poller;
    const PcmFormat format;
    Event& finished;
    std::vector<int16_t> scratch;  // the device thread's own copy of what it writes

    std::mutex mutex;  // guards everything below
    // Buffers in order: the first writtenCount are wholly at the device, waiting to be heard;
    // frontOffset frames of the next one have been written.
    QueueRing<Entry> queue;
    size_t writtenCount = 0;
    uint32_t frontOffset = 0;
    uint64_t framesWritten = 0;  // since opening or the last Reset
    bool failed = false;
    bool closing = false;
    DeviceThreadEnd end;
    // Counts Resets: the thread drops what the device holds whenever this changes.
    uint64_t generation = 0;

    // What the device thread is to do next.
    struct Turn {
        uint64_t generation = 0;
        size_t frames = 0;  // copied into scratch to be written now
    };
    // Nothing once the device is closing.
    std::optional<Turn> NextTurn() {
        std::lock_guard lock(mutex);
        if (closing) return std::nullopt;
        Turn turn{generation, 0};
        // A buffer with nothing (left) to play counts as written.
        while (writtenCount < queue.Size() && queue[writtenCount].buffer->frames <= frontOffset)
            FinishWriting();
        if (writtenCount < queue.Size() && !failed) {
            const DeviceBuffer* next = queue[writtenCount].buffer;
            const size_t channels = static_cast<size_t>(format.channels);
            turn.frames = std::min<size_t>(next->frames - frontOffset, kWriteFrames);
            std::memcpy(scratch.data(), next->data + static_cast<size_t>(frontOffset) * channels,
                        turn.frames * channels * sizeof(int16_t));
        }
        return turn;
    }

    // What to do after a piece.
    struct Next {
        bool moreToWrite = false;
        uint64_t framesToNextEnd = 0;  // until the oldest written buffer is heard; 0: none
    };
    // Counts what was written, hands back the buffers that have been heard and sets the event.
    // Nothing counts after a Reset that came meanwhile. Nothing once the device is closing.
    std::optional<Next> Account(uint64_t writeGeneration, const DeviceProgress& progress) {
        std::lock_guard lock(mutex);
        if (closing) return std::nullopt;
        Next next;
        if (generation != writeGeneration) return next;
        if (progress.failed) failed = true;
        if (progress.wrote > 0) {
            frontOffset += static_cast<uint32_t>(progress.wrote);
            framesWritten += static_cast<uint64_t>(progress.wrote);
            if (frontOffset == queue[writtenCount].buffer->frames) FinishWriting();
        }
        if (progress.allHeard || progress.delay >= 0) {
            const uint64_t notHeard =
                std::min<uint64_t>(static_cast<uint64_t>(progress.delay), framesWritten);
            const uint64_t heard = framesWritten - notHeard;
            bool any = false;
            while (writtenCount > 0 && queue.Front().end <= heard) {
                DeviceBuffer* buffer = queue.Front().buffer;
                queue.PopFront();
                --writtenCount;
                HandBackBuffer(buffer);
                any = true;
            }
            if (any) finished.Set();
            if (writtenCount > 0) next.framesToNextEnd = queue.Front().end - heard;
        }
        next.moreToWrite = writtenCount < queue.Size() && !failed;
        return next;
    }

  private:
    void FinishWriting() {
        queue[writtenCount].end = framesWritten;
        ++writtenCount;
        frontOffset = 0;
    }
};

AlsaPlayback::AlsaPlayback(std::shared_ptr<State> state, PcmFormat format)
    : m_state(std::move(state)), m_format(format) {}

std::unique_ptr<AlsaPlayback> AlsaPlayback::Open(const std::string& id, PcmFormat format,
                                                 Event& finished) {
    PcmHandle pcm = OpenAlsaPcm(id, SND_PCM_STREAM_PLAYBACK, format, kPlaybackTiming);
    if (!pcm) return nullptr;
    auto state = std::make_shared<State>(std::move(pcm), format, finished);
    if (!state->poller.Valid()) return nullptr;
    std::unique_ptr<AlsaPlayback> playback(new AlsaPlayback(state, format));
    if (!StartDeviceThread(playback->m_thread, &AlsaPlayback::Run, state)) return nullptr;
    return playback;
}

AlsaPlayback::~AlsaPlayback() {
    State& s = *m_state;
    {
        std::lock_guard lock(s.mutex);
        s.closing = true;
        s.HandBackAll();
    }
    s.poller.Wake();
    s.end.JoinOrLeave(s.mutex, m_thread);
}

bool AlsaPlayback::Write(DeviceBuffer* buffer) {
    if (!buffer || buffer->queued || buffer->frames > buffer->capacityFrames) return false;
    if (buffer->frames > 0 && !buffer->data) return false;
    State& s = *m_state;
    {
        std::lock_guard lock(s.mutex);
        TakeBuffer(buffer);
        s.queue.PushBack(Entry{buffer, 0});
    }
    s.poller.Wake();
    return true;
}

void AlsaPlayback::Reset() {
    State& s = *m_state;
    {
        std::lock_guard lock(s.mutex);
        ++s.generation;
        s.HandBackAll();
    }
    s.finished.Set();
    s.poller.Wake();
}

void AlsaPlayback::Run(std::shared_ptr<State> state) {
    State& s = *state;
    snd_pcm_t* pcm = s.pcm.get();
    uint64_t seenGeneration = 0;
    while (const std::optional<State::Turn> turn = s.NextTurn()) {
        if (turn->generation != seenGeneration) {
            snd_pcm_drop(pcm);
            snd_pcm_prepare(pcm);
            seenGeneration = turn->generation;
        }
        const DeviceProgress progress = WritePiece(pcm, s.scratch.data(), turn->frames);
        const std::optional<State::Next> next = s.Account(turn->generation, progress);
        if (!next) break;
        if (progress.wrote == -EAGAIN) {
            s.poller.WaitForDevice();
            continue;
        }
        s.poller.DeviceMoved();
        if (next->moreToWrite) continue;
        if (next->framesToNextEnd > 0) {
            // Sleep about until the oldest buffer has been heard.
            const uint64_t ms = next->framesToNextEnd * 1000 / s.format.sampleRate + 1;
            s.poller.Wait(static_cast<int>(std::min<uint64_t>(ms, kHeardWaitMs)), false);
        } else {
            s.poller.Wait(progress.delay < 0 ? kHeardWaitMs : -1, false);
        }
    }
    s.end.Signal(s.mutex);
}

}  // namespace platform::audio
