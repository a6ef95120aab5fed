#include "send/RecipientSender.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "audio/WaveFile.h"
#include "send/RecordingServices.h"
#include "store/DictationTestUser.h"
#include "support/TestFolder.h"

namespace {

using testing_support::WriteFile;

// A typist's end that keeps what it was handed.
class KeepingDelivery : public send::Delivery {
  public:
    explicit KeepingDelivery(std::vector<std::string>& log) : m_log(log) {}
    send::SendResult Deliver(const send::DeliveryJob& job) override {
        m_log.push_back(job.file + " to " + job.recipient.name + " from user " +
                        std::to_string(job.userNumber) + ": " + std::string(job.dictationName));
        return send::SendResult::kSent;
    }

  private:
    std::vector<std::string>& m_log;
};

class RecipientSenderTest : public testing::Test {
  protected:
    RecipientSenderTest() : m_sender(m_data.Path()) {
        testing_support::DictationTestUser::WriteWave(m_user.Sent("00000009.wav"), 8000, 4000);
        WriteFile(m_user.Sent("00000009.dat"), "[file]\nnumber=9\nname=Report\n");
    }
    send::SendResult Send(send::RecipientRecord recipient) {
        EXPECT_TRUE(send::SaveRecipient(recipient, m_data.Path("rec0.dat")));
        return m_sender.Send({m_user.Sent("00000009.wav"), m_data.Path("rec0.dat"), 3},
                             send::ItemProgress{m_services, 0, 1});
    }
    bool SentHas(const std::string& name) { return std::filesystem::exists(m_user.Sent(name)); }

    testing_support::TestFolder m_data;
    testing_support::DictationTestUser m_user;
    send::RecipientSender m_sender;
    send_testing::RecordingServices m_services;
};

TEST_F(RecipientSenderTest, TheRecipientsMethodReceivesThePreparedFile) {
    std::vector<std::string> delivered;
    m_sender.SetDelivery(send::SendMethod::kFolder, std::make_unique<KeepingDelivery>(delivered));
    send::RecipientRecord recipient;
    recipient.name = "Typing pool";
    recipient.method = static_cast<uint32_t>(send::SendMethod::kFolder);
    EXPECT_EQ(Send(recipient), send::SendResult::kSent);
    EXPECT_EQ(delivered, std::vector<std::string>{m_user.Sent("dct00003-00009.dct") +
                                                  " to Typing pool from user 3: Report"});
    EXPECT_TRUE(m_services.errors.empty());
}

TEST_F(RecipientSenderTest, SendsThatCannotBeMadeFailWithAReason) {
    struct Case {
        const char* what;
        uint32_t method;
        bool recipientFile;
        std::string_view error;
    };
    const Case cases[] = {
        {"no delivery of this kind in this build", 0, true,
         "E-mail delivery is not available in this version of Orvane."},
        {"a damaged method", 7, true, send::kUnknownMethodText},
        {"the recipient file is gone", 1, false, send::kRecipientUnreadableText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_services.Reset();
        send::RecipientRecord recipient;
        recipient.method = c.method;
        send::SendResult result = Send(recipient);
        if (!c.recipientFile) {
            std::filesystem::remove(m_data.Path("rec0.dat"));
            m_services.Reset();
            result = m_sender.Send({m_user.Sent("00000009.wav"), m_data.Path("rec0.dat"), 3},
                                   send::ItemProgress{m_services, 0, 1});
        }
        EXPECT_EQ(result, send::SendResult::kFailed);
        ASSERT_EQ(m_services.errors.size(), 1u);
        EXPECT_EQ(m_services.errors[0], c.error);
        // Nothing prepared is left in the Sent folder; the dictation itself is.
        EXPECT_FALSE(SentHas("dct00003-00009.dct"));
        EXPECT_FALSE(SentHas("00000009.tmp"));
        EXPECT_TRUE(SentHas("00000009.wav"));
    }
}

}  // namespace
