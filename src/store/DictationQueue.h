#pragma once

#include <cstdint>
#include <string>

namespace store {

// What became of a dictation handed to the queue.
struct EnqueueResult {
    enum Kind {
        kQueued,
        kFull,         // the queue holds as many entries as it can take; nothing was written
        kCannotWrite,  // the queue file could not be written; `error` says why (errno)
    };
    Kind kind = kQueued;
    int error = 0;

    bool Queued() const { return kind == kQueued; }
};

// Where a dictation goes once it has been moved to the Sent folder: the background send
// queue. The store hands it over without knowing how it is sent.
class DictationQueue {
  public:
    virtual ~DictationQueue() = default;
    // Whether one more entry fits, asked before a dictation leaves its folder.
    virtual bool HasRoom() = 0;
    // `audioFile` is the dictation's audio in its owner's Sent folder; `recipient` the number
    // of the current user's Typist Recipient. A full queue is refused before anything of it
    // is overwritten.
    virtual EnqueueResult EnqueueDictation(const std::string& audioFile, int32_t recipient) = 0;
};

}  // namespace store
