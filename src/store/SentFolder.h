#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/DictationQueue.h"
#include "store/Installation.h"

namespace store {

// Hands a dictation to the send queue: clears old files out of the Sent folder, moves the
// notes, info and audio files there, marks the info file "Sending" with the send date and
// the recipient's description, and enqueues the moved audio file. A dictation the queue
// cannot take stays in (or comes back to) the Current folder as it was: a full queue is
// found before anything moves, a queue file that cannot be written after the move.
EnqueueResult MoveToSent(const CurrentUserRecord& user, int32_t number, int32_t recipient,
                         std::string_view recipientDescription, DictationQueue& queue);

// Moves the notes, info and audio files back from Sent to Current, replacing files of the
// same names there. The info file keeps its send keys.
void RecoverFromSent(const CurrentUserRecord& user, int32_t number);

// Deletes files that came into the folder (or last changed there) about ten days ago or
// earlier (more than 2000 × 2^32 × 100 ns: the comparison looks only at the upper halves of the
// two 64-bit file times). Names beginning with "." and files with no usable time are kept.
// `now` is seconds since 1970 (UTC).
void CleanOutSentFolder(const std::string& sentFolder, int64_t now);

// The upper 32 bits of a time in 100 ns units since 1601, as file times are counted.
uint32_t FileTimeHigh(int64_t secondsSince1970, int64_t nanoseconds = 0);

}  // namespace store
