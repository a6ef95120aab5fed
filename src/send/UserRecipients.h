#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "send/RecipientRecord.h"
#include "store/DictationQueue.h"
#include "store/Installation.h"

namespace send {

// The current user's Typist Recipients as the user file counts them ("sendcount", clamped to
// 0 … kMaxRecipients so a damaged count never drives a long loop).
inline constexpr int32_t kMaxRecipients = 10000;
int32_t RecipientCount(const store::Installation& installation);

// The recipient "Send (Default Recipient)" uses: "senddefault" while it names one of the
// recipients, else recipient 0.
int32_t DefaultRecipient(const store::Installation& installation);

// Recipient `index` of the current user; the defaults of a new record when its file is missing
// or unreadable.
RecipientRecord LoadUserRecipient(const store::Installation& installation, int32_t index);

// Moves dictation `number` of the current user to the Sent folder and queues it for
// recipient `recipient`, whose list line (without the DEFAULT mark) goes into its info file.
// A dictation the queue cannot take stays in the Current folder (see store::MoveToSent).
store::EnqueueResult HandToSendQueue(const store::Installation& installation, int32_t number,
                                     int32_t recipient, store::DictationQueue& queue);

// The lines of the recipient lists in number order, the default one marked "DEFAULT".
std::vector<std::string> DescribeUserRecipients(const store::Installation& installation);

}  // namespace send
