#include "send/FolderDelivery.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "send/DeliveryTexts.h"
#include "send/RecordingServices.h"
#include "support/TestFolder.h"

// Copying a prepared dictation into a typist's folder: whole files under their final name
// only, stops and failures that leave nothing behind, the folders users meet.
namespace {

using send::SendResult;
using testing_support::ReadFile;
using testing_support::TestFolder;
using testing_support::WriteFile;

std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A small file system of its own mounted on a folder for as long as the object lives (root
// only); Reason() says why there is none.
class SmallFileSystem {
  public:
    SmallFileSystem(const std::string& folder, const std::string& options) : m_folder(folder) {
        std::filesystem::create_directories(folder);
        if (::geteuid() != 0) {
            m_reason = "mounting a small file system needs root";
        } else if (::mount("orvane-test", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            m_reason = "cannot mount a tmpfs here: " + std::string(std::strerror(errno));
        } else {
            m_mounted = true;
        }
    }
    ~SmallFileSystem() {
        if (m_mounted) ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    const std::string& Reason() const { return m_reason; }
    void ReadOnly() {
        ::mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
    }

  private:
    std::string m_folder;
    std::string m_reason;
    bool m_mounted = false;
};

class FolderDeliveryTest : public testing::Test {
  protected:
    FolderDeliveryTest() {
        m_file = m_folder.Path("dct00001-00007.dct");
        // Several copy steps (from 1 MB, growing on a quick disk) and a part of one.
        m_bytes = RandomBytes((6 << 20) + 12345, 7);
        WriteFile(m_file, m_bytes);
        std::filesystem::create_directories(m_folder.Path("typist"));
    }
    SendResult Deliver(const std::string& folder) {
        m_recipient.folder = folder;
        const send::ItemProgress item{m_services, 0.2, 0.4};
        return send::FolderDelivery().Deliver({m_file, m_recipient, 1, item});
    }

    TestFolder m_folder;
    std::string m_file;
    std::string m_bytes;
    send::RecipientRecord m_recipient;
    send_testing::RecordingServices m_services;
};

TEST(FolderDestination, JoinsFolderAndFileWithOneSeparator) {
    EXPECT_EQ(send::FolderDestination("/srv/typing", "/s/dct1.dct"), "/srv/typing/dct1.dct");
    EXPECT_EQ(send::FolderDestination("/srv/typing/", "/s/dct1.dct"), "/srv/typing/dct1.dct");
    EXPECT_EQ(send::FolderDestination("/srv/typing\\", "/s/dct1.dct"), "/srv/typing/dct1.dct");
    EXPECT_EQ(send::FolderDestination("/", "/s/wav1.wav"), "/wav1.wav");
    EXPECT_EQ(send::FolderDestination("", "/s/dct1.dct"), "");
}

TEST_F(FolderDeliveryTest, TheWholeFileArrivesUnderItsNameAndThePreparedOneGoes) {
    WriteFile(m_folder.Path("typist/dct00001-00007.dct"), "an older copy");
    EXPECT_EQ(Deliver(m_folder.Path("typist")), SendResult::kSent);
    EXPECT_EQ(ReadFile(m_folder.Path("typist/dct00001-00007.dct")), m_bytes);
    EXPECT_EQ(Names(m_folder.Path("typist")), std::vector<std::string>{"dct00001-00007.dct"});
    EXPECT_FALSE(std::filesystem::exists(m_file));
    EXPECT_TRUE(m_services.errors.empty());
    // The second half of the item's share, rising step by step to its end.
    ASSERT_GE(m_services.progress.size(), 3u);
    EXPECT_TRUE(std::is_sorted(m_services.progress.begin(), m_services.progress.end()));
    EXPECT_GT(m_services.progress.front(), 0.4);
    EXPECT_DOUBLE_EQ(m_services.progress.back(), 0.6);
}

TEST_F(FolderDeliveryTest, AStopLeavesNothingInTheFolder) {
    WriteFile(m_folder.Path("typist/dct00001-00007.dct"), "an older copy");
    m_services.StopAfter(2);  // after two steps, with half the file still to copy
    EXPECT_EQ(Deliver(m_folder.Path("typist/")), SendResult::kStopped);
    EXPECT_EQ(Names(m_folder.Path("typist")), std::vector<std::string>{"dct00001-00007.dct"});
    EXPECT_EQ(ReadFile(m_folder.Path("typist/dct00001-00007.dct")), "an older copy");
    EXPECT_TRUE(m_services.errors.empty());
    EXPECT_FALSE(std::filesystem::exists(m_file));
}

TEST_F(FolderDeliveryTest, FoldersThatCannotTakeTheFileFailWithTheText) {
    const std::string missing = m_folder.Path("gone/away");
    // A name in the way of the copy's partial file: a folder.
    std::filesystem::create_directories(m_folder.Path("typist/.dct00001-00007.dct.part"));
    for (const std::string& folder : {missing, std::string(), m_folder.Path("typist")}) {
        SCOPED_TRACE(folder);
        WriteFile(m_file, m_bytes);
        m_services.Reset();
        EXPECT_EQ(Deliver(folder), SendResult::kFailed);
        EXPECT_EQ(m_services.errors,
                  std::vector<std::string>{std::string(send::delivery_text::kCopyFailed)});
        EXPECT_FALSE(std::filesystem::exists(m_file));
    }
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path("typist/dct00001-00007.dct")));
}

TEST_F(FolderDeliveryTest, AFullOrReadOnlyFileSystemFailsAndLeavesNothing) {
    struct Case {
        const char* name;
        bool readOnly;
    };
    for (const Case c : {Case{"full", false}, Case{"read-only", true}}) {
        SCOPED_TRACE(c.name);
        const std::string target = m_folder.Path(std::string("mount-") + c.name);
        SmallFileSystem small(target, "size=64k");
        if (!small.Reason().empty()) GTEST_SKIP() << small.Reason();
        if (c.readOnly) small.ReadOnly();
        WriteFile(m_file, m_bytes);
        m_services.Reset();
        EXPECT_EQ(Deliver(target), SendResult::kFailed);
        EXPECT_EQ(m_services.errors,
                  std::vector<std::string>{std::string(send::delivery_text::kCopyFailed)});
        EXPECT_TRUE(Names(target).empty());
        EXPECT_FALSE(std::filesystem::exists(m_file));
    }
}

}  // namespace
