#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "MailPeer.h"
#include "MailServices.h"
#include "send/MailTexts.h"
#include "send/SmtpClient.h"
#include "support/TestFolder.h"

// The secure dialogue against aiosmtpd with a certificate the test makes: STARTTLS and TLS
// from the first byte, logging in, and a certificate nobody trusts.
namespace {

using mail_testing::MailPeer;
using mail_testing::MailServices;
using send::SendResult;
using send::SmtpSecurity;
using testing_support::ReadFile;
using testing_support::TestFolder;
using testing_support::WriteFile;
namespace text = send::mail_text;

// Keeps the dialogue as orvane-tool shows it.
class KeptTranscript : public send::SmtpTranscript {
  public:
    void Sent(std::string_view command) override { all += "C: " + std::string(command); }
    void Received(const send::SmtpReply& reply) override {
        for (const std::string& line : reply.lines)
            all += "S: " + std::to_string(reply.code) + " " + line + "\n";
    }
    void Note(std::string_view note) override { all += "* " + std::string(note) + "\n"; }
    std::string all;
};

class SecureMail : public testing::Test {
  protected:
    void SetUp() override {
        const std::string reason = mail_testing::PeerUnavailableReason();
        if (!reason.empty()) GTEST_SKIP() << reason;
        MailPeer cert({"cert", m_folder.Path()});
        ASSERT_EQ(cert.FirstLine(), "ready");
        m_cert = m_folder.Path("cert.pem");
        m_key = m_folder.Path("key.pem");
        WriteFile(m_folder.Path("a.dct"), "RIFF....WAVE");
    }

    std::unique_ptr<MailPeer> Sink(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"sink", m_folder.Path()});
        auto peer = std::make_unique<MailPeer>(arguments);
        EXPECT_NE(peer->Port(), 0) << peer->FirstLine();
        return peer;
    }

    send::SmtpOptions Options(SmtpSecurity security, std::string user = {},
                              std::string password = {}) {
        send::SmtpOptions options;
        options.security = security;
        options.user = std::move(user);
        options.password = std::move(password);
        options.trustFile = m_cert;
        options.transcript = &m_transcript;
        return options;
    }

    SendResult Send(const MailPeer& peer, const send::SmtpOptions& options) {
        const send::MailMessage message{.to = "typist@example.net",
                                        .from = "author@example.org",
                                        .subject = "Orvane Dictation",
                                        .body = "File: Letter",
                                        .attachments = {m_folder.Path("a.dct")},
                                        .host = "localhost:" + std::to_string(peer.Port())};
        return send::SendSmtpMail(send::ProgressSpan(m_services, 0, 1), message, options);
    }

    bool Delivered() {
        const std::string path = m_folder.Path("message-1.attachment-0");
        for (int i = 0; i < 100 && !std::filesystem::exists(path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        return ReadFile(path) == "RIFF....WAVE";
    }

    TestFolder m_folder;
    std::string m_cert;
    std::string m_key;
    MailServices m_services;
    KeptTranscript m_transcript;
};

TEST_F(SecureMail, StartTlsWithALoginDeliversAndNeverShowsThePassword) {
    for (const bool plainOffered : {true, false}) {
        SCOPED_TRACE(plainOffered ? "AUTH PLAIN" : "AUTH LOGIN");
        std::filesystem::remove(m_folder.Path("message-1.attachment-0"));
        m_transcript.all.clear();
        std::vector<std::string> arguments = {"--starttls", m_cert, m_key, "--auth",
                                              "ann:pa55word"};
        if (!plainOffered) arguments.push_back("--no-plain");
        const auto sink = Sink(arguments);
        EXPECT_EQ(Send(*sink, Options(SmtpSecurity::kStartTls, "ann", "pa55word")),
                  SendResult::kSent);
        EXPECT_TRUE(m_services.errors.empty()) << m_services.errors.front();
        EXPECT_TRUE(Delivered());
        EXPECT_NE(m_transcript.all.find("C: STARTTLS"), std::string::npos) << m_transcript.all;
        EXPECT_NE(m_transcript.all.find(plainOffered ? "(login hidden)" : "C: AUTH LOGIN"),
                  std::string::npos)
            << m_transcript.all;
        EXPECT_EQ(m_transcript.all.find("pa55word"), std::string::npos);
        EXPECT_EQ(m_transcript.all.find("cGE1NXdvcmQ"), std::string::npos);  // nor in base64
    }
}

TEST_F(SecureMail, TlsFromTheFirstByte) {
    const auto sink = Sink({"--implicit", m_cert, m_key});
    EXPECT_EQ(Send(*sink, Options(SmtpSecurity::kImplicitTls)), SendResult::kSent);
    EXPECT_TRUE(m_services.errors.empty()) << m_services.errors.front();
    EXPECT_TRUE(Delivered());
}

TEST_F(SecureMail, RefusalsOfTheSecurePath) {
    struct Case {
        const char* name;
        std::vector<std::string> sink;
        SmtpSecurity security;
        bool trusted;
        std::string password;
        std::string text;
    };
    const Case cases[] = {
        {"certificate nobody trusts",
         {"--starttls", m_cert, m_key},
         SmtpSecurity::kStartTls,
         false,
         "",
         std::string(text::kSecureConnectionFailed) + " (self-signed certificate)"},
        {"implicit, certificate nobody trusts",
         {"--implicit", m_cert, m_key},
         SmtpSecurity::kImplicitTls,
         false,
         "",
         std::string(text::kSecureConnectionFailed) + " (self-signed certificate)"},
        {"no STARTTLS offered",
         {},
         SmtpSecurity::kStartTls,
         true,
         "",
         std::string(text::kStartTlsRefused)},
        {"wrong password",
         {"--starttls", m_cert, m_key, "--auth", "ann:right"},
         SmtpSecurity::kStartTls,
         true,
         "wrong",
         std::string(text::kLoginRefused)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_services.errors.clear();
        const auto sink = Sink(c.sink);
        send::SmtpOptions options =
            Options(c.security, c.password.empty() ? "" : "ann", c.password);
        if (!c.trusted) options.trustFile.clear();  // the system's trust store
        EXPECT_EQ(Send(*sink, options), SendResult::kFailed);
        EXPECT_EQ(m_services.errors, std::vector<std::string>{c.text});
        EXPECT_FALSE(std::filesystem::exists(m_folder.Path("message-1.fields")));
    }
}

}  // namespace
