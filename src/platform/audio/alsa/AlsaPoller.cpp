#include "platform/audio/alsa/AlsaPoller.h"

#include <sys/eventfd.h>

#include <cerrno>
#include <cstdint>

namespace platform::audio {

namespace {

// Longest sleep while waiting for the device, so that even a device whose descriptors never
// wake us is asked again.
constexpr int kDeviceWaitMs = 100;
constexpr int kRetryWaitMs = 5;

}  // namespace

AlsaPoller::AlsaPoller(snd_pcm_t* pcm) : m_pcm(pcm) {
    const int count = snd_pcm_poll_descriptors_count(pcm);
    if (count < 0) return;
    m_fds.resize(1 + static_cast<size_t>(count));
    if (count > 0 &&
        snd_pcm_poll_descriptors(pcm, m_fds.data() + 1, static_cast<unsigned>(count)) != count)
        return;
    m_wake = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    m_fds[0] = pollfd{m_wake.Get(), POLLIN, 0};
}

void AlsaPoller::Wake() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wake.Get(), &one, sizeof one);
}

bool AlsaPoller::Wait(int timeoutMs, bool watchDevice) {
    const nfds_t count = watchDevice ? m_fds.size() : 1;
    for (pollfd& fd : m_fds) fd.revents = 0;
    int result;
    do {
        result = ::poll(m_fds.data(), count, timeoutMs);
    } while (result < 0 && errno == EINTR);
    if (result <= 0) return false;
    if (m_fds[0].revents & POLLIN) {
        uint64_t value = 0;
        [[maybe_unused]] const ssize_t n = ::read(m_wake.Get(), &value, sizeof value);
    }
    if (!watchDevice || count == 1) return false;
    // Plugins may translate what their descriptors report; ask the PCM what it means.
    unsigned short events = 0;
    if (snd_pcm_poll_descriptors_revents(m_pcm, m_fds.data() + 1, static_cast<unsigned>(count - 1),
                                         &events) < 0)
        return false;
    return (events & (POLLIN | POLLOUT | POLLERR)) != 0;
}

void AlsaPoller::WaitForDevice() {
    if (m_saidReady) {
        Wait(kRetryWaitMs, false);
        m_saidReady = false;
    } else {
        m_saidReady = Wait(kDeviceWaitMs, true);
    }
}

}  // namespace platform::audio
