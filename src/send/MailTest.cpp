#include "send/MailTest.h"

namespace send {

MailMessage MailTestMessage(const std::string& host, const std::string& to,
                            const std::string& from) {
    return MailMessage{.to = to,
                       .from = from,
                       .subject = "Orvane Test Message",
                       .body =
                           "This is a test message from Orvane.\r\n\r\nIt arrived, so dictations "
                           "sent by e-mail through this mail host will arrive too.\r\n",
                       .attachments = {},
                       .host = host};
}

}  // namespace send
