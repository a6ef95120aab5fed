#pragma once

#include <string>
#include <string_view>

#include "platform/StopQuery.h"
#include "send/SmtpReply.h"

namespace send {

// How the connection to the mail host is protected: not at all (the plain dialogue with
// HELO), upgraded with STARTTLS after EHLO, or secure from the first byte (the driver starts
// TLS before the greeting).
enum class SmtpSecurity { kNone, kStartTls, kImplicitTls };

// What one mail dialogue needs to know.
struct SmtpEnvelope {
    std::string localName{};  // this machine's name for HELO / EHLO
    std::string from{};       // the author's address; may be empty
    std::string to{};
    SmtpSecurity security = SmtpSecurity::kNone;
    std::string user{};  // empty: no login
    std::string password{};
};

// What the driver does next.
struct SmtpAction {
    enum class Kind {
        kReadReply,    // read one reply and give it to OnReply
        kSendCommand,  // send `command`, then read one reply and give it to OnReply
        kStartTls,     // make the connection secure, then call OnTlsStarted
        kSendMessage,  // send the message text, then call OnMessageSent or OnMessageUnreadable
        kFinish,       // close the connection; Succeeded() and FailureText() tell the outcome
    };
    Kind kind = Kind::kFinish;
    std::string command{};  // the bytes to send, line end included
    bool secret = false;    // the command carries a password: never show it
    double progress = -1;   // when ≥ 0, the step's progress to report before acting
};

// The mail dialogue as a state machine: it is told each reply and answers with what to send,
// and holds no connection of its own. One function per reply; the state changes only through
// Send and the endings.
//
// Every refusal ends the dialogue at once with its text and without QUIT; a stop request
// before the first reply ends it without a text, and one after the recipient was accepted
// ends it with QUIT instead of the message. Replies of several lines arrive whole.
class SmtpConversation {
  public:
    SmtpConversation(SmtpEnvelope envelope, platform::StopQuery stop);

    SmtpAction Start();
    SmtpAction OnReply(const SmtpReply& reply);
    // `failure` says why the secure connection could not be made.
    SmtpAction OnTlsStarted(bool secured, std::string_view failure = {});
    SmtpAction OnMessageSent();
    SmtpAction OnMessageUnreadable();

    bool Succeeded() const { return m_succeeded; }
    // The text for the author when the dialogue failed; empty for a success and a stop.
    const std::string& FailureText() const { return m_failure; }

  private:
    enum class State {
        kIdle,
        kGreeting,
        kHelo,
        kEhlo,
        kStartTls,
        kTlsHandshake,
        kAuthPlain,
        kAuthLogin,
        kAuthUser,
        kAuthPassword,
        kMailFrom,
        kRcptTo,
        kData,
        kMessage,
        kTerminator,
        kQuit,
        kDone,
    };

    SmtpAction OnGreeting(const SmtpReply& reply);
    SmtpAction OnHelo(const SmtpReply& reply);
    SmtpAction OnEhlo(const SmtpReply& reply);
    SmtpAction OnStartTls(const SmtpReply& reply);
    SmtpAction OnAuthPlain(const SmtpReply& reply);
    SmtpAction OnAuthLogin(const SmtpReply& reply);
    SmtpAction OnAuthUser(const SmtpReply& reply);
    SmtpAction OnAuthPassword(const SmtpReply& reply);
    SmtpAction OnMailFrom(const SmtpReply& reply);
    SmtpAction OnRcptTo(const SmtpReply& reply);
    SmtpAction OnData(const SmtpReply& reply);
    SmtpAction OnTerminator(const SmtpReply& reply);

    SmtpAction LogInOrSendFrom();
    SmtpAction SendMailFrom();
    SmtpAction Send(State next, std::string command, bool secret = false);
    SmtpAction Fail(std::string_view text);
    SmtpAction Quit(bool succeeded);
    SmtpAction Finish();
    std::string Greeting() const;

    SmtpEnvelope m_envelope;
    platform::StopQuery m_stop;
    State m_state = State::kIdle;
    bool m_secured = false;
    bool m_offersStartTls = false;
    bool m_offersPlain = false;
    bool m_offersLogin = false;
    bool m_succeeded = false;
    std::string m_failure;
};

}  // namespace send
