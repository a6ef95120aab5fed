#include "send/SmtpConversation.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <utility>

#include "send/Base64.h"
#include "send/MailTexts.h"

namespace send {

namespace {

constexpr double kStartProgress = 0.15;
constexpr double kQuitProgress = 0.9;

std::string Upper(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

std::string Line(std::string_view text) {
    std::string line(text);
    line += "\r\n";
    return line;
}

}  // namespace

SmtpConversation::SmtpConversation(SmtpEnvelope envelope, platform::StopQuery stop)
    : m_envelope(std::move(envelope)), m_stop(std::move(stop)) {}

SmtpAction SmtpConversation::Start() {
    if (platform::StopAsked(m_stop)) return Finish();
    m_state = State::kGreeting;
    SmtpAction action{.kind = SmtpAction::Kind::kReadReply};
    action.progress = kStartProgress;
    return action;
}

SmtpAction SmtpConversation::OnReply(const SmtpReply& reply) {
    switch (m_state) {
        case State::kGreeting:
            return OnGreeting(reply);
        case State::kHelo:
            return OnHelo(reply);
        case State::kEhlo:
            return OnEhlo(reply);
        case State::kStartTls:
            return OnStartTls(reply);
        case State::kAuthPlain:
            return OnAuthPlain(reply);
        case State::kAuthLogin:
            return OnAuthLogin(reply);
        case State::kAuthUser:
            return OnAuthUser(reply);
        case State::kAuthPassword:
            return OnAuthPassword(reply);
        case State::kMailFrom:
            return OnMailFrom(reply);
        case State::kRcptTo:
            return OnRcptTo(reply);
        case State::kData:
            return OnData(reply);
        case State::kTerminator:
            return OnTerminator(reply);
        case State::kQuit:
            return Finish();  // whatever the server says
        default:
            return Finish();  // a reply nobody asked for
    }
}

SmtpAction SmtpConversation::OnGreeting(const SmtpReply& reply) {
    if (reply.code != 220) return Fail(mail_text::kNotResponding);
    if (m_envelope.security == SmtpSecurity::kNone)
        return Send(State::kHelo, Line("HELO " + m_envelope.localName));
    return Send(State::kEhlo, Line("EHLO " + Greeting()));
}

SmtpAction SmtpConversation::OnHelo(const SmtpReply& reply) {
    if (reply.code != 250) return Fail(mail_text::kHeloRefused);
    return SendMailFrom();
}

SmtpAction SmtpConversation::OnEhlo(const SmtpReply& reply) {
    if (reply.code != 250) return Fail(mail_text::kHeloRefused);
    // The first line greets; each further one names an extension and its parameters.
    m_offersStartTls = m_offersPlain = m_offersLogin = false;
    for (size_t i = 1; i < reply.lines.size(); ++i) {
        std::istringstream words(Upper(reply.lines[i]));
        std::string keyword;
        words >> keyword;
        if (keyword == "STARTTLS") m_offersStartTls = true;
        // "AUTH PLAIN LOGIN", and the older "AUTH=PLAIN LOGIN".
        if (keyword != "AUTH" && !keyword.starts_with("AUTH=")) continue;
        std::string mechanism = keyword.starts_with("AUTH=") ? keyword.substr(5) : std::string();
        do {
            if (mechanism == "PLAIN") m_offersPlain = true;
            if (mechanism == "LOGIN") m_offersLogin = true;
        } while (words >> mechanism);
    }
    if (m_envelope.security == SmtpSecurity::kStartTls && !m_secured) {
        if (!m_offersStartTls) return Fail(mail_text::kStartTlsRefused);
        return Send(State::kStartTls, Line("STARTTLS"));
    }
    return LogInOrSendFrom();
}

SmtpAction SmtpConversation::OnStartTls(const SmtpReply& reply) {
    if (reply.code != 220) return Fail(mail_text::kStartTlsRefused);
    m_state = State::kTlsHandshake;
    return SmtpAction{.kind = SmtpAction::Kind::kStartTls};
}

SmtpAction SmtpConversation::OnTlsStarted(bool secured, std::string_view failure) {
    if (m_state != State::kTlsHandshake) return Finish();
    if (!secured) {
        std::string text(mail_text::kSecureConnectionFailed);
        if (!failure.empty()) text += " (" + std::string(failure) + ")";
        return Fail(text);
    }
    m_secured = true;
    // What the server offered before the upgrade no longer counts.
    return Send(State::kEhlo, Line("EHLO " + Greeting()));
}

SmtpAction SmtpConversation::LogInOrSendFrom() {
    if (m_envelope.user.empty()) return SendMailFrom();
    if (m_offersPlain) {
        std::string credentials;
        credentials.push_back('\0');
        credentials += m_envelope.user;
        credentials.push_back('\0');
        credentials += m_envelope.password;
        return Send(State::kAuthPlain, Line("AUTH PLAIN " + Base64Text(credentials)), true);
    }
    if (m_offersLogin) return Send(State::kAuthLogin, Line("AUTH LOGIN"));
    return Fail(mail_text::kAuthUnavailable);
}

SmtpAction SmtpConversation::OnAuthPlain(const SmtpReply& reply) {
    if (reply.code != 235) return Fail(mail_text::kLoginRefused);
    return SendMailFrom();
}

SmtpAction SmtpConversation::OnAuthLogin(const SmtpReply& reply) {
    if (reply.code != 334) return Fail(mail_text::kAuthUnavailable);
    return Send(State::kAuthUser, Line(Base64Text(m_envelope.user)));
}

SmtpAction SmtpConversation::OnAuthUser(const SmtpReply& reply) {
    if (reply.code != 334) return Fail(mail_text::kLoginRefused);
    return Send(State::kAuthPassword, Line(Base64Text(m_envelope.password)), true);
}

SmtpAction SmtpConversation::OnAuthPassword(const SmtpReply& reply) {
    if (reply.code != 235) return Fail(mail_text::kLoginRefused);
    return SendMailFrom();
}

SmtpAction SmtpConversation::SendMailFrom() {
    return Send(State::kMailFrom, Line("MAIL FROM:<" + m_envelope.from + ">"));
}

SmtpAction SmtpConversation::OnMailFrom(const SmtpReply& reply) {
    if (reply.code != 250) return Fail(mail_text::kMailFromRefused);
    return Send(State::kRcptTo, Line("RCPT TO:<" + m_envelope.to + ">"));
}

SmtpAction SmtpConversation::OnRcptTo(const SmtpReply& reply) {
    if (reply.code != 250 && reply.code != 251) return Fail(mail_text::kRcptToRefused);
    if (platform::StopAsked(m_stop)) return Quit(false);
    return Send(State::kData, Line("DATA"));
}

SmtpAction SmtpConversation::OnData(const SmtpReply& reply) {
    if (reply.code != 354) return Fail(mail_text::kDataRefused);
    m_state = State::kMessage;
    return SmtpAction{.kind = SmtpAction::Kind::kSendMessage};
}

SmtpAction SmtpConversation::OnMessageSent() {
    if (m_state != State::kMessage) return Finish();
    return Send(State::kTerminator, "\r\n.\r\n");
}

SmtpAction SmtpConversation::OnMessageUnreadable() {
    // Leaving without the terminator makes the server throw the message away.
    if (m_state != State::kMessage) return Finish();
    return Fail(mail_text::kAttachmentUnreadable);
}

SmtpAction SmtpConversation::OnTerminator(const SmtpReply& reply) {
    if (reply.code != 250) return Fail(mail_text::kTerminatorRefused);
    return Quit(true);
}

SmtpAction SmtpConversation::Send(State next, std::string command, bool secret) {
    m_state = next;
    SmtpAction action{.kind = SmtpAction::Kind::kSendCommand, .command = std::move(command)};
    action.secret = secret;
    return action;
}

SmtpAction SmtpConversation::Fail(std::string_view text) {
    m_failure = text;
    m_succeeded = false;
    return Finish();
}

SmtpAction SmtpConversation::Quit(bool succeeded) {
    m_succeeded = succeeded;
    SmtpAction action = Send(State::kQuit, Line("QUIT"));
    action.progress = kQuitProgress;
    return action;
}

SmtpAction SmtpConversation::Finish() {
    m_state = State::kDone;
    return SmtpAction{.kind = SmtpAction::Kind::kFinish};
}

std::string SmtpConversation::Greeting() const {
    // EHLO needs a name; HELO keeps whatever the machine gave.
    return m_envelope.localName.empty() ? std::string("localhost") : m_envelope.localName;
}

}  // namespace send
