/*
 * Builds DCT containers with BuildDct from notes and audio files written into a TestFolder. It
 * checks the byte layout with little-endian loads and reads the containers back with ParseDct. The
 * cases are plain and encrypted containers, texts cut to 255 bytes, progress reported through
 * RecordingServices, a stop, a failed create and the priority byte. A final case checks that every
 * truncated prefix is reported damaged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/LittleEndian.h"
#include "send/DctBuilder.h"
#include "send/DctCipher.h"
#include "send/DctReader.h"
#include "send/RecordingServices.h"
#include "support/TestFolder.h"

namespace {

using testing_support::ReadFile;
using testing_support::TestFolder;
using testing_support::WriteFile;

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

class DctContainerTest : public testing::Test {
  protected:
    // Empty notes write no n.txt, which still gives a notes length of 0. A fraction f reported in
    // the 0.25..0.5 span appears as 0.25 + f*0.5.
    send::SendResult Build(const send::RecipientRecord& recipient, const std::string& notes,
                           const std::string& audio) {
        if (!notes.empty()) WriteFile(m_folder.Path("n.txt"), notes);
        WriteFile(m_folder.Path("a.tmp"), audio);
        const send::ProgressSpan span(m_services, 0.25, 0.5);
        return send::BuildDct(span, m_folder.Path("c.dct"), m_dictation, m_author,
                              m_folder.Path("n.txt"), m_folder.Path("a.tmp"), recipient);
    }
    std::string Container() { return ReadFile(m_folder.Path("c.dct")); }

    TestFolder m_folder;
    send_testing::RecordingServices m_services;
    // The layout checks find these values at offsets 10, 14, 18 and 33; 50 is the Normal priority
    // byte.
    send::dct::DictationFields m_dictation{7, 1234, 0x11223344, 50, ""};
    send::dct::Author m_author;
};

// The plain layout starts with a 16-bit 0, then the total size and a zero word. Then come 7, 1234
// and the date at 18, eleven single zero length bytes at 22..32, priority at 33, notes length at
// 34, and audio from 38.
TEST_F(DctContainerTest, PlainContainerWithEmptyTextsHasTheFixedLayout) {
    const std::string audio = "RIFF....WAVEaudio";
    ASSERT_EQ(Build(send::RecipientRecord{}, "", audio), send::SendResult::kSent);
    const std::string c = Container();
    // 18 header bytes, the date, eleven empty short strings, priority, notes length, audio.
    ASSERT_EQ(c.size(), 18u + 4 + 11 + 1 + 4 + audio.size());
    const auto* b = reinterpret_cast<const uint8_t*>(c.data());
    EXPECT_EQ(audio::LoadLe16(b), 0);
    EXPECT_EQ(audio::LoadLe32(b + 2), c.size());
    EXPECT_EQ(audio::LoadLe32(b + 6), 0u);
    EXPECT_EQ(audio::LoadLe32(b + 10), 7u);
    EXPECT_EQ(audio::LoadLe32(b + 14), 1234u);
    EXPECT_EQ(audio::LoadLe32(b + 18), 0x11223344u);
    EXPECT_EQ(c.substr(22, 11), std::string(11, '\0'));
    EXPECT_EQ(b[33], 50);
    EXPECT_EQ(audio::LoadLe32(b + 34), 0u);
    EXPECT_EQ(c.substr(38), audio);
}

// The first value is 2, and a key check byte at 18 moves the date to 19. The texts take 11 length
// bytes plus 15, 5 and 6 characters, so the notes length sits at 23 + 37 + 1 = 61.
TEST_F(DctContainerTest, EncryptedContainerCarriesKeyCheckAndPaddedRegions) {
    send::RecipientRecord recipient;
    recipient.flags = send::kRecipientEncrypt;
    recipient.key = "typist key";
    m_dictation.name = "Letter to Smith";
    m_author.name = "Alice";
    m_author.address[3] = "Zone 9";
    const std::string audio(40000, 'w');  // more than one 32768-byte piece
    ASSERT_EQ(Build(recipient, "notes", audio), send::SendResult::kSent);

    const std::string c = Container();
    const auto* b = reinterpret_cast<const uint8_t*>(c.data());
    EXPECT_EQ(audio::LoadLe16(b), 2);
    EXPECT_EQ(audio::LoadLe32(b + 2), c.size());
    EXPECT_EQ(audio::LoadLe32(b + 6), 2u);
    EXPECT_EQ(b[18], send::DctCipher::KeyCheck("typist key"));
    EXPECT_EQ(audio::LoadLe32(b + 19), 0x11223344u);
    const size_t texts = 11 + 15 + 5 + 6;
    const size_t notesAt = 23 + texts + 1;
    EXPECT_EQ(audio::LoadLe32(b + notesAt), 5u);
    // Five bytes of notes take one encrypted block; then the marker and the audio's length.
    EXPECT_EQ(b[notesAt + 4 + 8], 1);
    EXPECT_EQ(audio::LoadLe32(b + notesAt + 4 + 8 + 1), audio.size());
    EXPECT_EQ(c.size(), notesAt + 4 + 8 + 1 + 4 + send::DctCipher::PaddedLength(audio.size()));
    EXPECT_EQ(c.find("notes"), std::string::npos);
    EXPECT_EQ(c.find("wwwwwwww"), std::string::npos);

    const send::DctReadResult read = send::ParseDct(b, c.size(), std::string_view(recipient.key));
    ASSERT_TRUE(read.contents);
    EXPECT_TRUE(read.contents->encrypted);
    EXPECT_EQ(read.contents->dictation.name, "Letter to Smith");
    EXPECT_EQ(read.contents->author.name, "Alice");
    EXPECT_EQ(read.contents->author.address[3], "Zone 9");
    EXPECT_EQ(read.contents->notes, Bytes("notes"));
    EXPECT_EQ(read.contents->audio, Bytes(audio));
    EXPECT_EQ(send::ParseDct(b, c.size(), "other key").error, send::DctReadError::kWrongKey);
    EXPECT_EQ(send::ParseDct(b, c.size(), std::nullopt).error, send::DctReadError::kNeedsKey);

    // Progress rises from 0.42 towards 0.5 of the item, after each piece.
    ASSERT_EQ(m_services.progress.size(), 2u);
    EXPECT_DOUBLE_EQ(m_services.progress[0], 0.25 + 0.42 * 0.5);
    EXPECT_DOUBLE_EQ(m_services.progress[1], 0.25 + (0.4 + 0.1 * (1 - 0.64)) * 0.5);
}

// Encryption is asked for but no key is set. The container starts with 0 like a plain one and
// parses without a key.
TEST_F(DctContainerTest, AnEmptyKeyGivesAPlainContainer) {
    send::RecipientRecord recipient;
    recipient.flags = send::kRecipientEncrypt;
    ASSERT_EQ(Build(recipient, "n", "audio"), send::SendResult::kSent);
    const std::string c = Container();
    EXPECT_EQ(c[0], 0);
    const auto read = send::ParseDct(reinterpret_cast<const uint8_t*>(c.data()), c.size(), {});
    ASSERT_TRUE(read.contents);
    EXPECT_EQ(read.contents->notes, Bytes("n"));
    EXPECT_EQ(read.contents->audio, Bytes("audio"));
}

TEST_F(DctContainerTest, LongTextsAreCutTo255Bytes) {
    m_author.company = std::string(300, 'c');
    ASSERT_EQ(Build(send::RecipientRecord{}, "", ""), send::SendResult::kSent);
    const std::string c = Container();
    const auto read = send::ParseDct(reinterpret_cast<const uint8_t*>(c.data()), c.size(), {});
    ASSERT_TRUE(read.contents);
    EXPECT_EQ(read.contents->author.company, std::string(255, 'c'));
}

// 100000 bytes need several 32768-byte pieces, so the stop from StopAfter(1) comes during the
// encrypted copy.
TEST_F(DctContainerTest, AStopDuringAnEncryptedCopyGivesStopped) {
    send::RecipientRecord recipient;
    recipient.flags = send::kRecipientEncrypt;
    recipient.key = "k";
    m_services.StopAfter(1);
    EXPECT_EQ(Build(recipient, "", std::string(100000, 'a')), send::SendResult::kStopped);
}

TEST_F(DctContainerTest, AContainerThatCannotBeCreatedFails) {
    const send::ProgressSpan span(m_services, 0, 1);
    // The folder "missing" does not exist, so the file cannot be created and BuildDct returns
    // kFailed.
    EXPECT_EQ(send::BuildDct(span, m_folder.Path("missing/c.dct"), m_dictation, m_author, "", "",
                             send::RecipientRecord{}),
              send::SendResult::kFailed);
}

// Only an uppercase H or L counts. Anything else, lowercase and empty included, gives 50.
TEST(DctPriorityTest, FirstLetterDecides) {
    EXPECT_EQ(send::dct::PriorityByte("High"), 100);
    EXPECT_EQ(send::dct::PriorityByte("Low"), 10);
    EXPECT_EQ(send::dct::PriorityByte("Normal"), 50);
    EXPECT_EQ(send::dct::PriorityByte(""), 50);
    EXPECT_EQ(send::dct::PriorityByte("high"), 50);
}

TEST(DctReaderTest, TruncatedContainersAreDamagedNeverReadBeyondTheBytes) {
    TestFolder folder;
    send_testing::RecordingServices services;
    send::RecipientRecord recipient;
    recipient.flags = send::kRecipientEncrypt;
    recipient.key = "key";
    WriteFile(folder.Path("a"), std::string(100, 'x'));
    WriteFile(folder.Path("n"), "some notes");
    ASSERT_EQ(
        send::BuildDct(send::ProgressSpan(services, 0, 1), folder.Path("c"), {1, 2, 3, 50, "name"},
                       {}, folder.Path("n"), folder.Path("a"), recipient),
        send::SendResult::kSent);
    const std::string c = ReadFile(folder.Path("c"));
    // Every prefix shorter than the whole container must give kDamaged, even with the right key.
    for (size_t cut = 0; cut < c.size(); ++cut) {
        // A copy of exactly `cut` bytes, so the sanitizers catch any read past it.
        const std::vector<uint8_t> part(c.begin(), c.begin() + static_cast<ptrdiff_t>(cut));
        EXPECT_EQ(send::ParseDct(part.data(), part.size(), "key").error,
                  send::DctReadError::kDamaged)
            << cut;
    }
}

}  // namespace
