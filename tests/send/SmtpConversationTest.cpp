#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "send/MailTexts.h"
#include "send/SmtpConversation.h"

namespace {

using send::SmtpAction;
using send::SmtpConversation;
using send::SmtpEnvelope;
using send::SmtpReply;
using send::SmtpSecurity;
namespace text = send::mail_text;
using Kind = SmtpAction::Kind;

// Plays a server's replies to the dialogue and keeps what the client sent, as a transcript of
// "C: command" lines and markers for the other actions.
struct Played {
    std::vector<std::string> transcript;
    bool succeeded = false;
    std::string failure;
    std::vector<double> progress;
};

SmtpReply Reply(const std::string& lines) {
    SmtpReply reply;
    size_t start = 0;
    while (start < lines.size()) {
        size_t end = lines.find('|', start);
        if (end == std::string::npos) end = lines.size();
        const std::string line = lines.substr(start, end - start);
        reply.code = std::atoi(line.c_str());
        reply.lines.push_back(line.size() > 4 ? line.substr(4) : "");
        start = end + 1;
    }
    return reply;
}

constexpr int kNoStop = -1;

// `replies`: one entry per reply the server gives, lines separated by "|"; "" is no reply. A
// stop is asked for once `stopAfter` replies have been given; `tlsWorks` is what the secure
// connection does when asked.
Played Play(SmtpEnvelope envelope, const std::vector<std::string>& replies, int stopAfter = kNoStop,
            bool tlsWorks = true, bool attachmentReadable = true) {
    Played played;
    size_t next = 0;
    SmtpConversation conversation(std::move(envelope), [&] {
        return stopAfter != kNoStop && next >= static_cast<size_t>(stopAfter);
    });
    SmtpAction action = conversation.Start();
    for (int guard = 0; guard < 100 && action.kind != Kind::kFinish; ++guard) {
        if (action.progress >= 0) played.progress.push_back(action.progress);
        switch (action.kind) {
            case Kind::kSendCommand: {
                std::string line = action.command;
                if (line.ends_with("\r\n")) line.resize(line.size() - 2);
                played.transcript.push_back(action.secret ? "C: (secret) " + line : "C: " + line);
                [[fallthrough]];
            }
            case Kind::kReadReply: {
                const std::string reply = next < replies.size() ? replies[next++] : "";
                action = conversation.OnReply(reply.empty() ? SmtpReply{} : Reply(reply));
                break;
            }
            case Kind::kStartTls:
                played.transcript.push_back("<tls>");
                action =
                    conversation.OnTlsStarted(tlsWorks, tlsWorks ? "" : "self-signed certificate");
                break;
            case Kind::kSendMessage:
                played.transcript.push_back("<message>");
                action = attachmentReadable ? conversation.OnMessageSent()
                                            : conversation.OnMessageUnreadable();
                break;
            case Kind::kFinish:
                break;
        }
    }
    played.succeeded = conversation.Succeeded();
    played.failure = conversation.FailureText();
    return played;
}

SmtpEnvelope Plain() {
    return SmtpEnvelope{
        .localName = "desk", .from = "author@example.org", .to = "typist@example.net"};
}

const std::vector<std::string> kAccepting = {
    "220 mail.example ready", "250 hello",  "250 ok", "250 ok",
    "354 go ahead",           "250 queued", "221 bye"};

TEST(SmtpConversation, TheDialogueSendsTheCommandsInOrder) {
    const Played played = Play(Plain(), kAccepting);
    EXPECT_TRUE(played.succeeded);
    EXPECT_EQ(played.failure, "");
    EXPECT_EQ(played.transcript,
              (std::vector<std::string>{"C: HELO desk", "C: MAIL FROM:<author@example.org>",
                                        "C: RCPT TO:<typist@example.net>", "C: DATA", "<message>",
                                        "C: \r\n.", "C: QUIT"}));
    EXPECT_EQ(played.progress, (std::vector<double>{0.15, 0.9}));
}

TEST(SmtpConversation, EveryRefusalEndsWithItsTextAndWithoutQuit) {
    struct Case {
        std::vector<std::string> replies;
        std::string_view failure;
        size_t commandsSent;
    };
    const Case cases[] = {
        {{"554 go away"}, text::kNotResponding, 0},
        {{""}, text::kNotResponding, 0},
        {{"220 hi", "500 what"}, text::kHeloRefused, 1},
        {{"220 hi", "250 hello", "550 no"}, text::kMailFromRefused, 2},
        {{"220 hi", "250 hello", "250 ok", "550 no such user"}, text::kRcptToRefused, 3},
        {{"220 hi", "250 hello", "250 ok", "250 ok", "503 no"}, text::kDataRefused, 4},
        {{"220 hi", "250 hello", "250 ok", "250 ok", "354 go", "552 too big"},
         text::kTerminatorRefused,
         5},
        {{"220 hi", "250 hello", "250 ok", "250 ok", "354 go", ""}, text::kTerminatorRefused, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        const Played played = Play(Plain(), c.replies);
        EXPECT_FALSE(played.succeeded);
        EXPECT_EQ(played.failure, c.failure);
        size_t commands = 0;
        for (const std::string& line : played.transcript) commands += line.starts_with("C: ");
        EXPECT_EQ(commands, c.commandsSent);
        EXPECT_NE(played.transcript.empty() ? "" : played.transcript.back(), "C: QUIT");
    }
}

TEST(SmtpConversation, ARecipientAcceptedWith251IsFine) {
    std::vector<std::string> replies = kAccepting;
    replies[3] = "251 user not local; will forward";
    EXPECT_TRUE(Play(Plain(), replies).succeeded);
}

TEST(SmtpConversation, AGreetingOfTwoLinesDoesNotSpoilTheNextReply) {
    std::vector<std::string> replies = kAccepting;
    replies[0] = "220-mail.example|220 ";
    const Played played = Play(Plain(), replies);
    EXPECT_TRUE(played.succeeded) << played.failure;
}

TEST(SmtpConversation, AnEmptySenderIsSentAsAnEmptyPath) {
    SmtpEnvelope envelope = Plain();
    envelope.from.clear();
    EXPECT_EQ(Play(envelope, kAccepting).transcript.at(1), "C: MAIL FROM:<>");
}

TEST(SmtpConversation, AStopBeforeTheGreetingEndsWithoutAWord) {
    const Played played = Play(Plain(), kAccepting, /*stopAfter=*/0);
    EXPECT_FALSE(played.succeeded);
    EXPECT_EQ(played.failure, "");
    EXPECT_TRUE(played.transcript.empty());
}

TEST(SmtpConversation, AStopOnceTheRecipientIsAcceptedQuitsInsteadOfSendingTheMessage) {
    const Played played = Play(Plain(), {"220 hi", "250 hello", "250 ok", "250 ok", "221 bye"},
                               /*stopAfter=*/4);
    EXPECT_FALSE(played.succeeded);
    EXPECT_EQ(played.failure, "");
    ASSERT_FALSE(played.transcript.empty());
    EXPECT_EQ(played.transcript.back(), "C: QUIT");
    EXPECT_EQ(std::count(played.transcript.begin(), played.transcript.end(), "C: DATA"), 0);
}

TEST(SmtpConversation, AnUnreadableAttachmentLeavesWithoutTheTerminator) {
    const Played played = Play(Plain(), kAccepting, kNoStop, true, /*attachmentReadable=*/false);
    EXPECT_FALSE(played.succeeded);
    EXPECT_EQ(played.failure, text::kAttachmentUnreadable);
    EXPECT_EQ(played.transcript.back(), "<message>");
}

SmtpEnvelope Secure(std::string user = {}) {
    SmtpEnvelope envelope = Plain();
    envelope.security = SmtpSecurity::kStartTls;
    envelope.user = std::move(user);
    envelope.password = "s3cret";
    return envelope;
}

TEST(SmtpConversation, StartTlsGreetsAgainAndLogsInWithPlainWhenOffered) {
    const Played played =
        Play(Secure("bob"), {"220 hi", "250-mail.example|250-STARTTLS|250 SIZE 100", "220 go",
                             "250-mail.example|250-AUTH LOGIN PLAIN|250 HELP", "235 welcome",
                             "250 ok", "250 ok", "354 go", "250 queued", "221 bye"});
    EXPECT_TRUE(played.succeeded) << played.failure;
    EXPECT_EQ(
        played.transcript,
        (std::vector<std::string>{
            "C: EHLO desk", "C: STARTTLS", "<tls>", "C: EHLO desk",
            "C: (secret) AUTH PLAIN AGJvYgBzM2NyZXQ=", "C: MAIL FROM:<author@example.org>",
            "C: RCPT TO:<typist@example.net>", "C: DATA", "<message>", "C: \r\n.", "C: QUIT"}));
}

TEST(SmtpConversation, LoginIsUsedWhenPlainIsNot) {
    const Played played =
        Play(Secure("bob"),
             {"220 hi", "250-x|250 STARTTLS", "220 go", "250-x|250-AUTH=LOGIN", "334 VXNlcm5hbWU6",
              "334 UGFzc3dvcmQ6", "235 ok", "250 ok", "250 ok", "354 go", "250 queued", "221 bye"});
    EXPECT_TRUE(played.succeeded) << played.failure;
    EXPECT_EQ(played.transcript.at(4), "C: AUTH LOGIN");
    EXPECT_EQ(played.transcript.at(5), "C: Ym9i");
    EXPECT_EQ(played.transcript.at(6), "C: (secret) czNjcmV0");
}

TEST(SmtpConversation, SecureConnectionFailures) {
    struct Case {
        const char* name;
        std::string user;
        std::vector<std::string> replies;
        bool tlsWorks;
        std::string failure;
    };
    const std::string ehloTls = "250-x|250 STARTTLS";
    const Case cases[] = {
        {"not offered",
         "",
         {"220 hi", "250-x|250 SIZE 10"},
         true,
         std::string(text::kStartTlsRefused)},
        {"refused",
         "",
         {"220 hi", ehloTls, "454 not now"},
         true,
         std::string(text::kStartTlsRefused)},
        {"handshake",
         "",
         {"220 hi", ehloTls, "220 go"},
         false,
         std::string(text::kSecureConnectionFailed) + " (self-signed certificate)"},
        {"no mechanism",
         "bob",
         {"220 hi", ehloTls, "220 go", "250-x|250 AUTH CRAM-MD5"},
         true,
         std::string(text::kAuthUnavailable)},
        {"wrong password",
         "bob",
         {"220 hi", ehloTls, "220 go", "250-x|250 AUTH PLAIN", "535 no"},
         true,
         std::string(text::kLoginRefused)},
        {"EHLO refused", "", {"220 hi", "502 no"}, true, std::string(text::kHeloRefused)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Played played = Play(Secure(c.user), c.replies, kNoStop, c.tlsWorks);
        EXPECT_FALSE(played.succeeded);
        EXPECT_EQ(played.failure, c.failure);
        for (const std::string& line : played.transcript) {
            EXPECT_NE(line, "C: MAIL FROM:<author@example.org>");
        }
    }
}

TEST(SmtpConversation, ImplicitTlsStartsWithEhloAndNeedsNoUpgrade) {
    SmtpEnvelope envelope = Plain();
    envelope.security = SmtpSecurity::kImplicitTls;
    const Played played = Play(envelope, {"220 hi", "250-x|250 SIZE 10", "250 ok", "250 ok",
                                          "354 go", "250 queued", "221 bye"});
    EXPECT_TRUE(played.succeeded) << played.failure;
    EXPECT_EQ(played.transcript.front(), "C: EHLO desk");
}

}  // namespace
