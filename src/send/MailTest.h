#pragma once

#include <string>

#include "send/MailMessage.h"

namespace send {

// The short message an author sends to check the e-mail set-up: no attachment.
MailMessage MailTestMessage(const std::string& host, const std::string& to,
                            const std::string& from);

}  // namespace send
