#pragma once

namespace send {

// The outcome of every send step. A stopped item stays at the head of the queue and is tried
// again from the beginning at the next start; a failed one is marked "Send Failed".
enum class SendResult { kSent = 0, kStopped = 1, kFailed = 2 };

}  // namespace send
