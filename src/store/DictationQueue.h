#pragma once

#include <cstdint>
#include <string>

namespace store {

// Where a dictation goes once it has been moved to the Sent folder: the background send
// queue. The store hands it over without knowing how it is sent.
class DictationQueue {
  public:
    virtual ~DictationQueue() = default;
    // `audioFile` is the dictation's audio in its owner's Sent folder; `recipient` the number
    // of the current user's Typist Recipient.
    virtual void EnqueueDictation(const std::string& audioFile, int32_t recipient) = 0;
};

}  // namespace store
