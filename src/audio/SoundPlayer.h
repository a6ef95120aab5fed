#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/AudioSource.h"
#include "audio/LSoundPlayer_Window.h"
#include "audio/LevelRecord.h"
#include "audio/PlaybackWait.h"
#include "audio/PlayerListener.h"
#include "platform/Dispatcher.h"
#include "platform/Event.h"
#include "platform/WorkerThread.h"
#include "platform/audio/AudioDevice.h"

namespace audio {

// Plays an AudioSource through a sound card output and reports what is heard.
//
// A worker thread keeps up to 70 buffers of 100 ms (rate ÷ 10 frames, 20 … 8192) queued at the
// device. Each buffer remembers the source position at its end and, when levels are wanted,
// the power levels of its block (PowerLevel.h); both reach the listener only once the device
// has finished that buffer, so Position is the place of the sound actually heard and lags the
// reading by the queued audio. Within 1.6 s of the end the queue is cut to about four buffers
// so that the end follows the sound closely. When everything has been heard (or the device has
// finished nothing for more than 280 waits of up to 100 ms, about 28 s) the listener hears
// Position(length) and Stopped. A source whose full scale exceeds 16 bits is played through a
// LevelLimiter.
//
// Start, Reposition, Close and all listener calls happen on the owner's thread, the owner of
// the dispatcher; the worker reaches it only by posting kPlayerNotifyMessage to the hidden
// window. The owner never waits for the disk: the worker reads and converts each block into
// buffers of its own, holding the player's lock only to look at or hand over shared state.
// A worker that does not stop in time is left to end by itself (it touches nothing Close
// frees); no new playback starts before it has, and the player is not destroyed before it
// has. The backend, the dispatcher and a given PlaybackWait must outlive the player.
class SoundPlayer final : public platform::WorkerThread {
  public:
    static constexpr int kSlotCount = 70;
    static constexpr int kIdleWaitMs = 100;
    static constexpr int kStallRounds = 280;

    SoundPlayer(platform::audio::AudioBackend& backend, platform::Dispatcher& dispatcher);
    SoundPlayer(platform::audio::AudioBackend& backend, platform::Dispatcher& dispatcher,
                PlaybackWait& wait);
    ~SoundPlayer() override;

    // The output device: a number in the backend's playback list, −1 for the system default.
    void SetDevice(int device) { m_device = device; }
    int Device() const { return m_device; }
    // The listener (may be nullptr) and the cookie passed back on every call.
    void SetListener(PlayerListener* listener, uint32_t cookie);
    // Whether levels are measured and reported.
    void SetLevelsWanted(bool wanted) { m_levelsWanted = wanted; }

    // Closes what plays, then plays `source` from its current position: the listener hears
    // Playing and Position at once. False, with nothing open, without a source, on an invalid
    // source or limiter, when the device cannot be opened or its buffers cannot be had, or
    // while a worker given up on by an earlier Close is still reading.
    [[nodiscard]] bool Start(AudioSourcePtr source);
    // While open: drops everything queued, seeks the source to `frame` and plays on from
    // there; the listener hears the new Position at once.
    void Reposition(int32_t frame);
    // While open: stops the worker, closes the device, releases the source; the listener
    // hears Stopped.
    void Close();

    bool IsOpen() const;
    int FramesPerBuffer() const { return m_framesPerBuffer; }

  private:
    friend class LSoundPlayer_Window;

    static constexpr int32_t kNoPosition = INT32_MIN;

    struct Slot {
        std::unique_ptr<int16_t[]> memory;
        platform::audio::DeviceBuffer buffer;
        int32_t position = kNoPosition;  // source position at the end of its block
        LevelRecord levels;
    };

    // The hidden window's handler for kPlayerNotifyMessage.
    void OnNotify();

    void Run() override;
    void OnStart() override;
    void OnEnd() override;
    void OnStopRequested() override;

    // What the worker does with the current slot once it is free.
    enum class Next { kQueue, kLeaveEmpty, kEnd };
    // The worker's own buffers for one block.
    struct Block {
        int channels = 1;
        int framesPerBuffer = 0;
        std::vector<Sample> samples;
        std::vector<int16_t> device;
        int frames = 0;
        int32_t position = 0;  // the source position at the block's end
        LevelRecord levels;
    };

    // On the worker, with m_sourceLock held: reads the next block near the end or not.
    Next ReadBlock(AudioSource& source, int queued, Block& block);
    // On the worker, with m_lock held:
    void TakeHeard(Slot& slot);
    // Hands the block to the device in `slot`; false when the device refuses it.
    bool QueueBlock(Slot& slot, const Block& block);
    int QueuedSlots();
    void Notify();

    void SetWorkerPriority(int priority);
    void FreeSlots();
    // With m_lock held: stops the device and takes away what playback holds, which the
    // caller lets go of outside the lock.
    void ReleasePlayback(std::unique_ptr<platform::audio::PlaybackDevice>& device,
                         AudioSourcePtr& source);
    int64_t Ticks(int64_t frames) const;

    platform::audio::AudioBackend& m_backend;
    platform::Dispatcher& m_dispatcher;
    PlaybackWait m_wallClockWait;
    PlaybackWait* m_wait;
    LSoundPlayer_Window m_window;
    platform::EndpointId m_windowId;
    platform::Event m_deviceEvent;

    int m_device = 0;
    PlayerListener* m_listener = nullptr;
    uint32_t m_cookie = 0;
    std::atomic<bool> m_levelsWanted{false};
    LevelRecord m_heardLevels;  // owner's copy handed to the listener

    // Guards the source's reading and positioning: the worker holds it while it reads a
    // block, Reposition while it seeks. Taken before m_lock when both are needed.
    std::mutex m_sourceLock;
    // Guards everything below between the worker and the owner; held only to look at or
    // change them, never while the disk is read.
    mutable std::mutex m_lock;
    int32_t m_lastPlayed = 0;
    uint16_t m_flags = 0;
    uint16_t m_pending = 0;
    AudioSourcePtr m_source;
    // Changed by every Reposition (with both locks held), so a block read before the move
    // is dropped rather than queued.
    uint32_t m_generation = 0;
    uint32_t m_rate = 0;
    LevelRecord m_levels;
    std::unique_ptr<platform::audio::PlaybackDevice> m_playback;
    int m_framesPerBuffer = 0;
    int m_channels = 1;
    std::array<Slot, kSlotCount> m_slots{};
    int m_currentSlot = 0;

    std::atomic<bool> m_feeding{false};  // WorkerStarting told, WorkerEnded not yet
    std::atomic<int> m_workerTid{0};
};

}  // namespace audio
