/*
 * Simulates a capture device. A test pushes samples with Feed; the owner queues empty buffers with
 * Add and then calls Start. Each AdvanceTo turns elapsed clock time into frames that fill the
 * queued buffers in order from the feed, with silence once the feed runs dry. Each full buffer is
 * handed back and posted as a data message. Frames that arrive with no buffer queued are skipped
 * in the feed and counted as dropped. Faults set through SetFaults can make opens fail, refuse
 * buffers, stall hearing or report a failure. One mutex guards all of the state.
 */
#include "platform/audio/virtual/VirtualCaptureInput.h"
#include "platform/audio/BufferHandover.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

namespace platform::audio {

namespace {

constexpr int kMaxChannels = 255;
constexpr uint32_t kMaxRate = 192000;

// An empty rates list allows any rate in range. For example, rates {48000} turns down 44100.
bool TakesFormat(const VirtualDeviceFaults& faults, PcmFormat format) {
    if (format.channels < 1 || format.channels > kMaxChannels) return false;
    if (format.sampleRate < 1 || format.sampleRate > kMaxRate) return false;
    return faults.rates.empty() || std::find(faults.rates.begin(), faults.rates.end(),
                                             format.sampleRate) != faults.rates.end();
}

}  // namespace

VirtualCaptureInput::VirtualCaptureInput(std::string name, std::shared_ptr<VirtualClock> clock)
    : m_name(std::move(name)), m_clock(std::move(clock)) {}

void VirtualCaptureInput::Feed(std::span<const int16_t> samples) {
    std::lock_guard lock(m_mutex);
    // Drop what has been heard before growing, so a long feed in small pieces stays small.
    if (m_feedPosition > 0 && m_feedPosition >= m_feed.size() / 2) {
        m_feed.erase(m_feed.begin(), m_feed.begin() + static_cast<std::ptrdiff_t>(m_feedPosition));
        m_feedPosition = 0;
    }
    m_feed.insert(m_feed.end(), samples.begin(), samples.end());
}

size_t VirtualCaptureInput::PendingSamples() const {
    std::lock_guard lock(m_mutex);
    return m_feed.size() - m_feedPosition;
}

void VirtualCaptureInput::SetFaults(VirtualDeviceFaults faults) {
    std::lock_guard lock(m_mutex);
    m_faults = std::move(faults);
}

bool VirtualCaptureInput::IsOpen() const {
    std::lock_guard lock(m_mutex);
    return m_open;
}

uint64_t VirtualCaptureInput::DeliveredBuffers() const {
    std::lock_guard lock(m_mutex);
    return m_deliveredBuffers;
}

uint64_t VirtualCaptureInput::DroppedFrames() const {
    std::lock_guard lock(m_mutex);
    return m_droppedFrames;
}

bool VirtualCaptureInput::Open(PcmFormat format, Dispatcher& dispatcher, EndpointId endpoint) {
    std::lock_guard lock(m_mutex);
    if (m_open || m_faults.busy) return false;
    // Each refused open uses up one count, before the format is even checked.
    if (m_faults.refuseOpens > 0) {
        --m_faults.refuseOpens;
        return false;
    }
    if (!TakesFormat(m_faults, format)) return false;
    m_open = true;
    m_started = false;
    m_failureReported = false;
    m_format = format;
    m_dispatcher = &dispatcher;
    m_endpoint = endpoint;
    return true;
}

void VirtualCaptureInput::Close() {
    Reset();
    std::lock_guard lock(m_mutex);
    m_open = false;
    m_dispatcher = nullptr;
    m_endpoint = kNoEndpoint;
}

bool VirtualCaptureInput::Add(DeviceBuffer* buffer) {
    std::lock_guard lock(m_mutex);
    if (!m_open || m_faults.refusesBuffers) return false;
    if (!buffer || !buffer->data || buffer->capacityFrames == 0 || buffer->queued) return false;
    // Filling always starts at the beginning of the buffer, whatever frames held before.
    buffer->frames = 0;
    TakeBuffer(buffer);
    m_queue.push_back(buffer);
    return true;
}

bool VirtualCaptureInput::Start() {
    // The time is read before taking the lock.
    const int64_t now = m_clock->Now();
    std::lock_guard lock(m_mutex);
    if (!m_open) return false;
    // A repeated Start keeps the first start time and frame count. Only the first Start after Open
    // or Reset restarts the count.
    if (!m_started) {
        m_started = true;
        m_startMs = now;
        m_framesHeard = 0;
    }
    return true;
}

void VirtualCaptureInput::Reset() {
    std::lock_guard lock(m_mutex);
    // Handed back as they are, partly filled or empty, without a message: the owner may free
    // them as soon as Reset returns.
    for (DeviceBuffer* buffer : m_queue) {
        HandBackBuffer(buffer);
    }
    m_queue.clear();
    m_started = false;
}

bool VirtualCaptureInput::HasFailed() const {
    std::lock_guard lock(m_mutex);
    return m_failureReported;
}

PcmFormat VirtualCaptureInput::Format() const {
    std::lock_guard lock(m_mutex);
    return m_format;
}

void VirtualCaptureInput::AdvanceTo(int64_t nowMs) {
    std::lock_guard lock(m_mutex);
    if (!m_open || !m_started) return;
    // Counted from Start on, so that no rounding builds up over many small advances.
    const int64_t due = (nowMs - m_startMs) * m_format.sampleRate / 1000;
    const int64_t frames = due - m_framesHeard;
    m_framesHeard = due;
    if (m_faults.fails) {
        // Only one failure message is posted per open, since Open clears m_failureReported. A
        // failing input fills nothing.
        if (!m_failureReported)
            m_dispatcher->Post(m_endpoint, Message{kCaptureFailedMessage, 0, 0});
        m_failureReported = true;
        return;
    }
    if (frames > 0 && !m_faults.stalled) Hear(frames);
}

void VirtualCaptureInput::Hear(int64_t frames) {
    const size_t channels = static_cast<size_t>(m_format.channels);
    while (frames > 0) {
        if (m_queue.empty()) {
            // With no buffer to fill, the rest of the frames are consumed from the feed and
            // counted as dropped.
            SkipSamples(static_cast<size_t>(frames) * channels);
            m_droppedFrames += static_cast<uint64_t>(frames);
            return;
        }
        DeviceBuffer* buffer = m_queue.front();
        const int64_t room = buffer->capacityFrames - buffer->frames;
        const int64_t count = std::min(room, frames);
        TakeSamples(buffer->data + buffer->frames * channels,
                    static_cast<size_t>(count) * channels);
        buffer->frames += static_cast<uint32_t>(count);
        frames -= count;
        // A partly filled buffer stays at the front and is filled further by the next advance.
        if (buffer->frames < buffer->capacityFrames) continue;
        m_queue.pop_front();
        HandBackBuffer(buffer);
        ++m_deliveredBuffers;
        // The message carries the buffer's pointer, posted after the buffer has been handed back.
        m_dispatcher->Post(m_endpoint,
                           Message{kCaptureDataMessage, 0, reinterpret_cast<intptr_t>(buffer)});
    }
}

void VirtualCaptureInput::TakeSamples(int16_t* out, size_t samples) {
    const size_t available = std::min(samples, m_feed.size() - m_feedPosition);
    if (available > 0)
        std::memcpy(out, m_feed.data() + m_feedPosition, available * sizeof(int16_t));
    // Whatever the feed could not supply is filled with silence.
    std::fill(out + available, out + samples, int16_t{0});
    m_feedPosition += available;
}

void VirtualCaptureInput::SkipSamples(size_t samples) {
    // Skipping never moves past the end of the feed.
    m_feedPosition += std::min(samples, m_feed.size() - m_feedPosition);
}

}  // namespace platform::audio
