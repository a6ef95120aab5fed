#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

#include "send/Base64.h"
#include "send/EmailSettings.h"
#include "send/MailMessage.h"
#include "send/MessageOutput.h"
#include "send/MimeMessage.h"
#include "send/SmtpClient.h"
#include "support/TestFolder.h"

namespace {

using send::MessageStatus;
using testing_support::TestFolder;
using testing_support::WriteFile;

std::string EncodeLines(const std::string& bytes) {
    std::string out(send::Base64LinesSize(bytes.size()), '?');
    const size_t written = send::EncodeBase64Lines(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                   bytes.size(), out.data());
    EXPECT_EQ(written, out.size());
    return out;
}

// The same text through the crypto library's encoder, cut into lines of 76 characters.
std::string ReferenceLines(const std::string& bytes) {
    std::string flat(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(flat.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    flat.resize(static_cast<size_t>(length));
    std::string lines;
    for (size_t at = 0; at < flat.size(); at += 76) lines += flat.substr(at, 76) + "\r\n";
    return lines;
}

TEST(Base64, LinesOfSeventySixCharactersMatchAReferenceEncoder) {
    EXPECT_EQ(EncodeLines(""), "");
    EXPECT_EQ(EncodeLines("RIFF"), "UklGRg==\r\n");
    EXPECT_EQ(EncodeLines("RIF"), "UklG\r\n");
    EXPECT_EQ(EncodeLines("RIFF!"), "UklGRiE=\r\n");
    const std::string line(57, 'a');
    EXPECT_EQ(EncodeLines(line).size(), 78u);
    EXPECT_EQ(EncodeLines(line).substr(76), "\r\n");

    std::mt19937 random(7);
    for (const size_t size : {1, 2, 3, 56, 58, 113, 114, 115, 1000, 65536}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        for (char& byte : bytes) byte = static_cast<char>(random());
        EXPECT_EQ(EncodeLines(bytes), ReferenceLines(bytes));
    }
    EXPECT_EQ(send::Base64Text(std::string("\0bob\0pw", 7)), "AGJvYgBwdw==");
}

TEST(MimeMessage, HeaderBodyAndPartsAreTheFixedTexts) {
    EXPECT_EQ(send::MailHeaderBlock("a@x", "t@y", "Orvane Dictation"),
              "MIME-Version: 1.0\r\nFrom: a@x\r\nTo: t@y\r\nSubject: Orvane Dictation\r\n"
              "X-Mailer: Brellum Software https://orvane.example/\r\n");
    EXPECT_EQ(send::MailHeaderBlock("", "t@y", "S"),
              "MIME-Version: 1.0\r\nFrom: \r\nTo: t@y\r\nSubject: S\r\n"
              "X-Mailer: Brellum Software https://orvane.example/\r\n");
    EXPECT_EQ(send::MailHeaderBlock("", "t@y", "S", /*omitEmptyFrom=*/true).find("From"),
              std::string::npos);
    EXPECT_EQ(send::DictationMailBody("Letter to Smith", "Ann Author", "ann@example.org"),
              "File: Letter to Smith\r\nFrom: Ann Author\r\nEmail: ann@example.org\r\n\r\n"
              "Please open the attached file to load the file into Penvale.\r\n\r\n"
              "You must have Penvale installed to open the file. Penvale can be downloaded "
              "free at https://orvane.example/penvale.");
    EXPECT_EQ(send::MultipartOpening("B"),
              "Content-Type: multipart/mixed; boundary=B\r\n\r\n--B\r\n"
              "Content-Type: text/plain\r\n\r\n");
    EXPECT_EQ(send::AttachmentPartHeader("B", "dct00001-00002.dct"),
              "\r\n--B\r\nContent-Type: application/octet-stream; name=\"dct00001-00002.dct\"\r\n"
              "Content-Transfer-Encoding: base64\r\n"
              "Content-Disposition: attachment; filename=\"dct00001-00002.dct\"\r\n\r\n");
    EXPECT_EQ(send::ClosingLine("B"), "\r\n--B--\r\n");
}

TEST(MimeMessage, TheBoundaryIsOneTheBodyDoesNotContain) {
    EXPECT_EQ(send::ChooseBoundaryNumber("plain body"), 0);
    EXPECT_EQ(send::ChooseBoundaryNumber("see gc0p4Jq0M2Yt08jU534c0 here"), 1);
    std::string all;
    for (int n = 0; n < 100; ++n) all += send::BoundaryText(n) + " ";
    EXPECT_EQ(send::ChooseBoundaryNumber(all), 99);
}

TEST(MimeMessage, AWholeMessageWithAnAttachment) {
    TestFolder folder;
    WriteFile(folder.Path("dct00001-00002.dct"), "RIFF");
    WriteFile(folder.Path("empty.dct"), "");
    send::MailMessage message{
        .to = "t@y",
        .from = "a@x",
        .subject = "S",
        .body = "gc0p4Jq0M2Yt08jU534c0",
        .attachments = {folder.Path("dct00001-00002.dct"), folder.Path("empty.dct")},
        .host = "mail"};
    send::StringOutput output;
    std::vector<double> progress;
    ASSERT_EQ(send::WriteMailMessage(message, output, [&](double p) { progress.push_back(p); }),
              MessageStatus::kWritten);
    const std::string b = "gc0p4Jq0M2Yt08jU534c1";
    EXPECT_EQ(output.text, send::MailHeaderBlock("a@x", "t@y", "S") + send::MultipartOpening(b) +
                               message.body + send::AttachmentPartHeader(b, "dct00001-00002.dct") +
                               "UklGRg==\r\n" + send::AttachmentPartHeader(b, "empty.dct") +
                               send::ClosingLine(b));
    EXPECT_EQ(progress, (std::vector<double>{0.2, 0.3, 0.6}));

    message.attachments = {folder.Path("missing.dct")};
    send::StringOutput ignored;
    EXPECT_EQ(send::WriteMailMessage(message, ignored, nullptr),
              MessageStatus::kAttachmentUnreadable);

    message.attachments.clear();
    send::StringOutput single;
    ASSERT_EQ(send::WriteMailMessage(message, single, nullptr), MessageStatus::kWritten);
    EXPECT_EQ(single.text, send::MailHeaderBlock("a@x", "t@y", "S") +
                               "Content-Type: text/plain\r\n\r\n" + message.body);
}

TEST(MessageOutput, DotsThatBeginALineAreDoubledWhereverTheTextIsCut) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"a\r\n.b", "a\r\n..b"},        {".first", "..first"}, {"a\r\n.\r\n.", "a\r\n..\r\n.."},
        {"a.b\n.c\r.d", "a.b\n.c\r.d"}, {"\r\n..", "\r\n..."}, {"x\r\n", "x\r\n"},
    };
    for (const Case& c : cases) {
        for (size_t piece = 1; piece <= c.in.size(); ++piece) {
            SCOPED_TRACE(c.in + " in pieces of " + std::to_string(piece));
            send::StringOutput sink;
            send::DotStuffingOutput dots(sink);
            for (size_t at = 0; at < c.in.size(); at += piece)
                ASSERT_TRUE(dots.Write(std::string_view(c.in).substr(at, piece)));
            EXPECT_EQ(sink.text, c.out);
        }
    }
}

TEST(MessageOutput, LineEndsBecomeLineFeedsWhereverTheTextIsCut) {
    const std::string in = "a\r\nb\rc\r\n\r\r\n";
    for (size_t piece = 1; piece <= in.size(); ++piece) {
        SCOPED_TRACE(piece);
        send::StringOutput sink;
        send::LineFeedOutput lines(sink);
        for (size_t at = 0; at < in.size(); at += piece)
            ASSERT_TRUE(lines.Write(std::string_view(in).substr(at, piece)));
        ASSERT_TRUE(lines.Finish());
        EXPECT_EQ(sink.text, "a\nb\rc\n\r\n");
    }
}

TEST(MailHost, NamesPortsAndAddresses) {
    struct Case {
        const char* text;
        const char* name;
        int port;  // 0: refused
    };
    const Case cases[] = {
        {"mail.example.org", "mail.example.org", 25},
        {"mail.example.org:2525", "mail.example.org", 2525},
        {"192.0.2.7:587", "192.0.2.7", 587},
        {"::1", "::1", 25},
        {"[::1]", "::1", 25},
        {"[2001:db8::5]:465", "2001:db8::5", 465},
        {"", "", 0},
        {"mail:", "", 0},
        {"mail:0", "", 0},
        {"mail:65536", "", 0},
        {"mail:25x", "", 0},
        {"[::1", "", 0},
        {"[::1]x", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto host = send::ParseMailHost(c.text);
        if (c.port == 0) {
            EXPECT_FALSE(host.has_value());
            continue;
        }
        ASSERT_TRUE(host.has_value());
        EXPECT_EQ(host->name, c.name);
        EXPECT_EQ(host->port, c.port);
    }
}

TEST(MailHost, SecurityFollowsPortTlsSettingAndLogin) {
    struct Case {
        const char* host;
        bool useTls;
        const char* user;
        send::SmtpSecurity security;
    };
    using send::SmtpSecurity;
    const Case cases[] = {
        {"mail", false, "", SmtpSecurity::kNone},
        {"mail:2525", false, "", SmtpSecurity::kNone},
        {"mail:465", false, "", SmtpSecurity::kImplicitTls},
        {"mail:465", true, "bob", SmtpSecurity::kImplicitTls},
        {"mail:587", false, "", SmtpSecurity::kStartTls},
        {"mail", true, "", SmtpSecurity::kStartTls},
        {"mail", false, "bob", SmtpSecurity::kStartTls},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        send::EmailSettings settings{.useMapi = false,
                                     .mailHost = c.host,
                                     .useTls = c.useTls,
                                     .user = c.user,
                                     .password = ""};
        EXPECT_EQ(send::SecurityFor(settings), c.security);
    }
}

TEST(MailMessage, LineBreaksAndNulsInAddressesAndNamesAreRefused) {
    const send::MailMessage good{.to = "t@y",
                                 .from = "a@x",
                                 .subject = "S",
                                 .body = "b\r\n",
                                 .attachments = {"/tmp/x.dct"},
                                 .host = "mail"};
    EXPECT_TRUE(send::HasSafeMailFields(good));
    const std::string bad[] = {"t@y\r\nRCPT TO:<evil@z>", "t@y\n", std::string("t@y\0x", 5),
                               "a\rb"};
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        for (int field = 0; field < 4; ++field) {
            send::MailMessage message = good;
            (field == 0   ? message.to
             : field == 1 ? message.from
             : field == 2 ? message.host
                          : message.attachments[0]) = field == 3 ? "/tmp/" + text : text;
            EXPECT_FALSE(send::HasSafeMailFields(message)) << field;
        }
    }
}

}  // namespace
