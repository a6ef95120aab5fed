#include "audio/SoundPlayer.h"

#include <unistd.h>

#include <algorithm>
#include <new>
#include <utility>

#include "audio/FrameTicks.h"
#include "audio/LevelLimiter.h"
#include "audio/PowerLevel.h"
#include "platform/ThreadPriority.h"

namespace audio {

namespace {

using platform::audio::DeviceBuffer;

constexpr uint32_t kDeviceFullScale = 0x7FFF0;  // what 16-bit output holds
constexpr int kMinBufferFrames = 20;
constexpr int kLowestPriority = -2;
constexpr int kHighestPriority = 2;
// Within this many buffers of the end only a few are kept queued.
constexpr int kShortQueueBuffers = 16;
constexpr int kShortQueueSlots = 3;
constexpr int64_t kHalvingFrames = 65;

constexpr uint16_t kOpen = 0x0001;
constexpr uint16_t kRaisePriority = 0x0010;
constexpr uint16_t kPositionChanged = 0x0001;
constexpr uint16_t kLevelsChanged = 0x0002;
constexpr uint16_t kEndReached = 0x0004;

// `done` is set by the device's own thread while the worker looks at it.
bool IsQueued(DeviceBuffer& buffer) {
    return !std::atomic_ref<bool>(buffer.done).load(std::memory_order_acquire);
}

void SetDone(DeviceBuffer& buffer, bool done) {
    std::atomic_ref<bool>(buffer.done).store(done, std::memory_order_release);
}

}  // namespace

SoundPlayer::SoundPlayer(platform::audio::AudioBackend& backend, platform::Dispatcher& dispatcher)
    : SoundPlayer(backend, dispatcher, m_wallClockWait) {}

SoundPlayer::SoundPlayer(platform::audio::AudioBackend& backend, platform::Dispatcher& dispatcher,
                         PlaybackWait& wait)
    : m_backend(backend),
      m_dispatcher(dispatcher),
      m_wait(&wait),
      m_window(*this),
      m_windowId(dispatcher.Register(&m_window)) {
    CreateStopEvent();
}

SoundPlayer::~SoundPlayer() {
    Close();
    m_dispatcher.Unregister(m_windowId);
    // A worker that Close gave up waiting for may still be reading: it ends before the
    // player's members go.
    EndThread();
}

void SoundPlayer::SetListener(PlayerListener* listener, uint32_t cookie) {
    m_listener = listener;
    m_cookie = cookie;
}

bool SoundPlayer::IsOpen() const {
    std::lock_guard lock(m_lock);
    return (m_flags & kOpen) != 0;
}

int64_t SoundPlayer::Ticks(int64_t frames) const {
    return FramesToTicks(frames, m_rate);
}

bool SoundPlayer::Start(AudioSourcePtr source) {
    Close();
    if (m_windowId == platform::kNoEndpoint || !source || !source->IsValid()) return false;
    if (source->FullScale() > kDeviceFullScale) {
        source = std::make_shared<LevelLimiter>(std::move(source), kDeviceFullScale);
        if (!source->IsValid()) return false;
    }

    const int channels = source->Channels();
    const uint32_t rate = source->SampleRate();
    std::unique_ptr<platform::audio::PlaybackDevice> device;
    // A second attempt, as a card that was busy a moment ago may have become free.
    for (int attempt = 0; attempt < 2 && !device; ++attempt)
        device = m_backend.OpenPlayback(m_device, {channels, rate}, m_deviceEvent);
    if (!device) return false;

    const int framesPerBuffer =
        static_cast<int>(std::clamp<uint32_t>(rate / 10, kMinBufferFrames, kMaxBlockFrames));
    const size_t samples = static_cast<size_t>(channels) * static_cast<size_t>(framesPerBuffer);
    int64_t startTicks = 0;
    {
        std::lock_guard lock(m_lock);
        bool allocated = true;
        for (Slot& slot : m_slots) {
            slot.memory.reset(new (std::nothrow) int16_t[samples]);
            allocated = allocated && slot.memory;
            slot.buffer = DeviceBuffer{};
            slot.buffer.data = slot.memory.get();
            slot.buffer.capacityFrames = static_cast<uint32_t>(framesPerBuffer);
            slot.buffer.done = true;
            slot.position = kNoPosition;
        }
        if (!allocated) {
            FreeSlots();
            return false;  // the device closes as `device` goes
        }
        m_source = std::move(source);
        m_rate = rate;
        m_channels = channels;
        m_framesPerBuffer = framesPerBuffer;
        m_playback = std::move(device);
        m_flags = kOpen | kRaisePriority;
        m_pending = 0;
        m_currentSlot = 0;
        m_lastPlayed = m_source->GetPosition();
        startTicks = Ticks(m_lastPlayed);
    }

    m_deviceEvent.Reset();
    m_feeding = true;
    m_wait->WorkerStarting();
    if (!StartThread(kLowestPriority)) {
        // No worker (an earlier one given up on by Close has not ended yet): nothing plays.
        if (m_feeding.exchange(false)) m_wait->WorkerEnded();
        AudioSourcePtr released;
        {
            std::lock_guard lock(m_lock);
            ReleasePlayback(device, released);
        }
        return false;
    }

    if (m_listener) m_listener->Playing(m_cookie);
    if (m_listener) m_listener->Position(m_cookie, startTicks);
    return true;
}

void SoundPlayer::Reposition(int32_t frame) {
    int64_t ticks = 0;
    bool endWasReached = false;
    {
        // The worker finishes the block it is reading, then finds the move and drops it.
        std::lock_guard sourceLock(m_sourceLock);
        AudioSourcePtr source;
        {
            std::lock_guard lock(m_lock);
            if (!(m_flags & kOpen)) return;
            // Every queued buffer comes back.
            m_playback->Reset();
            for (Slot& slot : m_slots) slot.position = kNoPosition;
            m_currentSlot = 0;
            ++m_generation;
            // Refilling the queue must not hold up the owner's thread; once it is full again
            // the worker raises itself.
            SetWorkerPriority(kLowestPriority);
            m_flags |= kRaisePriority;
            endWasReached = (m_pending & kEndReached) != 0;
            m_pending = 0;
            source = m_source;
        }
        source->Seek(frame);
        const int32_t position = source->GetPosition();
        std::lock_guard lock(m_lock);
        m_lastPlayed = position;
        ticks = Ticks(position);
    }
    if (endWasReached) {
        // The worker had reached the end, told the owner (whose notice this move makes void)
        // and ended: it starts again from the new place.
        StopThread(m_wait->StopTimeoutMs());
        if (m_feeding.exchange(false)) m_wait->WorkerEnded();
        m_feeding = true;
        m_wait->WorkerStarting();
        if (!StartThread(kLowestPriority)) {
            Close();
            return;
        }
    }
    if (m_listener) m_listener->Position(m_cookie, ticks);
}

void SoundPlayer::Close() {
    {
        std::lock_guard lock(m_lock);
        if (!(m_flags & kOpen)) return;
    }
    // A worker that does not stop in time is left to end by itself: it takes the lock before
    // it touches anything below, and then sees that it was asked to stop.
    StopThread(m_wait->StopTimeoutMs());
    if (m_feeding.exchange(false)) m_wait->WorkerEnded();

    std::unique_ptr<platform::audio::PlaybackDevice> device;
    AudioSourcePtr source;
    {
        std::lock_guard lock(m_lock);
        ReleasePlayback(device, source);
    }
    source.reset();
    device.reset();
    if (m_listener) m_listener->Stopped(m_cookie);
}

void SoundPlayer::ReleasePlayback(std::unique_ptr<platform::audio::PlaybackDevice>& device,
                                  AudioSourcePtr& source) {
    // Every buffer comes back before its memory goes.
    if (m_playback) m_playback->Reset();
    device = std::move(m_playback);
    source = std::move(m_source);
    FreeSlots();
    m_lastPlayed = 0;
    m_flags = 0;
    m_pending = 0;
}

void SoundPlayer::FreeSlots() {
    for (Slot& slot : m_slots) {
        slot.memory.reset();
        slot.buffer = DeviceBuffer{};
        slot.buffer.done = true;
        slot.position = kNoPosition;
    }
}

void SoundPlayer::OnNotify() {
    bool endReached = false;
    bool positionChanged = false;
    bool levelsChanged = false;
    int64_t ticks = 0;
    AudioSourcePtr source;
    {
        std::lock_guard lock(m_lock);
        if (!(m_flags & kOpen)) return;
        if (m_pending & kEndReached) {
            endReached = true;
            source = m_source;
        } else {
            positionChanged = (m_pending & kPositionChanged) != 0;
            levelsChanged = (m_pending & kLevelsChanged) != 0 && m_levelsWanted;
            m_pending &= static_cast<uint16_t>(~(kPositionChanged | kLevelsChanged));
            ticks = Ticks(m_lastPlayed);
            if (levelsChanged) m_heardLevels = m_levels;
        }
    }
    if (endReached) {
        int32_t length = 0;
        {
            std::lock_guard sourceLock(m_sourceLock);
            length = source->GetLength();
        }
        ticks = FramesToTicks(length, source->SampleRate());
        if (m_listener) m_listener->Position(m_cookie, ticks);
        Close();
        return;
    }
    if (positionChanged && m_listener) m_listener->Position(m_cookie, ticks);
    if (levelsChanged && m_listener) m_listener->Levels(m_cookie, m_heardLevels);
}

void SoundPlayer::OnStart() {
    m_workerTid = platform::CurrentThreadId();
}

void SoundPlayer::OnEnd() {
    m_workerTid = 0;
    if (m_feeding.exchange(false)) m_wait->WorkerEnded();
}

void SoundPlayer::OnStopRequested() {
    m_wait->Signal(m_deviceEvent);
}

void SoundPlayer::Run() {
    // The worker's own: a reference that keeps the source alive however long a read takes,
    // and the buffers it reads and converts into.
    AudioSourcePtr source;
    Block block;
    {
        std::lock_guard lock(m_lock);
        if (StopRequested() || !m_source) return;
        source = m_source;
        block.channels = m_channels;
        block.framesPerBuffer = m_framesPerBuffer;
        const size_t samples =
            static_cast<size_t>(block.channels) * static_cast<size_t>(block.framesPerBuffer);
        block.samples.resize(samples);
        block.device.resize(samples);
    }
    int idleRounds = 0;
    while (!StopRequested()) {
        m_deviceEvent.Reset();
        int queued = 0;
        uint32_t generation = 0;
        {
            std::unique_lock lock(m_lock);
            // A worker that Close gave up waiting for must not touch what Close has freed.
            if (StopRequested()) return;
            Slot& slot = m_slots[static_cast<size_t>(m_currentSlot)];
            if (IsQueued(slot.buffer)) {
                // The queue is full: from now on keeping it fed comes first.
                if (m_flags & kRaisePriority) {
                    SetWorkerPriority(kHighestPriority);
                    m_flags &= static_cast<uint16_t>(~kRaisePriority);
                }
                // A device that has finished nothing for this long is not going to.
                if (++idleRounds > kStallRounds) {
                    m_pending |= kEndReached;
                    Notify();
                }
                lock.unlock();
                if (StopRequested()) return;
                m_wait->Wait(m_deviceEvent, kIdleWaitMs);
                continue;
            }
            idleRounds = 0;
            TakeHeard(slot);
            slot.position = kNoPosition;
            queued = QueuedSlots();
            generation = m_generation;
        }

        Next next = Next::kLeaveEmpty;
        {
            std::lock_guard sourceLock(m_sourceLock);
            // A move came in between: look at the slots again first.
            if (generation != m_generation) continue;
            next = ReadBlock(*source, queued, block);
        }
        if (next == Next::kQueue) {
            const size_t samples =
                static_cast<size_t>(block.frames) * static_cast<size_t>(block.channels);
            for (size_t i = 0; i < samples; ++i)
                block.device[i] = static_cast<int16_t>((int64_t{block.samples[i]} + 8) >> 4);
            if (m_levelsWanted)
                MeasurePowerLevels(block.samples.data(), block.frames, block.channels,
                                   block.levels);
        }

        std::lock_guard lock(m_lock);
        if (StopRequested()) {
            if (m_playback) m_playback->Reset();
            return;
        }
        // Read before a move: the block belongs to the old place.
        if (generation != m_generation) continue;
        Slot& slot = m_slots[static_cast<size_t>(m_currentSlot)];
        if (next == Next::kEnd || (next == Next::kQueue && !QueueBlock(slot, block))) {
            // Everything has been heard, or the device refuses buffers and will not play the
            // rest: end as at the end.
            m_pending |= kEndReached;
            Notify();
            return;
        }
        m_currentSlot = (m_currentSlot + 1) % kSlotCount;
    }
}

SoundPlayer::Next SoundPlayer::ReadBlock(AudioSource& source, int queued, Block& block) {
    int64_t remaining = int64_t{source.GetLength()} - source.GetPosition();
    if (remaining < int64_t{kShortQueueBuffers} * block.framesPerBuffer) {
        // The last buffer has been heard once none is queued.
        if (remaining < 1) return queued == 0 ? Next::kEnd : Next::kLeaveEmpty;
        if (queued > kShortQueueSlots) return Next::kLeaveEmpty;
        // With the queue nearly empty, half of what is left goes now and half later, so the
        // last buffers stay short and the end is heard soon after it is reported.
        if (queued <= 1 && remaining >= kHalvingFrames) remaining /= 2;
    }
    block.frames = static_cast<int>(std::min<int64_t>(remaining, block.framesPerBuffer));
    source.Read(block.samples.data(), block.frames);
    block.position = source.GetPosition();
    return Next::kQueue;
}

void SoundPlayer::TakeHeard(Slot& slot) {
    if (slot.position == kNoPosition) return;
    // The device has finished this slot: its block has now been heard.
    m_lastPlayed = slot.position;
    m_pending |= kPositionChanged;
    if (m_levelsWanted) {
        m_levels = slot.levels;
        m_pending |= kLevelsChanged;
    }
    Notify();
}

bool SoundPlayer::QueueBlock(Slot& slot, const Block& block) {
    const size_t samples = static_cast<size_t>(block.frames) * static_cast<size_t>(block.channels);
    std::copy_n(block.device.data(), samples, slot.memory.get());
    slot.buffer.frames = static_cast<uint32_t>(block.frames);
    SetDone(slot.buffer, false);
    if (!m_playback->Write(&slot.buffer)) {
        SetDone(slot.buffer, true);
        return false;
    }
    slot.position = block.position;
    if (m_levelsWanted) slot.levels = block.levels;
    return true;
}

int SoundPlayer::QueuedSlots() {
    int queued = 0;
    for (Slot& slot : m_slots) queued += IsQueued(slot.buffer) ? 1 : 0;
    return queued;
}

void SoundPlayer::Notify() {
    m_dispatcher.Post(m_windowId, platform::Message{kPlayerNotifyMessage, 0, 0});
}

void SoundPlayer::SetWorkerPriority(int priority) {
    platform::SetThreadPriority(m_workerTid.load(), priority);
}

}  // namespace audio
