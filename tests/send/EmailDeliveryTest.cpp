#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "MailPeer.h"
#include "MailServices.h"
#include "send/EmailDelivery.h"
#include "send/EmailSettings.h"
#include "send/MailTexts.h"
#include "send/MimeMessage.h"
#include "store/Installation.h"
#include "store/ProfileValues.h"
#include "support/TestFolder.h"

// The e-mail delivery of a prepared dictation: through a scripted local mail agent found on
// the search path, and through a real mail server on loopback.
namespace {

using mail_testing::MailPeer;
using mail_testing::MailServices;
using send::SendResult;
using testing_support::ReadFile;
using testing_support::TestFolder;
using testing_support::WriteFile;
namespace text = send::mail_text;
namespace keys = store::settings_ini;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kUser = 1;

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

class EmailDeliveryTest : public testing::Test {
  protected:
    void SetUp() override {
        m_data = m_folder.Path("data/");
        std::filesystem::create_directories(m_data);
        m_settings = m_data + "settings.ini";
        const store::CurrentUserRecord user = store::UserRecordFor(m_data, kUser);
        ASSERT_TRUE(store::CreateUserFolders(user));
        ASSERT_TRUE(store::WriteText(user.userFile, "user", "name", "Ann Author"));
        ASSERT_TRUE(store::WriteText(user.userFile, "user", "email", "ann@example.org"));
        m_file = user.sentFolder + "dct00001-00007.dct";
        std::mt19937 random(11);
        m_bytes.resize(100000);
        for (char& byte : m_bytes) byte = static_cast<char>(random());
        WriteFile(m_file, m_bytes);
        m_recipient.email = "typist@example.net";
        std::filesystem::create_directories(m_folder.Path("bin"));
        m_options.agentSearch =
            send::MailAgentSearch{.path = m_folder.Path("bin"), .fixedPlaces = {}};
        m_options.agentTimeouts = send::MailAgentTimeouts{.stallMs = 500, .exitMs = 500};
    }

    // A "sendmail" on the search path that keeps its arguments and input beside itself.
    void InstallAgent(const std::string& behaviour) {
        const std::string path = m_folder.Path("bin/sendmail");
        WriteFile(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n" + behaviour + "\n");
        ::chmod(path.c_str(), 0755);
    }
    std::string AgentFile(const std::string& suffix) const {
        return m_folder.Path("bin/sendmail." + suffix);
    }

    SendResult Deliver(MailServices& services) {
        send::EmailDelivery delivery(m_data, m_settings, m_options);
        const send::ItemProgress item{services, 0.2, 0.4};
        return delivery.Deliver(send::DeliveryJob{.file = m_file,
                                                  .recipient = m_recipient,
                                                  .userNumber = kUser,
                                                  .item = item,
                                                  .dictationName = "Letter to Smith"});
    }
    SendResult Deliver() { return Deliver(m_services); }

    TestFolder m_folder;
    std::string m_data;
    std::string m_settings;
    std::string m_file;
    std::string m_bytes;
    send::RecipientRecord m_recipient;
    send::EmailDeliveryOptions m_options;
    MailServices m_services;
};

TEST_F(EmailDeliveryTest, TheLocalMailAgentGetsTheMessageWithItsAttachment) {
    const std::string reason = mail_testing::PeerUnavailableReason();
    if (!reason.empty()) GTEST_SKIP() << reason;
    InstallAgent("cat > \"$0.input\"\nexit 0");
    EXPECT_EQ(Deliver(), SendResult::kSent);
    EXPECT_TRUE(m_services.errors.empty());
    EXPECT_EQ(m_services.progress, std::vector<double>{0.2 + 0.75 * 0.4});
    EXPECT_TRUE(std::filesystem::exists(m_file));  // the mail software may still need it
    EXPECT_EQ(ReadFile(AgentFile("args")), "-t\n-i\n");

    const std::string input = ReadFile(AgentFile("input"));
    EXPECT_EQ(input.find('\r'), std::string::npos);
    EXPECT_TRUE(
        input.starts_with("MIME-Version: 1.0\nFrom: ann@example.org\nTo: typist@example.net\n"
                          "Subject: Orvane Dictation\n"))
        << input.substr(0, 200);
    MailPeer parse({"parse", AgentFile("input"), m_folder.Path()});
    ASSERT_EQ(parse.FirstLine(), "ready");
    auto fields = ReadFields(m_folder.Path("message-1.fields"));
    EXPECT_EQ(fields["header.To"], "typist@example.net");
    EXPECT_EQ(fields["defects"], "0");
    EXPECT_EQ(fields["attachment0.filename"], "dct00001-00007.dct");
    EXPECT_TRUE(ReadFile(m_folder.Path("message-1.attachment-0")) == m_bytes);
    EXPECT_EQ(ReadFile(m_folder.Path("message-1.body")),
              "File: Letter to Smith\nFrom: Ann Author\nEmail: ann@example.org\n\n"
              "Please open the attached file to load the file into Penvale.\n\n"
              "You must have Penvale installed to open the file. Penvale can be downloaded "
              "free at https://orvane.example/penvale.");
}

TEST_F(EmailDeliveryTest, AnAgentThatRefusesOrHangsFailsTheSendAndTheFileGoes) {
    struct Case {
        const char* name;
        const char* behaviour;  // nullptr: no agent installed
    };
    const Case cases[] = {
        {"refuses", "cat > /dev/null\nexit 75"},
        {"hangs after reading", "cat > /dev/null\nexec sleep 30"},
        {"never reads", "exec sleep 30"},
        {"not installed", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(m_file, m_bytes);
        std::filesystem::remove(m_folder.Path("bin/sendmail"));
        if (c.behaviour) InstallAgent(c.behaviour);
        m_services.errors.clear();
        const auto start = Clock::now();
        EXPECT_EQ(Deliver(), SendResult::kFailed);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(m_services.errors, std::vector<std::string>{std::string(text::kMapiFailed)});
        EXPECT_FALSE(std::filesystem::exists(m_file));
    }
}

TEST_F(EmailDeliveryTest, AStopEndsAHungAgentAndTheDictationStaysQueued) {
    InstallAgent("cat > /dev/null\nexec sleep 30");
    m_options.agentTimeouts.exitMs = 30000;
    const auto start = Clock::now();
    m_services.stopWhen = [&] { return Clock::now() - start > std::chrono::milliseconds(300); };
    EXPECT_EQ(Deliver(), SendResult::kStopped);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(m_services.errors.empty());
}

TEST_F(EmailDeliveryTest, ThroughTheMailHostTheFileIsDeletedWhateverTheOutcome) {
    const std::string reason = mail_testing::PeerUnavailableReason();
    if (!reason.empty()) GTEST_SKIP() << reason;
    MailPeer sink({"sink", m_folder.Path()});
    ASSERT_NE(sink.Port(), 0) << sink.FirstLine();
    ASSERT_TRUE(store::WriteBool(m_settings, keys::kUseMapi.section, keys::kUseMapi.key, false));
    ASSERT_TRUE(store::WriteText(m_settings, keys::kMailHost.section, keys::kMailHost.key,
                                 "127.0.0.1:" + std::to_string(sink.Port())));
    EXPECT_EQ(Deliver(), SendResult::kSent);
    EXPECT_TRUE(m_services.errors.empty()) << m_services.errors.front();
    EXPECT_FALSE(std::filesystem::exists(m_file));
    for (int i = 0; i < 200 && !std::filesystem::exists(m_folder.Path("message-1.fields")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    auto fields = ReadFields(m_folder.Path("message-1.fields"));
    EXPECT_EQ(fields["mail_from"], "ann@example.org");
    EXPECT_EQ(fields["rcpt"], "typist@example.net");
    EXPECT_TRUE(ReadFile(m_folder.Path("message-1.attachment-0")) == m_bytes);
    // The mail step has the second half of the item.
    ASSERT_FALSE(m_services.progress.empty());
    EXPECT_DOUBLE_EQ(m_services.progress.front(), 0.2 + 0.5 * 0.4);
    EXPECT_LE(m_services.progress.back(), 0.2 + 0.4);

    WriteFile(m_file, m_bytes);
    ASSERT_TRUE(store::WriteText(m_settings, keys::kMailHost.section, keys::kMailHost.key, ""));
    EXPECT_EQ(Deliver(), SendResult::kFailed);
    EXPECT_EQ(m_services.errors, std::vector<std::string>{std::string(text::kCannotResolve)});
    EXPECT_FALSE(std::filesystem::exists(m_file));
}

TEST_F(EmailDeliveryTest, AnAddressWithALineBreakNeverReachesAnyone) {
    InstallAgent("cat > \"$0.input\"\nexit 0");
    m_recipient.email = "typist@example.net\nBcc: thief@example.com";
    EXPECT_EQ(Deliver(), SendResult::kFailed);
    EXPECT_FALSE(std::filesystem::exists(AgentFile("args")));  // the agent never started
    EXPECT_EQ(m_services.errors, std::vector<std::string>{std::string(text::kMapiFailed)});

    WriteFile(m_file, m_bytes);
    m_services.errors.clear();
    ASSERT_TRUE(store::WriteBool(m_settings, keys::kUseMapi.section, keys::kUseMapi.key, false));
    ASSERT_TRUE(
        store::WriteText(m_settings, keys::kMailHost.section, keys::kMailHost.key, "127.0.0.1:25"));
    EXPECT_EQ(Deliver(), SendResult::kFailed);
    EXPECT_EQ(m_services.errors, std::vector<std::string>{std::string(text::kRcptToRefused)});
    EXPECT_FALSE(std::filesystem::exists(m_file));
}

TEST_F(EmailDeliveryTest, TheMailPasswordIsPrivateToTheAccount) {
    send::EmailSettings settings{.useMapi = false,
                                 .mailHost = "mail.example.org:587",
                                 .useTls = true,
                                 .user = "ann",
                                 .password = "pa55 word"};
    ASSERT_TRUE(send::WriteEmailSettings(m_settings, m_data, settings));
    struct stat status {};
    ASSERT_EQ(::stat(send::MailPasswordFile(m_data).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadFile(m_settings).find("pa55"), std::string::npos);
    const send::EmailSettings read = send::ReadEmailSettings(m_settings, m_data);
    EXPECT_FALSE(read.useMapi);
    EXPECT_EQ(read.mailHost, "mail.example.org:587");
    EXPECT_TRUE(read.useTls);
    EXPECT_EQ(read.user, "ann");
    EXPECT_EQ(read.password, "pa55 word");
}

}  // namespace
