#include "audio/SoundRecorder.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <utility>

#include "audio/FrameTicks.h"
#include "audio/PeakLevel.h"

namespace audio {

namespace {

using platform::audio::DeviceBuffer;

constexpr int kMinBufferFrames = 20;
constexpr int64_t kKeptQuietTicks = 4500;  // 0.45 s of quiet stays when the hang time runs out
constexpr int64_t kStopTailTicks = 500;    // 50 ms stay after the last loud block on Stop
constexpr int kSilenceMargin = 5;          // dB below the voice threshold that count as quiet
constexpr int kInternalPerDeviceSample = 16;

}  // namespace

SoundRecorder::SoundRecorder(platform::audio::AudioBackend& backend,
                             platform::Dispatcher& dispatcher)
    : m_backend(backend),
      m_dispatcher(dispatcher),
      m_window(*this),
      m_windowId(dispatcher.Register(&m_window)) {}

SoundRecorder::~SoundRecorder() {
    Stop();
    m_dispatcher.Unregister(m_windowId);
}

void SoundRecorder::SetListener(RecorderListener* listener, uint32_t cookie) {
    m_listener = listener;
    m_cookie = cookie;
}

bool SoundRecorder::Start(AudioSinkPtr sink, int64_t hangTicks, int thresholdDb,
                          int64_t maximumTicks) {
    // Not from a report made while Stop records the last blocks: that stop is not over yet.
    if (m_draining) return false;
    if (m_state != State::Stopped) Stop();
    m_stoppedByWriteFailure = false;
    m_stoppedByDeviceFailure = false;
    if (m_windowId == platform::kNoEndpoint || !sink || !sink->IsValid()) return false;

    m_channels = sink->Channels();
    m_framesPerBuffer = static_cast<int>(
        std::clamp<uint32_t>(sink->SampleRate() / 10, kMinBufferFrames, kMaxBlockFrames));
    m_samplesPerBuffer = m_channels * m_framesPerBuffer;
    if (!OpenDevice(*sink)) return false;
    if (!m_captureDevice->Start()) {
        m_captureDevice.reset();
        return false;
    }

    const size_t samples = static_cast<size_t>(m_samplesPerBuffer);
    m_work.reset(new (std::nothrow) Sample[samples]());
    m_previous.reset(new (std::nothrow) Sample[samples]());
    if (!m_work || !m_previous) {
        m_captureDevice->Reset();
        m_captureDevice.reset();
        FreeBuffers();
        return false;
    }
    m_hasPrevious = false;
    m_queueHead = 0;
    m_queueCount = 0;
    for (int i = 0; i < kSlotCount; ++i) {
        Slot& slot = m_slots[static_cast<size_t>(i)];
        // A slot whose memory cannot be had stays empty; the others still record.
        slot.memory.reset(new (std::nothrow) int16_t[samples]);
        slot.buffer = DeviceBuffer{};
        if (!slot.memory) continue;
        slot.buffer.data = slot.memory.get();
        slot.buffer.capacityFrames = static_cast<uint32_t>(m_framesPerBuffer);
        QueueSlot(i);
    }

    m_state = State::WaitingForVoice;
    m_sink = std::move(sink);
    m_maximumTicks = maximumTicks;
    m_threshold = std::clamp(thresholdDb, kSilentLevel, kMaxLevel);
    m_silenceThreshold = std::clamp(m_threshold - kSilenceMargin, kSilentLevel, kMaxLevel);
    m_hangTicks = hangTicks;
    m_lastVoiceTicks = SinkTicks();

    if (m_listener) m_listener->WaitingForVoice(m_cookie);
    if (m_listener) m_listener->Position(m_cookie, m_lastVoiceTicks);
    return true;
}

bool SoundRecorder::OpenDevice(const AudioSink& sink) {
    const platform::audio::PcmFormat format{m_channels, sink.SampleRate()};
    // A second attempt, as a card that was busy a moment ago may have become free.
    for (int attempt = 0; attempt < 2 && !m_captureDevice; ++attempt)
        m_captureDevice = m_backend.OpenCapture(m_device, format, m_dispatcher, m_windowId);
    return m_captureDevice != nullptr;
}

void SoundRecorder::QueueSlot(int index) {
    if (!m_captureDevice->Add(&m_slots[static_cast<size_t>(index)].buffer)) return;
    m_queue[static_cast<size_t>((m_queueHead + m_queueCount) % kSlotCount)] = index;
    ++m_queueCount;
}

void SoundRecorder::Stop() {
    if (m_state == State::Stopped) return;
    if (m_draining) {
        // A block being recorded below wants the recording to end (a full disk, the maximum
        // length): no later block is recorded, and the stop goes on from there.
        m_stopWhileDraining = true;
        return;
    }
    if (!m_handlingBlocks) {
        // Blocks the device filled before an outside stop, whose notices have not been handled
        // yet, hold the last words before it: they are recorded first. Only those: none is
        // given back to the device meanwhile.
        m_draining = true;
        m_stopWhileDraining = false;
        OnCaptureData(nullptr);
        m_draining = false;
        m_stopWhileDraining = false;
    }
    // Every queued buffer comes back; none is touched by the device after this.
    m_captureDevice->Reset();
    m_captureDevice.reset();
    m_queueCount = 0;

    m_lastVoiceTicks += kStopTailTicks;
    if (SinkTicks() > m_lastVoiceTicks)
        m_sink->Truncate(TicksToFrames(m_lastVoiceTicks, m_sink->SampleRate()));

    FreeBuffers();
    // A file whose final header cannot be written (a full disk) is reported as any other
    // failed write; what it holds stays readable.
    if (!m_sink->Finish()) m_stoppedByWriteFailure = true;
    m_sink.reset();
    m_state = State::Stopped;
    if (m_listener) m_listener->Stopped(m_cookie);
}

void SoundRecorder::FreeBuffers() {
    for (Slot& slot : m_slots) {
        slot.memory.reset();
        slot.buffer.data = nullptr;
        slot.buffer.capacityFrames = 0;
    }
    m_work.reset();
    m_previous.reset();
    m_hasPrevious = false;
}

void SoundRecorder::OnCaptureData(DeviceBuffer* /*buffer*/) {
    // A report made from here may run a window whose loop brings the next notice in.
    const bool outerHandling = std::exchange(m_handlingBlocks, true);
    while (m_state != State::Stopped && m_queueCount > 0 && !m_stopWhileDraining) {
        Slot& slot = m_slots[static_cast<size_t>(m_queue[static_cast<size_t>(m_queueHead)])];
        std::atomic_ref<bool> done(slot.buffer.done);
        if (!done.load(std::memory_order_acquire)) break;
        done.store(false, std::memory_order_relaxed);
        m_queueHead = (m_queueHead + 1) % kSlotCount;
        --m_queueCount;
        HandleBlock(slot);
    }
    m_handlingBlocks = outerHandling;
}

void SoundRecorder::HandleBlock(Slot& slot) {
    const int16_t* data = slot.buffer.data;
    for (int i = 0; i < m_samplesPerBuffer; ++i)
        m_work[static_cast<size_t>(i)] = Sample{data[i]} * kInternalPerDeviceSample;
    // Back to the device before any file work, so a slow disk does not lose audio (not while
    // a stop records the last blocks: the device is about to close).
    if (!m_draining) QueueSlot(static_cast<int>(&slot - m_slots.data()));

    const int overall = MeasurePeakLevels(m_work.get(), m_framesPerBuffer, m_channels, m_levels);
    if (m_state == State::WaitingForVoice)
        WhileWaiting(overall);
    else
        WhileRecording(overall);
}

void SoundRecorder::WhileWaiting(int overallLevel) {
    if (overallLevel < m_threshold) {
        KeepAsPrevious();
        if (m_listener) m_listener->Levels(m_cookie, m_levels);
        return;
    }
    // When the voice is already loud in the first half of the block, its onset may lie in the
    // block before: keep that block's second half in front of it.
    const int half = m_framesPerBuffer / 2;
    const int firstHalfLevel = MeasurePeakLevels(m_work.get(), half, m_channels, m_levels);
    if (firstHalfLevel >= m_threshold && m_hasPrevious)
        m_sink->Write(m_previous.get() + static_cast<size_t>(half) * m_channels,
                      m_framesPerBuffer - half);
    m_sink->Write(m_work.get(), m_framesPerBuffer);
    m_state = State::Recording;
    // This block is loud, so the hang time and the trim on Stop count from its end: otherwise
    // a voice of a single block followed by quiet would be cut away again.
    m_lastVoiceTicks = SinkTicks();
    if (StopOnWriteFailure()) return;
    if (m_listener) m_listener->VoiceStarted(m_cookie);
    if (m_listener && m_state != State::Stopped) m_listener->Position(m_cookie, SinkTicks());
}

void SoundRecorder::WhileRecording(int overallLevel) {
    m_sink->Write(m_work.get(), m_framesPerBuffer);
    if (StopOnWriteFailure()) return;
    const int64_t length = SinkTicks();
    if (overallLevel >= m_silenceThreshold) {
        m_lastVoiceTicks = length;
    } else if (length - m_lastVoiceTicks > m_hangTicks) {
        m_sink->Truncate(TicksToFrames(m_lastVoiceTicks + kKeptQuietTicks, m_sink->SampleRate()));
        m_state = State::WaitingForVoice;
        KeepAsPrevious();
        if (m_listener) m_listener->WaitingForVoice(m_cookie);
        if (m_listener && m_state != State::Stopped) m_listener->Position(m_cookie, SinkTicks());
        return;
    }
    if (m_listener) m_listener->Position(m_cookie, length);
    if (m_listener && m_state != State::Stopped) m_listener->Levels(m_cookie, m_levels);
    if (m_state != State::Stopped && m_maximumTicks > 0 && length > m_maximumTicks) Stop();
}

void SoundRecorder::OnCaptureFailed() {
    // A notice from a device an earlier recording used is stale.
    if (m_state == State::Stopped || !m_captureDevice || !m_captureDevice->Failed()) return;
    // Set before Stop, whose Stopped call the owner answers by asking why.
    m_stoppedByDeviceFailure = true;
    Stop();
}

bool SoundRecorder::StopOnWriteFailure() {
    if (!m_sink->WriteFailed()) return false;
    // Set before Stop, whose Stopped call the owner answers by asking why.
    m_stoppedByWriteFailure = true;
    Stop();
    return true;
}

void SoundRecorder::KeepAsPrevious() {
    std::memcpy(m_previous.get(), m_work.get(),
                static_cast<size_t>(m_samplesPerBuffer) * sizeof(Sample));
    m_hasPrevious = true;
}

int64_t SoundRecorder::SinkTicks() const {
    return FramesToTicks(m_sink->FramesWritten(), m_sink->SampleRate());
}

}  // namespace audio
