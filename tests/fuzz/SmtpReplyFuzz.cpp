// What a mail server sends, as any bytes: the reply reader gives the same replies however the
// bytes are cut into reads, keeps within its bounds, and the mail dialogue fed those replies
// ends after a bounded number of steps without ever sending a password in a command that is
// not marked secret or a line break inside a command.
//
// The first input byte chooses the security, the login and how the bytes are cut; the rest
// is the server's byte stream.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

#include "FuzzSupport.h"
#include "send/Base64.h"
#include "send/SmtpConversation.h"
#include "send/SmtpReply.h"

namespace {

constexpr std::string_view kUser = "fuzz-user";
constexpr std::string_view kPassword = "fuzz-password";

bool SameReply(const send::SmtpReply& a, const send::SmtpReply& b) {
    return a.code == b.code && a.lines == b.lines;
}

std::deque<send::SmtpReply> AllReplies(send::SmtpReplyReader& reader) {
    std::deque<send::SmtpReply> replies;
    while (reader.HasReply()) replies.push_back(reader.TakeReply());
    return replies;
}

// A command that shows the password only when it is marked secret, and is one line.
void CheckCommand(const send::SmtpAction& action) {
    const std::string& command = action.command;
    if (command == "\r\n.\r\n") return;  // the message's terminator
    FUZZ_CHECK(command.size() >= 2 && command.ends_with("\r\n"));
    FUZZ_CHECK(command.find_first_of("\r\n") == command.size() - 2);
    if (action.secret) return;
    FUZZ_CHECK(command.find(kPassword) == std::string::npos);
    FUZZ_CHECK(command.find(send::Base64Text(kPassword)) == std::string::npos);
    std::string plain(1, '\0');
    plain += std::string(kUser) + '\0' + std::string(kPassword);
    FUZZ_CHECK(command.find(send::Base64Text(plain)) == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t choice = data[0];
    const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);

    // The replies from all the bytes at once, and from reads of 1 to 8 bytes.
    send::SmtpReplyReader whole;
    whole.Feed(stream);
    const std::deque<send::SmtpReply> replies = AllReplies(whole);
    send::SmtpReplyReader pieces;
    const size_t piece = 1 + (choice >> 5);
    std::deque<send::SmtpReply> cut;
    for (size_t at = 0; at < stream.size(); at += piece) {
        pieces.Feed(stream.substr(at, piece));
        for (send::SmtpReply& reply : AllReplies(pieces)) cut.push_back(std::move(reply));
    }
    FUZZ_CHECK(std::equal(replies.begin(), replies.end(), cut.begin(), cut.end(), SameReply));
    FUZZ_CHECK(whole.HasPartialInput() == pieces.HasPartialInput());
    for (const send::SmtpReply& reply : replies) {
        FUZZ_CHECK(!reply.lines.empty() && reply.lines.size() <= send::SmtpReplyReader::kMaxLines);
        for (const std::string& line : reply.lines)
            FUZZ_CHECK(line.size() <= send::SmtpReplyReader::kMaxLineLength);
    }

    // The dialogue, given these replies in turn until they run out (as a closed connection).
    send::SmtpEnvelope envelope{
        .localName = "fuzz.example", .from = "author@example.org", .to = "typist@example.org"};
    envelope.security = static_cast<send::SmtpSecurity>(choice % 3);
    if (choice & 4) {
        envelope.user = kUser;
        envelope.password = kPassword;
    }
    const bool tlsFails = (choice & 8) != 0;
    send::SmtpConversation conversation(envelope, {});
    send::SmtpAction action = conversation.Start();
    bool messageSent = false;
    // Greeting, HELO or two EHLOs, STARTTLS, three login steps, MAIL, RCPT, DATA, the end
    // of the message and QUIT: far fewer than this.
    int steps = 0;
    for (; action.kind != send::SmtpAction::Kind::kFinish && steps < 32; ++steps) {
        switch (action.kind) {
            case send::SmtpAction::Kind::kSendCommand:
                CheckCommand(action);
                [[fallthrough]];
            case send::SmtpAction::Kind::kReadReply: {
                send::SmtpReply reply;  // "no reply" once the server has said everything
                if (!cut.empty()) {
                    reply = std::move(cut.front());
                    cut.pop_front();
                }
                action = conversation.OnReply(reply);
                break;
            }
            case send::SmtpAction::Kind::kStartTls:
                action = tlsFails ? conversation.OnTlsStarted(false, "handshake failed")
                                  : conversation.OnTlsStarted(true);
                break;
            case send::SmtpAction::Kind::kSendMessage:
                messageSent = true;
                action = conversation.OnMessageSent();
                break;
            case send::SmtpAction::Kind::kFinish:
                break;
        }
    }
    FUZZ_CHECK(action.kind == send::SmtpAction::Kind::kFinish);
    // Success only for a message that went out, and a failure always says why.
    FUZZ_CHECK(!conversation.Succeeded() || messageSent);
    FUZZ_CHECK(conversation.Succeeded() == conversation.FailureText().empty());
    return 0;
}
