/*
 * Plays queued buffers against the virtual clock: Open fixes the format and start time, Write
 * queues buffers, and AdvanceTo works out the frames due since opening and lets Play copy them to
 * the played record, hand finished buffers back and set the device's event. One mutex guards all
 * state; the clock is touched only outside it.
 */
#include "platform/audio/virtual/VirtualPlaybackOutput.h"
#include "platform/audio/BufferHandover.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace platform::audio {

namespace {

constexpr int kMaxChannels = 255;
constexpr uint32_t kMaxRate = 192000;

// True for 1 … 255 channels and 1 … 192000 Hz, and, when the faults list rates, only for a listed
// rate.
bool TakesFormat(const VirtualDeviceFaults& faults, PcmFormat format) {
    if (format.channels < 1 || format.channels > kMaxChannels) return false;
    if (format.sampleRate < 1 || format.sampleRate > kMaxRate) return false;
    return faults.rates.empty() || std::find(faults.rates.begin(), faults.rates.end(),
                                             format.sampleRate) != faults.rates.end();
}

}  // namespace

VirtualPlaybackOutput::VirtualPlaybackOutput(std::string name, std::shared_ptr<VirtualClock> clock)
    : m_name(std::move(name)), m_clock(std::move(clock)) {}

void VirtualPlaybackOutput::SetFaults(VirtualDeviceFaults faults) {
    std::lock_guard lock(m_mutex);
    m_faults = std::move(faults);
}

bool VirtualPlaybackOutput::IsOpen() const {
    std::lock_guard lock(m_mutex);
    return m_open;
}

PcmFormat VirtualPlaybackOutput::Format() const {
    std::lock_guard lock(m_mutex);
    return m_format;
}

std::vector<int16_t> VirtualPlaybackOutput::Played() const {
    std::lock_guard lock(m_mutex);
    return m_played;
}

void VirtualPlaybackOutput::ClearPlayed() {
    std::lock_guard lock(m_mutex);
    m_played.clear();
    m_writtenFrames.clear();
}

std::vector<uint32_t> VirtualPlaybackOutput::WrittenFrames() const {
    std::lock_guard lock(m_mutex);
    return m_writtenFrames;
}

size_t VirtualPlaybackOutput::QueuedBuffers() const {
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

uint64_t VirtualPlaybackOutput::UnderrunFrames() const {
    std::lock_guard lock(m_mutex);
    return m_underrunFrames;
}

bool VirtualPlaybackOutput::Open(PcmFormat format, Event& finished) {
    // Read before m_mutex is taken, so the clock's lock is never taken inside this one.
    const int64_t now = m_clock->Now();
    std::lock_guard lock(m_mutex);
    if (m_open || m_faults.busy) return false;
    // A busy output uses up no refusal; a refusal is used before the format is checked.
    if (m_faults.refuseOpens > 0) {
        --m_faults.refuseOpens;
        return false;
    }
    if (!TakesFormat(m_faults, format)) return false;
    m_open = true;
    m_format = format;
    m_finished = &finished;
    m_frontPlayed = 0;
    // Time since this open drives playback, so a later open starts from zero frames due.
    m_openMs = now;
    m_framesElapsed = 0;
    return true;
}

void VirtualPlaybackOutput::Close() {
    Reset();
    std::lock_guard lock(m_mutex);
    m_open = false;
    m_finished = nullptr;
}

bool VirtualPlaybackOutput::Write(DeviceBuffer* buffer) {
    std::lock_guard lock(m_mutex);
    if (!m_open || m_faults.refusesBuffers) return false;
    // A missing buffer, one already queued or one holding more frames than its capacity is
    // refused.
    if (!buffer || !buffer->data || buffer->frames > buffer->capacityFrames || buffer->queued)
        return false;
    TakeBuffer(buffer);
    m_queue.push_back(buffer);
    m_writtenFrames.push_back(buffer->frames);
    return true;
}

void VirtualPlaybackOutput::Reset() {
    bool handedBack = false;
    {
        std::lock_guard lock(m_mutex);
        for (DeviceBuffer* buffer : m_queue) HandBackBuffer(buffer);
        handedBack = !m_queue.empty();
        m_queue.clear();
        m_frontPlayed = 0;
        // As a real device signals every buffer it returns, so a waiting feeder looks again.
        if (handedBack && m_finished) m_finished->Set();
    }
    if (handedBack) m_clock->Notify();
}

void VirtualPlaybackOutput::AdvanceTo(int64_t nowMs) {
    std::lock_guard lock(m_mutex);
    if (!m_open) return;
    // Counted from the open time so fractions don't accumulate: at 44100 Hz, 10 ms gives 441 and
    // 11 ms gives 485, so that step plays 44 frames.
    const int64_t due = (nowMs - m_openMs) * m_format.sampleRate / 1000;
    const int64_t frames = due - m_framesElapsed;
    // Stored even when stalled, so stalled time is skipped, not played later.
    m_framesElapsed = due;
    if (frames > 0 && !m_faults.stalled && Play(frames) && m_finished) m_finished->Set();
}

bool VirtualPlaybackOutput::Play(int64_t frames) {
    const size_t channels = static_cast<size_t>(m_format.channels);
    bool finished = false;
    while (frames > 0 && !m_queue.empty()) {
        DeviceBuffer* buffer = m_queue.front();
        const int64_t count = std::min<int64_t>(buffer->frames - m_frontPlayed, frames);
        const int16_t* from = buffer->data + m_frontPlayed * channels;
        m_played.insert(m_played.end(), from, from + static_cast<size_t>(count) * channels);
        m_frontPlayed += static_cast<uint32_t>(count);
        frames -= count;
        // A buffer not yet played to its end stays at the front, with m_frontPlayed marking where
        // to resume.
        if (m_frontPlayed < buffer->frames) break;
        m_queue.pop_front();
        m_frontPlayed = 0;
        HandBackBuffer(buffer);
        finished = true;
    }
    // Frames left with nothing queued are underrun: 150 frames against one 100-frame buffer play
    // it, hand it back and count 50.
    m_underrunFrames += static_cast<uint64_t>(frames);
    return finished;
}

}  // namespace platform::audio
