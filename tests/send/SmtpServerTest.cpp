#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "LoopbackSockets.h"
#include "MailPeer.h"
#include "MailServices.h"
#include "send/MailTexts.h"
#include "send/SmtpClient.h"
#include "support/TestFolder.h"

// SendSmtpMail against real servers on loopback: aiosmtpd, which parses what it gets, and a
// scripted server that answers fixed lines and writes down what it was sent.
namespace {

using mail_testing::MailPeer;
using mail_testing::MailServices;
using send::SendResult;
using testing_support::ReadFile;
using testing_support::TestFolder;
using testing_support::WriteFile;
namespace text = send::mail_text;
using Clock = std::chrono::steady_clock;

std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

std::map<std::string, std::string> ReadFields(const std::string& path) {
    std::map<std::string, std::string> fields;
    std::istringstream lines(ReadFile(path));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos) fields[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return fields;
}

std::string WithoutReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}

bool WaitForFile(const std::string& path) {
    for (int i = 0; i < 200; ++i) {
        if (std::filesystem::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

class MailServer : public testing::Test {
  protected:
    void SetUp() override {
        const std::string reason = mail_testing::PeerUnavailableReason();
        if (!reason.empty()) GTEST_SKIP() << reason;
    }

    send::MailMessage Message(const std::string& host, const std::string& attachment = {}) {
        send::MailMessage message{.to = "typist@example.net",
                                  .from = "author@example.org",
                                  .subject = "Orvane Dictation",
                                  .body = "File: Letter\r\n.starts with a dot\r\nEnd",
                                  .attachments = {},
                                  .host = host};
        if (!attachment.empty()) message.attachments.push_back(attachment);
        return message;
    }

    SendResult Send(const send::MailMessage& message, const send::SmtpOptions& options = {}) {
        return send::SendSmtpMail(send::ProgressSpan(m_services, 0.5, 0.5), message, options);
    }

    // A scripted server for one connection; `steps` as mail_peer.py describes them.
    std::unique_ptr<MailPeer> Script(const std::vector<std::string>& steps) {
        std::string script;
        for (const std::string& step : steps) script += step + "\n";
        WriteFile(m_folder.Path("script"), script);
        auto peer = std::make_unique<MailPeer>(
            std::vector<std::string>{"script", m_folder.Path("script"), Transcript()});
        EXPECT_NE(peer->Port(), 0) << peer->FirstLine();
        return peer;
    }
    std::string Transcript() const { return m_folder.Path("transcript"); }
    std::string Host(const MailPeer& peer) const {
        return "127.0.0.1:" + std::to_string(peer.Port());
    }

    TestFolder m_folder;
    MailServices m_services;
};

TEST_F(MailServer, AMessageWithItsAttachmentArrivesWholeAtARealServer) {
    const std::string attachment = RandomBytes(200001, 1);
    WriteFile(m_folder.Path("dct00001-00002.dct"), attachment);
    MailPeer sink({"sink", m_folder.Path()});
    ASSERT_NE(sink.Port(), 0) << sink.FirstLine();

    const SendResult result = Send(
        Message("localhost:" + std::to_string(sink.Port()), m_folder.Path("dct00001-00002.dct")));
    EXPECT_EQ(result, SendResult::kSent);
    EXPECT_TRUE(m_services.errors.empty()) << m_services.errors.front();
    ASSERT_TRUE(WaitForFile(m_folder.Path("message-1.fields")));

    auto fields = ReadFields(m_folder.Path("message-1.fields"));
    EXPECT_EQ(fields["mail_from"], "author@example.org");
    EXPECT_EQ(fields["rcpt"], "typist@example.net");
    EXPECT_EQ(fields["header.MIME-Version"], "1.0");
    EXPECT_EQ(fields["header.From"], "author@example.org");
    EXPECT_EQ(fields["header.To"], "typist@example.net");
    EXPECT_EQ(fields["header.Subject"], "Orvane Dictation");
    EXPECT_EQ(fields["header.X-Mailer"], "Brellum Software https://orvane.example/");
    EXPECT_EQ(fields["content_type"], "multipart/mixed");
    EXPECT_EQ(fields["defects"], "0");
    EXPECT_EQ(fields["attachment0.filename"], "dct00001-00002.dct");
    EXPECT_EQ(fields["attachment0.type"], "application/octet-stream");
    EXPECT_EQ(fields["attachment0.defects"], "0");
    EXPECT_EQ(WithoutReturns(ReadFile(m_folder.Path("message-1.body"))),
              "File: Letter\n.starts with a dot\nEnd");
    EXPECT_TRUE(ReadFile(m_folder.Path("message-1.attachment-0")) == attachment);

    // Progress climbs through the mail step's half of the item and ends near its end.
    ASSERT_FALSE(m_services.progress.empty());
    EXPECT_DOUBLE_EQ(m_services.progress.front(), 0.5);
    EXPECT_TRUE(std::is_sorted(m_services.progress.begin(), m_services.progress.end()));
    EXPECT_DOUBLE_EQ(m_services.progress.back(), 0.5 + 0.95 * 0.5);
}

TEST_F(MailServer, AnIpv6OnlyServerIsReached) {
    MailPeer sink({"sink", m_folder.Path(), "--ipv6"});
    if (sink.Port() == 0) GTEST_SKIP() << "no IPv6 loopback here: " << sink.FirstLine();
    EXPECT_EQ(Send(Message("[::1]:" + std::to_string(sink.Port()))), SendResult::kSent);
    ASSERT_TRUE(WaitForFile(m_folder.Path("message-1.fields")));
    EXPECT_EQ(ReadFields(m_folder.Path("message-1.fields"))["content_type"], "text/plain");
}

TEST_F(MailServer, TheConversationIsExactlyTheExpectedOne) {
    WriteFile(m_folder.Path("a.dct"), "RIFF");
    const auto peer =
        Script({"send 220-mail.example ESMTP", "send 220 ", "expect", "send 250 hello", "expect",
                "send 250 ok", "expect", "send 251 forwarding", "expect", "send 354 go ahead",
                "data", "send 250 queued", "expect", "send 221 bye", "stall"});
    EXPECT_EQ(Send(Message(Host(*peer), m_folder.Path("a.dct"))), SendResult::kSent);
    EXPECT_TRUE(m_services.errors.empty()) << m_services.errors.front();
    ASSERT_TRUE(WaitForFile(Transcript() + ".data"));
    // Each line as it arrived: the data ends with the empty line before the terminator.
    const std::string b = "gc0p4Jq0M2Yt08jU534c0";
    EXPECT_EQ(ReadFile(Transcript() + ".data"),
              "MIME-Version: 1.0\r\nFrom: author@example.org\r\nTo: typist@example.net\r\n"
              "Subject: Orvane Dictation\r\nX-Mailer: Brellum Software https://orvane.example/\r\n"
              "Content-Type: multipart/mixed; boundary=" +
                  b + "\r\n\r\n--" + b +
                  "\r\n"
                  "Content-Type: text/plain\r\n\r\nFile: Letter\r\n..starts with a dot\r\nEnd\r\n"
                  "--" +
                  b +
                  "\r\nContent-Type: application/octet-stream; name=\"a.dct\"\r\n"
                  "Content-Transfer-Encoding: base64\r\n"
                  "Content-Disposition: attachment; filename=\"a.dct\"\r\n\r\nUklGRg==\r\n\r\n"
                  "--" +
                  b + "--\r\n\r\n");
    EXPECT_TRUE(WaitForFile(Transcript()));
    const std::string transcript = ReadFile(Transcript());
    EXPECT_EQ(transcript.substr(0, transcript.find("<data")),
              "<connected>\nC: HELO " + send::LocalHostName() +
                  "\nC: MAIL FROM:<author@example.org>\nC: RCPT TO:<typist@example.net>\n"
                  "C: DATA\n");
    EXPECT_NE(transcript.find("C: QUIT\n"), std::string::npos);
}

TEST_F(MailServer, EveryRefusalReachesTheAuthorWithItsText) {
    const std::vector<std::string> greet = {"send 220 hi", "expect", "send 250 hello"};
    auto Steps = [&](std::vector<std::string> more) {
        std::vector<std::string> steps = greet;
        steps.insert(steps.end(), more.begin(), more.end());
        return steps;
    };
    struct Case {
        const char* name;
        std::vector<std::string> steps;
        std::string_view text;
    };
    const Case cases[] = {
        {"greeting", {"send 554 no service", "stall"}, text::kNotResponding},
        {"hang-up", {"close"}, text::kNotResponding},
        {"HELO", {"send 220 hi", "expect", "send 501 who", "stall"}, text::kHeloRefused},
        {"MAIL FROM", Steps({"expect", "send 550 no", "stall"}), text::kMailFromRefused},
        {"RCPT TO", Steps({"expect", "send 250 ok", "expect", "send 550 unknown", "stall"}),
         text::kRcptToRefused},
        {"DATA",
         Steps(
             {"expect", "send 250 ok", "expect", "send 250 ok", "expect", "send 554 no", "stall"}),
         text::kDataRefused},
        {"terminator",
         Steps({"expect", "send 250 ok", "expect", "send 250 ok", "expect", "send 354 go", "data",
                "send 552 too big", "stall"}),
         text::kTerminatorRefused},
        {"closed in the data",
         Steps({"expect", "send 250 ok", "expect", "send 250 ok", "expect", "send 354 go",
                "readbytes 1000", "close"}),
         text::kTerminatorRefused},
    };
    WriteFile(m_folder.Path("big.dct"), RandomBytes(4 << 20, 2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_services.errors.clear();
        std::filesystem::remove(Transcript());
        const auto peer = Script(c.steps);
        const auto start = Clock::now();
        EXPECT_EQ(Send(Message(Host(*peer), m_folder.Path("big.dct"))), SendResult::kFailed);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(m_services.errors, std::vector<std::string>{std::string(c.text)});
        EXPECT_TRUE(WaitForFile(Transcript()));
        EXPECT_EQ(ReadFile(Transcript()).find("C: QUIT"), std::string::npos);
    }
}

TEST_F(MailServer, NoServerOrNoNameFailsWithItsText) {
    struct Case {
        std::string host;
        std::string_view text;
    };
    const Case cases[] = {
        {"127.0.0.1:" + std::to_string(mail_testing::UnusedLoopbackPort()), text::kCannotConnect},
        {"no-such-host.invalid", text::kCannotResolve},
        {"", text::kCannotResolve},
        {"mail.example:notaport", text::kCannotResolve},
    };
    send::SmtpOptions options;
    options.timeouts.resolveMs = 3000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        m_services.errors.clear();
        EXPECT_EQ(Send(Message(c.host), options), SendResult::kFailed);
        EXPECT_EQ(m_services.errors, std::vector<std::string>{std::string(c.text)});
    }
}

TEST_F(MailServer, LineBreaksInAnAddressAreRefusedBeforeAnythingIsSent) {
    const auto peer = Script({"send 220 hi", "expect", "send 250 hello", "expect", "send 250 ok",
                              "expect", "send 250 ok", "expect", "send 354 go", "data",
                              "send 250 queued", "expect", "send 221 bye", "stall"});
    send::MailMessage message = Message(Host(*peer));
    message.to = "typist@example.net>\r\nRCPT TO:<thief@example.com";
    EXPECT_EQ(Send(message), SendResult::kFailed);
    EXPECT_EQ(m_services.errors, std::vector<std::string>{std::string(text::kRcptToRefused)});
    message = Message(Host(*peer));
    message.from = std::string("author@example.org\0x", 20);
    EXPECT_EQ(Send(message), SendResult::kFailed);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(ReadFile(Transcript()), "");  // never even connected
}

TEST_F(MailServer, AStallingServerIsGivenUpAfterTheTimeOut) {
    struct Case {
        const char* name;
        std::vector<std::string> steps;
        std::string_view text;
    };
    const Case cases[] = {
        {"no greeting", {"stall"}, text::kNotResponding},
        {"half a reply", {"send 220-hi", "stall"}, text::kNotResponding},
        {"stops reading in the data",
         {"send 220 hi", "expect", "send 250 hello", "expect", "send 250 ok", "expect",
          "send 250 ok", "expect", "send 354 go", "deaf"},
         text::kTerminatorRefused},
    };
    WriteFile(m_folder.Path("big.dct"), RandomBytes(24 << 20, 3));
    send::SmtpOptions options;
    options.timeouts.replyMs = 400;
    options.timeouts.stallMs = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_services.errors.clear();
        std::filesystem::remove(Transcript());
        const auto peer = Script(c.steps);
        const auto start = Clock::now();
        EXPECT_EQ(Send(Message(Host(*peer), m_folder.Path("big.dct")), options),
                  SendResult::kFailed);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(15));
        EXPECT_EQ(m_services.errors, std::vector<std::string>{std::string(c.text)});
    }
}

// A stop asked for while the client waits ends the wait at once; the entry stays queued.
TEST_F(MailServer, AStopEndsEveryWait) {
    WriteFile(m_folder.Path("big.dct"), RandomBytes(24 << 20, 4));
    struct Case {
        const char* name;
        std::vector<std::string> steps;
        std::string stopAfter;  // once the transcript holds this
    };
    const Case cases[] = {
        {"greeting", {"stall"}, "<connected>"},
        {"reply", {"send 220 hi", "expect", "stall"}, "C: HELO"},
        {"sending the data",
         {"send 220 hi", "expect", "send 250 hello", "expect", "send 250 ok", "expect",
          "send 250 ok", "expect", "send 354 go", "deaf"},
         "C: DATA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Transcript());
        MailServices services;
        const auto peer = Script(c.steps);
        Clock::time_point stoppedAt{};
        services.stopWhen = [&] {
            if (ReadFile(Transcript()).find(c.stopAfter) == std::string::npos) return false;
            stoppedAt = Clock::now();
            return true;
        };
        const SendResult result = send::SendSmtpMail(
            send::ProgressSpan(services, 0, 1), Message(Host(*peer), m_folder.Path("big.dct")));
        EXPECT_EQ(result, SendResult::kStopped);
        EXPECT_LT(Clock::now() - stoppedAt, std::chrono::seconds(2));
    }
}

TEST_F(MailServer, AStopEndsTheWaitForTheConnection) {
    const mail_testing::StuckListener listener;
    ASSERT_NE(listener.Port(), 0);
    const std::string host = "127.0.0.1:" + std::to_string(listener.Port());

    // Without a stop the wait ends at the time-out.
    send::SmtpOptions options;
    options.timeouts.connectMs = 500;
    EXPECT_EQ(Send(Message(host), options), SendResult::kFailed);
    EXPECT_EQ(m_services.errors, std::vector<std::string>{std::string(text::kCannotConnect)});

    MailServices services;
    const auto start = Clock::now();
    services.stopWhen = [&] { return Clock::now() - start > std::chrono::milliseconds(300); };
    EXPECT_EQ(send::SendSmtpMail(send::ProgressSpan(services, 0, 1), Message(host)),
              SendResult::kStopped);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
}

}  // namespace
