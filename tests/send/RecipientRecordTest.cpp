#include <sys/stat.h>

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "send/RecipientRecord.h"
#include "support/TestFolder.h"

namespace {

using testing_support::ReadFile;
using testing_support::TestFolder;
using testing_support::WriteFile;

void AppendWord(std::string& image, uint32_t value) {
    for (int i = 0; i < 4; ++i) image.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
void AppendText(std::string& image, const std::string& text, size_t size) {
    std::string field = text;
    field.resize(size, '\0');
    image += field;
}

// A version-0 recipient file as older copies of the program wrote it: no flags, no key.
std::string VersionZeroImage() {
    std::string image;
    AppendWord(image, 0);
    AppendText(image, "Pat Typing", 32);
    AppendWord(image, 1);
    AppendText(image, "pat@example.org", 128);
    AppendText(image, "/srv/typing/in", 256);
    AppendText(image, "ftp.example.org", 128);
    AppendText(image, "pat", 32);
    AppendText(image, "s3cret", 32);
    AppendText(image, "incoming", 256);
    std::string format(1024, '\0');
    format[0] = 1;                        // PCM
    format[2] = 1;                        // mono
    format[4] = static_cast<char>(0x11);  // 11025 Hz = 0x2B11
    format[5] = static_cast<char>(0x2B);
    image += format;
    return image;
}

TEST(RecipientRecordTest, VersionZeroFileLoadsAndIsSavedAsVersionOne) {
    TestFolder folder;
    const std::string path = folder.Path("rec0.dat");
    WriteFile(path, VersionZeroImage());
    ASSERT_EQ(ReadFile(path).size(), send::kRecipientFileBytesV0);

    send::RecipientRecord record;
    record.flags = 3;
    record.key = "left over";
    ASSERT_TRUE(send::LoadRecipient(record, path));
    EXPECT_EQ(record.flags, 0u);
    EXPECT_EQ(record.key, "");
    EXPECT_EQ(record.name, "Pat Typing");
    EXPECT_EQ(record.method, 1u);
    EXPECT_EQ(record.email, "pat@example.org");
    EXPECT_EQ(record.folder, "/srv/typing/in");
    EXPECT_EQ(record.server, "ftp.example.org");
    EXPECT_EQ(record.user, "pat");
    EXPECT_EQ(record.password, "s3cret");
    EXPECT_EQ(record.directory, "incoming");
    EXPECT_EQ(record.SampleRate(), 11025u);

    record.key = "k3y";
    record.flags = send::kRecipientEncrypt;
    ASSERT_TRUE(send::SaveRecipient(record, path));
    const std::string saved = ReadFile(path);
    ASSERT_EQ(saved.size(), send::kRecipientFileBytes);
    EXPECT_EQ(saved.substr(0, 8), std::string("\1\0\0\0\1\0\0\0", 8));
    // It holds a password and a key: nobody but the owner may read it.
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    send::RecipientRecord again;
    ASSERT_TRUE(send::LoadRecipient(again, path));
    EXPECT_EQ(again.version, 1u);
    EXPECT_EQ(again.flags, send::kRecipientEncrypt);
    EXPECT_EQ(again.key, "k3y");
    EXPECT_EQ(again.password, "s3cret");
    EXPECT_EQ(again.audioFormat, record.audioFormat);
}

TEST(RecipientRecordTest, TextsKeepTheirLastByteForTheTerminator) {
    TestFolder folder;
    const std::string path = folder.Path("rec1.dat");
    const std::string name31(31, 'n');
    send::RecipientRecord record;
    record.name = name31;
    record.password = std::string(40, 'p');
    ASSERT_TRUE(send::SaveRecipient(record, path));
    send::RecipientRecord loaded;
    ASSERT_TRUE(send::LoadRecipient(loaded, path));
    EXPECT_EQ(loaded.name, name31);
    EXPECT_EQ(loaded.password, std::string(31, 'p'));

    // A file whose name field has no terminator still reads as 31 characters.
    std::string image = ReadFile(path);
    image.replace(8, 32, std::string(32, 'x'));
    WriteFile(path, image);
    ASSERT_TRUE(send::LoadRecipient(loaded, path));
    EXPECT_EQ(loaded.name, std::string(31, 'x'));
}

TEST(RecipientRecordTest, UnreadableFilesLeaveTheCallersValues) {
    TestFolder folder;
    send::RecipientRecord record;
    record.name = "Mine";
    EXPECT_FALSE(send::LoadRecipient(record, folder.Path("missing.dat")));

    std::string future;
    AppendWord(future, 2);
    future.resize(send::kRecipientFileBytes, 'x');
    WriteFile(folder.Path("future.dat"), future);
    EXPECT_FALSE(send::LoadRecipient(record, folder.Path("future.dat")));
    EXPECT_EQ(record.name, "Mine");

    // A short file sets the fields it holds whole and leaves the rest.
    std::string shortImage;
    AppendWord(shortImage, 1);
    AppendWord(shortImage, send::kRecipientSendAsWave);
    AppendText(shortImage, "Short", 32);
    AppendWord(shortImage, 2);
    shortImage += "half an address";
    WriteFile(folder.Path("short.dat"), shortImage);
    record.email = "kept@example.org";
    ASSERT_TRUE(send::LoadRecipient(record, folder.Path("short.dat")));
    EXPECT_EQ(record.flags, send::kRecipientSendAsWave);
    EXPECT_EQ(record.name, "Short");
    EXPECT_EQ(record.method, 2u);
    EXPECT_EQ(record.email, "kept@example.org");
    EXPECT_EQ(record.SampleRate(), 8000u);
}

TEST(RecipientRecordTest, DescriptionNamesTheDetailOfTheMethod) {
    struct Case {
        uint32_t method;
        bool markDefault;
        const char* line;
    };
    const Case cases[] = {
        {0, false, "Pat (pat@example.org)"},  {0, true, "Pat DEFAULT (pat@example.org)"},
        {1, false, "Pat (/srv/in)"},          {2, true, "Pat DEFAULT (ftp.example.org)"},
        {7, false, "Pat (undefined method)"},
    };
    send::RecipientRecord record;
    record.name = "Pat";
    record.email = "pat@example.org";
    record.folder = "/srv/in";
    record.server = "ftp.example.org";
    for (const Case& c : cases) {
        record.method = c.method;
        EXPECT_EQ(send::DescribeRecipient(record, c.markDefault), c.line);
    }
}

TEST(RecipientRecordTest, FilePathFollowsTheUserFolder) {
    EXPECT_EQ(send::RecipientFilePath("/data/", 12, 3), "/data/00000012/rec3.dat");
}

}  // namespace
