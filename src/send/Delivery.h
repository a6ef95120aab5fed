#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "send/ProgressSpan.h"
#include "send/RecipientRecord.h"
#include "send/SendResult.h"

namespace send {

// What a delivery step is given: the prepared file (a container or a WAV file in the sender's
// Sent folder), the recipient, the number of the user who queued the dictation, and the
// dictation's name (its info file's "name", which the e-mail names).
struct DeliveryJob {
    const std::string& file;
    const RecipientRecord& recipient;
    uint32_t userNumber;
    const ItemProgress& item;
    std::string_view dictationName{};
};

// One way of handing a prepared file to a typist (e-mail, a folder, a server). A step deletes
// the prepared file once it has used it where its method says so, reports its own errors
// through the item's services and gives the outcome.
class Delivery {
  public:
    virtual ~Delivery() = default;
    [[nodiscard]] virtual SendResult Deliver(const DeliveryJob& job) = 0;
};

// A method this build cannot deliver by: the item fails with `text` for the author, and the
// prepared file is deleted.
class UnavailableDelivery : public Delivery {
  public:
    explicit UnavailableDelivery(std::string_view text) : m_text(text) {}
    SendResult Deliver(const DeliveryJob& job) override;

  private:
    std::string m_text;
};

}  // namespace send
