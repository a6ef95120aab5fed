#include "send/FtpDelivery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "LoopbackSockets.h"
#include "MailPeer.h"
#include "StatusBytes.h"
#include "send/DeliveryTexts.h"
#include "send/RecordingServices.h"
#include "store/DictationFiles.h"
#include "store/Installation.h"
#include "store/ProfileValues.h"
#include "support/TestFolder.h"

// Uploading a prepared dictation to a real FTP server on loopback (pyftpdlib), with the
// typist's status file coming back, and servers that refuse, hang up, stall or are stopped.
namespace {

using mail_testing::MailPeer;
using send::SendResult;
using testing_support::ReadFile;
using testing_support::TestFolder;
using testing_support::WriteFile;
namespace text = send::delivery_text;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kUser = 1;

std::string FtpPeerUnavailableReason() {
    if (::access(mail_testing::kPython, X_OK) != 0) return "no /usr/bin/python3";
    const std::string check =
        std::string(mail_testing::kPython) + " -c 'import pyftpdlib, OpenSSL' 2>/dev/null";
    if (std::system(check.c_str()) != 0) return "python3-pyftpdlib or python3-openssl missing";
    return {};
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Services whose stop request comes from another thread, as the main window's does.
class StoppableServices : public send_testing::RecordingServices {
  public:
    bool StopRequested() const override { return stop.load(); }
    std::atomic<bool> stop{false};
};

class FtpDeliveryTest : public testing::Test {
  protected:
    void SetUp() override {
        const std::string reason = FtpPeerUnavailableReason();
        if (!reason.empty()) GTEST_SKIP() << reason;
        m_data = m_folder.Path("data/");
        m_user = store::UserRecordFor(m_data, kUser);
        ASSERT_TRUE(store::CreateUserFolders(m_user));
        m_home = m_folder.Path("home/");
        std::filesystem::create_directories(m_home + "in/box");
        m_file = m_user.sentFolder + "dct00001-00007.dct";
        m_bytes = RandomBytes(300000);
        WriteFile(m_file, m_bytes);
        m_recipient.method = static_cast<uint32_t>(send::SendMethod::kFtp);
        m_recipient.user = "typist";
        m_recipient.password = "s3cret";
        m_recipient.directory = "in/box";
        m_options.timeouts = {.connectSeconds = 5, .responseSeconds = 2, .stallSeconds = 2};
    }

    std::string RandomBytes(size_t size) {
        std::mt19937 random(static_cast<unsigned>(size));
        std::string bytes(size, '\0');
        for (char& byte : bytes) byte = static_cast<char>(random());
        return bytes;
    }
    // Starts the server with the test's home and account; the recipient names it.
    std::unique_ptr<MailPeer> StartServer(std::vector<std::string> extra = {},
                                          const std::string& scheme = "") {
        std::vector<std::string> arguments = {m_home, "typist", "s3cret"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        auto peer = std::make_unique<MailPeer>(arguments, FTP_PEER_SCRIPT);
        m_recipient.server = scheme + "127.0.0.1:" + std::to_string(peer->Port());
        return peer;
    }
    SendResult Deliver(send::SendServices& services) {
        const send::ItemProgress item{services, 0, 1};
        return send::FtpDelivery(m_data, m_options).Deliver({m_file, m_recipient, kUser, item});
    }
    SendResult Deliver() { return Deliver(m_services); }
    void AddSentDictation(int32_t number, const std::string& status) {
        const std::string info = store::DictationPathsIn(m_user.sentFolder, number).info;
        ASSERT_TRUE(store::WriteInt(info, "file", "number", number));
        ASSERT_TRUE(store::WriteText(info, "file", "sendstatus", status));
    }
    std::string Status(int32_t number) {
        const std::string info = store::DictationPathsIn(m_user.sentFolder, number).info;
        return store::ReadText(info, "file", "sendstatus");
    }

    TestFolder m_folder;
    std::string m_data;
    store::CurrentUserRecord m_user;
    std::string m_home;
    std::string m_file;
    std::string m_bytes;
    send::RecipientRecord m_recipient;
    send::FtpDeliveryOptions m_options;
    send_testing::RecordingServices m_services;
};

TEST_F(FtpDeliveryTest, TheFileArrivesAndTheTypistsStatusComesBack) {
    const auto server = StartServer();
    AddSentDictation(7, "Sent");
    AddSentDictation(8, "Sent");
    WriteFile(m_home + "in/box/s0000001.sta",
              send_testing::StatusBytes(0, {{7, "Typing"}, {8, "Typed"}, {7, "Checked"}}));
    WriteFile(m_home + "in/box/s0000002.sta", send_testing::StatusBytes(0, {{8, "Not mine"}}));

    EXPECT_EQ(Deliver(), SendResult::kSent);
    EXPECT_TRUE(m_services.errors.empty()) << m_services.errors.front();
    EXPECT_EQ(ReadFile(m_home + "in/box/dct00001-00007.dct"), m_bytes);
    EXPECT_FALSE(std::filesystem::exists(m_file));
    EXPECT_EQ(Status(7), "Checked");
    EXPECT_EQ(Status(8), "Typed");
    // The author's status file is consumed; another author's stays.
    EXPECT_EQ(Names(m_home + "in/box"),
              (std::vector<std::string>{"dct00001-00007.dct", "s0000002.sta"}));
    EXPECT_FALSE(std::filesystem::exists(m_data + "Temp.sta"));
    for (const double point : {0.5, 0.58, 0.65, 0.75, 0.95, 0.97}) {
        EXPECT_NE(std::find(m_services.progress.begin(), m_services.progress.end(), point),
                  m_services.progress.end())
            << point;
    }
    EXPECT_TRUE(std::is_sorted(m_services.progress.begin(), m_services.progress.end()));
}

TEST_F(FtpDeliveryTest, WithoutAStatusFileTheUploadStillCounts) {
    const auto server = StartServer();
    m_recipient.directory = "/in/box/";  // from the server's root this time
    EXPECT_EQ(Deliver(), SendResult::kSent);
    EXPECT_EQ(ReadFile(m_home + "in/box/dct00001-00007.dct"), m_bytes);
    EXPECT_TRUE(m_services.errors.empty());
    EXPECT_FALSE(std::filesystem::exists(m_data + "Temp.sta"));
}

TEST_F(FtpDeliveryTest, RefusalsFailWithTheirTexts) {
    const auto server = StartServer();
    const std::string port = std::to_string(mail_testing::UnusedLoopbackPort());
    struct Case {
        const char* name;
        std::string server;  // empty: the running one
        std::string password;
        std::string directory;
        std::string_view text;
    };
    const Case cases[] = {
        {"a wrong password", "", "guess", "in/box", text::kLogOnFailed},
        {"no server on the port", "127.0.0.1:" + port, "s3cret", "in/box", text::kLogOnFailed},
        {"not a server name", "ftp.example.com/in", "s3cret", "in/box", text::kLogOnFailed},
        {"a missing directory", "", "s3cret", "in/tray", text::kNoDirectory},
        {"a directory with a line break", "", "s3cret", "in\r\nDELE box", text::kNoDirectory},
    };
    const std::string running = m_recipient.server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_services.Reset();
        WriteFile(m_file, m_bytes);
        m_recipient.server = c.server.empty() ? running : c.server;
        m_recipient.password = c.password;
        m_recipient.directory = c.directory;
        EXPECT_EQ(Deliver(), SendResult::kFailed);
        EXPECT_EQ(m_services.errors, std::vector<std::string>{std::string(c.text)});
        EXPECT_FALSE(std::filesystem::exists(m_file));
    }
    EXPECT_TRUE(Names(m_home + "in/box").empty());
}

TEST_F(FtpDeliveryTest, ServersThatHangUpOrStallFailTheUploadAndKeepNothing) {
    for (const char* fault : {"stor-hangup", "stor-silent", "data-hangup"}) {
        SCOPED_TRACE(fault);
        const auto server = StartServer({"--fault", fault});
        m_services.Reset();
        WriteFile(m_file, m_bytes);
        const auto start = Clock::now();
        EXPECT_EQ(Deliver(), SendResult::kFailed);
        // Within the stall time-outs, not the system's.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(15));
        EXPECT_EQ(m_services.errors, std::vector<std::string>{std::string(text::kUploadFailed)});
        EXPECT_FALSE(std::filesystem::exists(m_home + "in/box/dct00001-00007.dct"));
        EXPECT_FALSE(std::filesystem::exists(m_file));
    }
}

TEST_F(FtpDeliveryTest, AStopInTheMiddleOfALongUploadEndsItWithNothingUnderTheName) {
    // 100 KB a second: the 3 MB upload would take half a minute.
    const auto server = StartServer({"--read-limit", "100000"});
    m_bytes = RandomBytes(3000000);
    WriteFile(m_file, m_bytes);
    StoppableServices services;
    Clock::time_point stopAsked;
    std::thread stopper([&] {
        // Once the upload has begun.
        for (int i = 0; i < 400; ++i) {
            std::error_code error;
            if (std::filesystem::file_size(m_home + "in/box/.dct00001-00007.dct.part", error) >
                100000)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        stopAsked = Clock::now();
        services.stop = true;
    });
    const SendResult result = Deliver(services);
    const auto returned = Clock::now();
    stopper.join();
    EXPECT_EQ(result, SendResult::kStopped);
    EXPECT_LT(returned - stopAsked, std::chrono::seconds(2));
    EXPECT_TRUE(services.errors.empty());
    EXPECT_FALSE(std::filesystem::exists(m_home + "in/box/dct00001-00007.dct"));
    EXPECT_FALSE(std::filesystem::exists(m_file));
}

TEST_F(FtpDeliveryTest, ExplicitTlsWithTheServersCertificateTrusted) {
    const MailPeer certificate({"cert", m_folder.Path()});
    ASSERT_EQ(certificate.FirstLine(), "ready");
    const auto server =
        StartServer({"--tls", m_folder.Path("cert.pem"), m_folder.Path("key.pem")}, "ftps://");
    m_options.trustFile = m_folder.Path("cert.pem");
    WriteFile(m_home + "in/box/s0000001.sta", send_testing::StatusBytes(0, {{7, "Typing"}}));
    AddSentDictation(7, "Sent");
    EXPECT_EQ(Deliver(), SendResult::kSent);
    EXPECT_TRUE(m_services.errors.empty()) << m_services.errors.front();
    EXPECT_EQ(ReadFile(m_home + "in/box/dct00001-00007.dct"), m_bytes);
    EXPECT_EQ(Status(7), "Typing");

    // A certificate nobody vouches for, and plain FTP to a server that wants TLS, are refused.
    for (const std::string scheme : {"ftps://", ""}) {
        SCOPED_TRACE(scheme);
        m_options.trustFile = scheme.empty() ? m_folder.Path("cert.pem") : std::string();
        m_recipient.server = scheme + m_recipient.server.substr(m_recipient.server.find("127."));
        m_services.Reset();
        WriteFile(m_file, m_bytes);
        EXPECT_EQ(Deliver(), SendResult::kFailed);
        EXPECT_EQ(m_services.errors, std::vector<std::string>{std::string(text::kLogOnFailed)});
    }
}

}  // namespace
