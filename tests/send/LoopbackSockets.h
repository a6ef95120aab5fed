#pragma once

#include <cstdint>

// Loopback sockets for the mail tests, kept apart from the send library's headers (its
// namespace shares its name with the socket function).
namespace mail_testing {

// A loopback port that was free a moment ago: nothing listens there.
uint16_t UnusedLoopbackPort();

// A loopback listener that never accepts and whose one-place queue is already taken, so a
// further connection waits unanswered.
class StuckListener {
  public:
    StuckListener();
    ~StuckListener();
    StuckListener(const StuckListener&) = delete;
    StuckListener& operator=(const StuckListener&) = delete;
    uint16_t Port() const { return m_port; }

  private:
    int m_listener = -1;
    int m_filler = -1;
    uint16_t m_port = 0;
};

}  // namespace mail_testing
