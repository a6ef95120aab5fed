#pragma once

#include <array>
#include <memory>
#include <string>

#include "send/Delivery.h"
#include "send/SendWorker.h"

namespace send {

// How the worker sends a queued dictation: read the recipient file the entry names, prepare the
// file for that recipient and hand it to the recipient's method of delivery.
class RecipientSender : public DictationSender {
  public:
    // `dataFolder` ends in "/"; the queuing user's details come from its user.dat there.
    explicit RecipientSender(std::string dataFolder);

    // The delivery for a method; the sender keeps it. Methods without one fail with a text
    // saying this build cannot deliver that way.
    void SetDelivery(SendMethod method, std::unique_ptr<Delivery> delivery);

    SendResult Send(const QueueEntry& entry, const ItemProgress& item) override;

  private:
    std::string m_dataFolder;
    std::array<std::unique_ptr<Delivery>, 3> m_deliveries;
};

inline constexpr std::string_view kRecipientUnreadableText =
    "Unable to read the Typist Recipient this dictation was sent to. The recipient may have "
    "been deleted. The dictation stays in your Sent folder; recover it and send it again.";
inline constexpr std::string_view kUnknownMethodText =
    "The Typist Recipient this dictation was sent to has no valid send method. Please check "
    "the Recipient Send Settings and send the dictation again.";

}  // namespace send
