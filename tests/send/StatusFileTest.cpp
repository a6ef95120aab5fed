#include "send/StatusFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "StatusBytes.h"
#include "store/DictationFiles.h"
#include "store/ProfileValues.h"
#include "support/TestFolder.h"

// Applying the typist's status files to the sent dictations: the record layout, which record
// wins, and files that are damaged, hostile or of any size.
namespace {

using send_testing::StatusBytes;
using testing_support::TestFolder;
using testing_support::WriteFile;

class StatusFileTest : public testing::Test {
  protected:
    StatusFileTest() {
        std::filesystem::create_directories(m_sent);
        for (const int32_t number : {5, 6}) AddInfo(number, number);
        // An info file without a number: it takes the status of number 0.
        WriteFile(m_sent + "00000009.dat", "[file]\nname=Unnumbered\nsendstatus=Sent\n");
    }
    void AddInfo(int32_t fileNumber, int32_t number) {
        const std::string info = store::DictationPathsIn(m_sent, fileNumber).info;
        WriteFile(info, "[file]\nnumber=" + std::to_string(number) + "\nsendstatus=Sent\n");
    }
    std::string Status(int32_t fileNumber) {
        return store::ReadText(store::DictationPathsIn(m_sent, fileNumber).info, "file",
                               "sendstatus");
    }
    int Apply(const std::string& bytes) {
        WriteFile(m_file, bytes);
        return send::ApplyStatusFile(m_file, m_sent);
    }

    TestFolder m_folder;
    std::string m_sent = m_folder.Path("Sent/");
    std::string m_file = m_folder.Path("0000003.sta");
};

TEST(StatusText, StopsAtTheFirstNulAndAfterFifteenBytes) {
    EXPECT_EQ(send::StatusText(std::string("Typed\0xyz", 9) + std::string(7, '\0')), "Typed");
    EXPECT_EQ(send::StatusText("0123456789ABCDEF"), "0123456789ABCDE");
    EXPECT_EQ(send::StatusText(std::string(16, '\0')), "");
}

TEST_F(StatusFileTest, RecordsReachTheirDictationsAndTheLastOneWins) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string five, six, unnumbered;
    };
    const std::string two = StatusBytes(0, {{5, "Typing"}, {6, "Typed"}});
    const Case cases[] = {
        {"two records in 44 bytes", two, "Typing", "Typed", "Sent"},
        {"43 bytes hold one", two.substr(0, 43), "Typing", "Sent", "Sent"},
        {"the later record for a number wins",
         StatusBytes(0, {{5, "Typing"}, {6, "Typed"}, {5, "Checked"}}), "Checked", "Typed", "Sent"},
        {"sixteen bytes of text give fifteen", StatusBytes(0, {{6, "0123456789ABCDEF"}}), "Sent",
         "0123456789ABCDE", "Sent"},
        {"number 0 reaches an info file without a number", StatusBytes(0, {{0, "Queued"}}), "Sent",
         "Sent", "Queued"},
        {"numbers of no sent dictation change nothing", StatusBytes(0, {{7, "Lost"}}), "Sent",
         "Sent", "Sent"},
        {"a header other than 0 makes the file ignored", StatusBytes(1, {{5, "Typing"}}), "Sent",
         "Sent", "Sent"},
        {"a header alone", StatusBytes(0, {}), "Sent", "Sent", "Sent"},
        {"line breaks cannot add keys", StatusBytes(0, {{5, "Done\nnumber=6"}}), "Done number=6",
         "Sent", "Sent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int32_t number : {5, 6}) AddInfo(number, number);
        WriteFile(m_sent + "00000009.dat", "[file]\nname=Unnumbered\nsendstatus=Sent\n");
        Apply(c.bytes);
        EXPECT_EQ(Status(5), c.five);
        EXPECT_EQ(Status(6), c.six);
        EXPECT_EQ(Status(9), c.unnumbered);
        EXPECT_EQ(store::ReadInt(store::DictationPathsIn(m_sent, 5).info, "file", "number", 0), 5);
    }
}

TEST_F(StatusFileTest, MissingStrangeAndHostileFilesAreSafe) {
    EXPECT_EQ(send::ApplyStatusFile(m_folder.Path("none.sta"), m_sent), 0);
    EXPECT_EQ(send::ApplyStatusFile(m_folder.Path(), m_sent), 0);  // a folder
    EXPECT_EQ(send::ApplyStatusFile(m_file, m_folder.Path("no-such-folder/")), 0);
    // A pipe nobody writes to is not waited on.
    const std::string fifo = m_folder.Path("fifo.sta");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(send::ApplyStatusFile(fifo, m_sent), 0);

    // Random contents and sizes, with valid headers and numbers that exist now and then.
    std::mt19937 random(15);
    for (int round = 0; round < 300; ++round) {
        std::string bytes(random() % 400, '\0');
        for (char& byte : bytes) byte = static_cast<char>(random() % 8 == 0 ? 5 : random());
        if (bytes.size() >= 4 && random() % 2) bytes.replace(0, 4, std::string(4, '\0'));
        Apply(bytes);
    }
    EXPECT_EQ(store::ReadInt(store::DictationPathsIn(m_sent, 6).info, "file", "number", 0), 6);
}

TEST_F(StatusFileTest, AVeryLargeFileIsReadThrough) {
    // 64 MB without disk blocks: three million records for number 0, and one at the end.
    const uint64_t size = 64ull << 20;
    {
        const int fd = ::open(m_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
        const uint64_t last = 4 + ((size - 4) / 20 - 1) * 20;
        const std::string record = StatusBytes(0, {{6, "Archived"}}).substr(4);
        ASSERT_EQ(::pwrite(fd, record.data(), record.size(), static_cast<off_t>(last)),
                  static_cast<ssize_t>(record.size()));
        ::close(fd);
    }
    EXPECT_EQ(send::ApplyStatusFile(m_file, m_sent), 2);
    EXPECT_EQ(Status(6), "Archived");
    EXPECT_EQ(Status(9), "");  // the empty texts of number 0
    EXPECT_EQ(Status(5), "Sent");
}

}  // namespace
