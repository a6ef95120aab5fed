#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "send/MailMessage.h"
#include "send/ProgressSpan.h"
#include "send/SendResult.h"
#include "send/SmtpConnection.h"
#include "send/SmtpConversation.h"

namespace send {

// Sees every line of a mail dialogue as it happens (orvane-tool shows it). Commands that carry
// a password arrive with the password hidden.
class SmtpTranscript {
  public:
    virtual ~SmtpTranscript() = default;
    virtual void Sent(std::string_view command) = 0;
    virtual void Received(const SmtpReply& reply) = 0;
    virtual void Note(std::string_view text) = 0;
};

// How to reach the mail host beyond its name.
struct SmtpOptions {
    SmtpSecurity security = SmtpSecurity::kNone;
    std::string user;  // empty: no login
    std::string password;
    std::string trustFile;  // trusted certificates (PEM); empty: the system's trust store
    SmtpTimeouts timeouts;
    SmtpTranscript* transcript = nullptr;
};

inline constexpr uint16_t kSmtpPort = 25;

struct MailHostAddress {
    std::string name;  // a host name or a numeric address, without brackets
    uint16_t port = kSmtpPort;
};
// "host", "host:port", "[v6 address]" or "[v6 address]:port", and a bare IPv6 address (more
// than one colon, no port). Nothing for an empty name or a port that is not 1 … 65535.
std::optional<MailHostAddress> ParseMailHost(std::string_view text);

// This machine's name for the greeting; empty when it cannot be had.
std::string LocalHostName();

// Sends one message to the mail host through a dialogue of its own: looks up the host,
// connects, talks, closes. Every failure is reported with its text through `progress`; the
// outcome is sent, stopped (a stop was requested; the entry stays queued) or failed. A message
// whose addresses or names hold CR, LF or NUL is refused before anything is sent, as a refused
// recipient.
[[nodiscard]] SendResult SendSmtpMail(const ProgressSpan& progress, const MailMessage& message,
                                      const SmtpOptions& options = {});

}  // namespace send
