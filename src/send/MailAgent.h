#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/StopQuery.h"

namespace send {

// Where the local mail agent is looked for: each folder of the search path (as $PATH writes
// it), then the places mail systems install it.
struct MailAgentSearch {
    std::string path;  // "folder:folder:…"
    std::vector<std::string> fixedPlaces = {"/usr/sbin/sendmail", "/usr/lib/sendmail"};
};
// The search of this process: its $PATH, then the fixed places.
MailAgentSearch DefaultMailAgentSearch();

// The first executable "sendmail" the search finds.
std::optional<std::string> FindMailAgent(const MailAgentSearch& search);

struct MailAgentTimeouts {
    int stallMs = 20000;  // the agent taking no input
    int exitMs = 60000;   // the agent finishing after its input ended
};

enum class MailAgentResult { kAccepted, kRefused, kStopped };

struct MailAgentOptions {
    MailAgentSearch search = DefaultMailAgentSearch();
    MailAgentTimeouts timeouts;
    platform::StopQuery stop;
};

// The recipient as the agent takes it: a leading "SMTP:" scheme (the form the desktop's
// mail hand-off uses) is taken off.
std::string AgentRecipient(const std::string& address);

// The desktop's mail hand-off: gives the message to the local mail agent ("sendmail -t -i",
// started without a shell) as the same MIME message the mail host would get, with LF line
// ends and without an empty From line (the agent fills that in). Accepted means the agent
// exited with status 0. No agent installed, or an address or name holding CR, LF or NUL, gives
// kRefused before anything is started. An agent that stops reading or does not finish within
// the time-outs is ended and the message counts as refused; a stop request ends it too and
// gives kStopped.
[[nodiscard]] MailAgentResult SendMapiMail(const std::string& to, const std::string& from,
                                           std::string_view subject, const std::string& body,
                                           const std::optional<std::string>& attachment,
                                           const MailAgentOptions& options = {});

}  // namespace send
