#include "send/SentWork.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "StatusBytes.h"
#include "platform/Dispatcher.h"
#include "send/RecipientRecord.h"
#include "send/StatusPoller.h"
#include "store/DictationFiles.h"
#include "store/ProfileValues.h"
#include "support/TestFolder.h"

// The Work Progress list's lines and the poller that collects the typists' status files.
namespace {

using testing_support::ReadFile;
using testing_support::TestFolder;
using testing_support::WriteFile;

// 2024-03-07 and 2024-03-08 at noon, as stamps.
constexpr platform::Stamp kMarch7 = 1709812800;
constexpr platform::Stamp kMarch8 = kMarch7 + 86400;

std::vector<std::string> Texts(const std::vector<send::SentWorkLine>& lines) {
    std::vector<std::string> texts;
    for (const send::SentWorkLine& line : lines) texts.push_back(line.text);
    return texts;
}

TEST(SentWork, LinesAreSortedByDateThenNameWithTheirDefaults) {
    TestFolder folder;
    const std::string sent = folder.Path();
    WriteFile(sent + "00000003.dat",
              "[file]\nnumber=3\nname=Ward round\nsenddate=" + std::to_string(kMarch8) +
                  "\nrecipient=Pool (/srv/typing)\nsendstatus=Typed\n");
    WriteFile(sent + "00000004.dat", "[file]\nnumber=4\nname=Clinic\nsenddate=" +
                                         std::to_string(kMarch8) + "\nsendstatus=Sent\n");
    WriteFile(sent + "00000005.dat", "[file]\nnumber=5\nname=Letter\nsenddate=" +
                                         std::to_string(kMarch7) + "\nrecipient=Pat\n");
    // No number, no date, no status: today's date and the number of its name.
    WriteFile(sent + "00000012.dat", "[file]\nsenddate=0\n");
    WriteFile(sent + "notes.txt", "not an info file");

    const platform::Stamp today = kMarch8 + 30 * 86400;  // 2024-04-07
    const std::vector<send::SentWorkLine> lines = send::ListSentWork(sent, today);
    EXPECT_EQ(Texts(lines),
              (std::vector<std::string>{
                  "2024-03-07 Letter: Sent to [Pat] status [Unknown Status]",
                  "2024-03-08 Clinic: Sent to [Unknown Recipient] status [Sent]",
                  "2024-03-08 Ward round: Sent to [Pool (/srv/typing)] status [Typed]",
                  "2024-04-07 Unknown Name: Sent to [Unknown Recipient] status [Unknown Status]",
              }));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].number, 5);
    EXPECT_EQ(lines[2].number, 3);
    EXPECT_EQ(lines[3].number, 12);
    EXPECT_TRUE(send::ListSentWork(folder.Path("missing/"), today).empty());
}

// Counts the poller's notices.
class NoticeCounter : public platform::MessageEndpoint {
  public:
    void HandleMessage(const platform::Message& message) override {
        EXPECT_EQ(message.message, 0x401u);
        ++notices;
    }
    int notices = 0;
};

TEST(StatusPoller, FolderRecipientsStatusFilesAreAppliedAndConsumed) {
    TestFolder folder;
    store::Installation installation{
        folder.Path("data/"),
        folder.Path("data/settings.ini"),
        platform::Registry({folder.Path("m.ini"), folder.Path("f.ini"), folder.Path("a.ini")}),
        {}};
    store::SelectUser(installation, 2);
    ASSERT_TRUE(store::CreateUserFolders(installation.user));
    const std::string sent = installation.user.sentFolder;
    WriteFile(sent + "00000007.dat", "[file]\nnumber=7\nsendstatus=Sent\n");
    WriteFile(sent + "00000008.dat", "[file]\nnumber=8\nsendstatus=Sent\n");

    // Recipient 0 by e-mail, 1 and 2 folders (2 ends in "/"), 3 a folder that is gone.
    const std::string pool = folder.Path("pool"), office = folder.Path("office/");
    std::filesystem::create_directories(pool);
    std::filesystem::create_directories(office);
    const std::string folders[] = {"", pool, office, folder.Path("gone")};
    for (int i = 0; i < 4; ++i) {
        send::RecipientRecord recipient;
        recipient.method =
            static_cast<uint32_t>(i == 0 ? send::SendMethod::kEmail : send::SendMethod::kFolder);
        recipient.folder = folders[i];
        ASSERT_TRUE(
            send::SaveRecipient(recipient, send::RecipientFilePath(installation.dataFolder, 2, i)));
    }
    ASSERT_TRUE(store::WriteInt(installation.user.userFile, "settings", "sendcount", 4));
    WriteFile(pool + "/0000002.sta", send_testing::StatusBytes(0, {{7, "Typing"}}));
    WriteFile(office + "0000002.sta", send_testing::StatusBytes(0, {{8, "Typed"}}));
    const std::string otherAuthors = send_testing::StatusBytes(0, {{7, "Not mine"}});
    WriteFile(office + "0000003.sta", otherAuthors);

    platform::Dispatcher dispatcher;
    NoticeCounter counter;
    const platform::EndpointId endpoint = dispatcher.Register(&counter);
    send::StatusPoller poller;
    poller.SetNotifyTarget(&dispatcher, endpoint, 0x401);
    ASSERT_TRUE(poller.Start(installation));
    for (int i = 0; i < 200 && counter.notices < 2; ++i) {
        dispatcher.WaitForMessages(50);
        dispatcher.Pump();
    }
    EXPECT_EQ(counter.notices, 2);  // at the start and at the end
    ASSERT_TRUE(poller.Stop(5000));
    EXPECT_EQ(store::ReadText(sent + "00000007.dat", "file", "sendstatus"), "Typing");
    EXPECT_EQ(store::ReadText(sent + "00000008.dat", "file", "sendstatus"), "Typed");
    EXPECT_FALSE(std::filesystem::exists(pool + "/0000002.sta"));
    EXPECT_FALSE(std::filesystem::exists(office + "0000002.sta"));
    EXPECT_EQ(ReadFile(office + "0000003.sta"), otherAuthors);

    // Without a target a pass posts nothing.
    poller.ClearNotifyTarget();
    ASSERT_TRUE(poller.Start(installation));
    ASSERT_TRUE(poller.Stop(5000));
    dispatcher.Pump();
    EXPECT_EQ(counter.notices, 2);
    dispatcher.Unregister(endpoint);
}

}  // namespace
