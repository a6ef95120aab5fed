#include "send/SmtpClient.h"

#include <unistd.h>

#include <charconv>
#include <system_error>

#include "platform/HostResolver.h"
#include "platform/TcpConnection.h"
#include "send/MailTexts.h"
#include "send/MimeMessage.h"

namespace send {

namespace {

constexpr size_t kMaxLocalName = 260;

void Note(const SmtpOptions& options, std::string_view text) {
    if (options.transcript) options.transcript->Note(text);
}

// Dot-stuffs the message on its way into the connection and reports its progress.
class DataOutput : public MessageOutput {
  public:
    explicit DataOutput(SmtpConnection& connection) : m_connection(connection), m_dots(m_raw) {}
    bool Write(std::string_view bytes) override { return m_dots.Write(bytes); }

  private:
    class Raw : public MessageOutput {
      public:
        explicit Raw(SmtpConnection& connection) : m_connection(connection) {}
        bool Write(std::string_view bytes) override { return m_connection.SendAll(bytes); }

      private:
        SmtpConnection& m_connection;
    };
    SmtpConnection& m_connection;
    Raw m_raw{m_connection};
    DotStuffingOutput m_dots;
};

// Holds the dialogue over an open connection; true when the message was accepted.
bool HoldConversation(SmtpConnection& connection, const ProgressSpan& progress,
                      const MailMessage& message, const MailHostAddress& host,
                      const SmtpOptions& options) {
    const platform::StopQuery stop = [&progress] { return progress.StopRequested(); };
    SmtpEnvelope envelope{.localName = LocalHostName(),
                          .from = message.from,
                          .to = message.to,
                          .security = options.security,
                          .user = options.user,
                          .password = options.password};
    SmtpConversation conversation(std::move(envelope), stop);
    SmtpAction action = conversation.Start();
    for (;;) {
        if (action.progress >= 0) progress.Report(action.progress);
        switch (action.kind) {
            case SmtpAction::Kind::kReadReply:
            case SmtpAction::Kind::kSendCommand: {
                if (action.kind == SmtpAction::Kind::kSendCommand) {
                    if (options.transcript)
                        options.transcript->Sent(action.secret
                                                     ? std::string_view("(login hidden)\r\n")
                                                     : std::string_view(action.command));
                    // A command that did not go shows as a missing reply.
                    (void)connection.SendAll(action.command);
                }
                const SmtpReply reply = connection.ReadReply();
                if (options.transcript) options.transcript->Received(reply);
                action = conversation.OnReply(reply);
                break;
            }
            case SmtpAction::Kind::kStartTls: {
                std::string failure;
                const bool secured = connection.StartTls(host.name, options.trustFile, &failure);
                Note(options,
                     secured ? "secure connection made" : "no secure connection: " + failure);
                action = conversation.OnTlsStarted(secured, failure);
                break;
            }
            case SmtpAction::Kind::kSendMessage: {
                DataOutput output(connection);
                const MessageStatus status = WriteMailMessage(
                    message, output, [&progress](double value) { progress.Report(value); });
                Note(options, "message sent");
                action = status == MessageStatus::kAttachmentUnreadable
                             ? conversation.OnMessageUnreadable()
                             : conversation.OnMessageSent();
                break;
            }
            case SmtpAction::Kind::kFinish:
                if (!conversation.FailureText().empty())
                    progress.ReportError(conversation.FailureText());
                return conversation.Succeeded();
        }
    }
}

// Resolves, connects and talks; reports its own failures. True when the message was accepted.
bool Deliver(const ProgressSpan& progress, const MailMessage& message, const SmtpOptions& options) {
    const platform::StopQuery stop = [&progress] { return progress.StopRequested(); };
    const std::optional<MailHostAddress> host = ParseMailHost(message.host);
    std::vector<platform::NetAddress> addresses;
    if (host)
        addresses = platform::ResolveHost(host->name, host->port, options.timeouts.resolveMs, stop);
    progress.Report(0.05);
    if (addresses.empty()) {
        progress.ReportError(mail_text::kCannotResolve);
        return false;
    }
    if (progress.StopRequested()) return false;
    progress.Report(0.1);

    platform::TcpConnection socket;
    const platform::TcpConnection::ConnectStatus connected =
        socket.Connect(addresses, options.timeouts.connectMs, stop);
    if (connected == platform::TcpConnection::ConnectStatus::kNoSocket) {
        progress.ReportError(mail_text::kNoSocket);
        return false;
    }
    if (connected != platform::TcpConnection::ConnectStatus::kConnected) {
        progress.ReportError(mail_text::kCannotConnect);
        return false;
    }
    Note(options, "connected to " + host->name);
    SmtpConnection connection(std::move(socket), options.timeouts, stop);
    if (options.security == SmtpSecurity::kImplicitTls) {
        std::string failure;
        if (!connection.StartTls(host->name, options.trustFile, &failure)) {
            progress.ReportError(std::string(mail_text::kSecureConnectionFailed) + " (" + failure +
                                 ")");
            return false;
        }
        Note(options, "secure connection made");
    }
    const bool accepted = HoldConversation(connection, progress, message, *host, options);
    progress.Report(0.95);
    connection.Close();
    return accepted;
}

}  // namespace

std::optional<MailHostAddress> ParseMailHost(std::string_view text) {
    MailHostAddress address;
    std::string_view portText;
    if (text.starts_with('[')) {
        const size_t close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        address.name = text.substr(1, close - 1);
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            portText = rest.substr(1);
        }
    } else {
        const size_t colon = text.find(':');
        if (colon != std::string_view::npos &&
            text.find(':', colon + 1) == std::string_view::npos) {
            address.name = text.substr(0, colon);
            portText = text.substr(colon + 1);
        } else {
            address.name = text;  // a name, or a bare IPv6 address
        }
    }
    if (address.name.empty()) return std::nullopt;
    if (!portText.empty() || text.ends_with(':')) {
        unsigned port = 0;
        const auto [end, ec] =
            std::from_chars(portText.data(), portText.data() + portText.size(), port);
        if (ec != std::errc() || end != portText.data() + portText.size() || port == 0 ||
            port > 65535)
            return std::nullopt;
        address.port = static_cast<uint16_t>(port);
    }
    return address;
}

std::string LocalHostName() {
    char name[kMaxLocalName + 1] = {};
    if (::gethostname(name, kMaxLocalName) != 0) return {};
    return name;
}

SendResult SendSmtpMail(const ProgressSpan& progress, const MailMessage& message,
                        const SmtpOptions& options) {
    progress.Report(0);
    if (!HasSafeMailFields(message) || !IsSafeMailField(LocalHostName())) {
        progress.ReportError(mail_text::kRcptToRefused);
        return SendResult::kFailed;
    }
    bool accepted;
    try {
        accepted = Deliver(progress, message, options);
    } catch (const std::system_error&) {
        // No thread for the name look-up: the machine has no room for network work now.
        progress.ReportError(mail_text::kSocketsUnavailable);
        return SendResult::kFailed;
    }
    if (accepted) return SendResult::kSent;
    return progress.StopRequested() ? SendResult::kStopped : SendResult::kFailed;
}

}  // namespace send
