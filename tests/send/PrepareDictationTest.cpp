#include "send/PrepareDictation.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "audio/WaveFile.h"
#include "audio/codec/CodecRegistry.h"
#include "audio/codec/FormatTags.h"
#include "send/DctReader.h"
#include "send/ProcessAudio.h"
#include "send/RecordingServices.h"
#include "support/SpeechSignal.h"
#include "support/TestFolder.h"

namespace {

using testing_support::ReadFile;
using testing_support::TestFolder;
using testing_support::WriteFile;

constexpr int64_t kFrames = 3 * 11025 + 17;

audio::WaveFormat Gsm8k() {
    for (const audio::WaveFormat& f : audio::codec::ProducibleFormats(1))
        if (f.formatTag == audio::codec::kTagGsm610 && f.samplesPerSec == 8000) return f;
    ADD_FAILURE() << "no GSM 6.10 at 8 kHz";
    return {};
}

send::RecipientRecord GsmRecipient(uint32_t flags, const std::string& key = {}) {
    send::RecipientRecord recipient;
    recipient.flags = flags;
    recipient.key = key;
    const std::vector<uint8_t> record = audio::WaveFormatBytes(Gsm8k());
    std::copy(record.begin(), record.end(), recipient.audioFormat.begin());
    return recipient;
}

// A sent dictation number 5 of user 3: 11025 Hz speech, its info file and notes.
class PrepareDictationTest : public testing::Test {
  protected:
    PrepareDictationTest() {
        const std::vector<int16_t> speech = testing_support::SpeechLike(kFrames, 11025);
        auto sink = audio::CreateWaveSink(Audio(), 11025, 0, 16, 1);
        std::vector<audio::Sample> block(speech.begin(), speech.end());
        for (auto& s : block) s *= 16;  // 16-bit samples in the internal scale
        for (size_t at = 0; at < block.size(); at += audio::kMaxBlockFrames) {
            const size_t n = std::min<size_t>(audio::kMaxBlockFrames, block.size() - at);
            sink->Write(block.data() + at, static_cast<int>(n));
        }
        EXPECT_TRUE(sink->Finish());
        WriteFile(m_folder.Path("00000005.dat"),
                  "[file]\nname=Letter\nnumber=5\ndate=1700000000\npriority=High\n");
        WriteFile(m_folder.Path("00000005.txt"), std::string("the notes\0", 10));
        WriteFile(m_folder.Path("user.dat"), "[user]\nname=Dr Who\nemail=who@example.org\n");
    }
    std::string Audio() const { return m_folder.Path("00000005.wav"); }
    send::PreparedFile Prepare(const send::RecipientRecord& recipient) {
        return send::PrepareForRecipient(send::ItemProgress{m_services, 0.0, 1.0}, Audio(), 3,
                                         m_folder.Path("user.dat"), recipient);
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_folder.Path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TestFolder m_folder;
    send_testing::RecordingServices m_services;
};

TEST_F(PrepareDictationTest, AnEncryptedContainerCarriesTheAudioInTheRecipientsFormat) {
    const send::PreparedFile prepared = Prepare(GsmRecipient(send::kRecipientEncrypt, "sesame"));
    ASSERT_EQ(prepared.result, send::SendResult::kSent);
    EXPECT_EQ(prepared.path, m_folder.Path("dct00003-00005.dct"));
    // The temporary compressed copy is gone; the dictation's own files stay.
    EXPECT_EQ(Files(), (std::vector<std::string>{"00000005.dat", "00000005.txt", "00000005.wav",
                                                 "dct00003-00005.dct", "user.dat"}));

    const std::string bytes = ReadFile(prepared.path);
    const send::DctReadResult read = send::ParseDct(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                    bytes.size(), std::string_view("sesame"));
    ASSERT_TRUE(read.contents);
    EXPECT_EQ(read.contents->dictation.name, "Letter");
    EXPECT_EQ(read.contents->dictation.number, 5u);
    EXPECT_EQ(read.contents->dictation.userNumber, 3u);
    EXPECT_EQ(read.contents->dictation.date, 1700000000u);
    EXPECT_EQ(read.contents->dictation.priority, 100);
    EXPECT_EQ(read.contents->author.name, "Dr Who");
    EXPECT_EQ(read.contents->author.email, "who@example.org");
    EXPECT_EQ(std::string(read.contents->notes.begin(), read.contents->notes.end()),
              std::string("the notes\0", 10));

    // The audio is exactly what the conversion alone gives: a GSM file of the dictation's
    // length at 8 kHz.
    send_testing::RecordingServices services;
    ASSERT_EQ(send::ProcessAudio(send::ProgressSpan(services, 0, 1), Audio(),
                                 m_folder.Path("direct.wav"), Gsm8k()),
              send::SendResult::kSent);
    EXPECT_EQ(std::string(read.contents->audio.begin(), read.contents->audio.end()),
              ReadFile(m_folder.Path("direct.wav")));
    const audio::AudioSourcePtr gsm = audio::OpenWaveSource(m_folder.Path("direct.wav"));
    ASSERT_TRUE(gsm && gsm->IsValid());
    EXPECT_EQ(gsm->SampleRate(), 8000u);
    EXPECT_NEAR(gsm->GetLength(), kFrames * 8000 / 11025, 320);

    // Progress ran through the conversion (up to 0.4/1.1) and the container (0.42 … 0.5).
    ASSERT_FALSE(m_services.progress.empty());
    EXPECT_LE(m_services.progress.front(), 0.4 / 1.1);
    EXPECT_GE(m_services.progress.back(), 0.42);
    EXPECT_LT(m_services.progress.back(), 0.5);
}

TEST_F(PrepareDictationTest, ARecipientTakingWavGetsTheConvertedFileOnly) {
    const send::PreparedFile prepared = Prepare(GsmRecipient(send::kRecipientSendAsWave));
    ASSERT_EQ(prepared.result, send::SendResult::kSent);
    EXPECT_EQ(prepared.path, m_folder.Path("wav00003-00005.wav"));
    const auto layout = audio::ReadWaveLayout(prepared.path);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->format.formatTag, audio::codec::kTagGsm610);
    EXPECT_EQ(Files().size(), 5u);
}

TEST_F(PrepareDictationTest, NothingIsLeftBehindWhenPreparationDoesNotFinish) {
    struct Case {
        const char* what;
        uint16_t tag;
        int stopAfter;
        send::SendResult result;
        size_t errors;
    };
    const Case cases[] = {
        {"stopped during the conversion", audio::codec::kTagGsm610, 1, send::SendResult::kStopped,
         0},
        {"a format no codec here writes", 0x7777, -1, send::SendResult::kFailed, 1},
    };
    for (const Case& c : cases) {
        for (const uint32_t flags : {0u, send::kRecipientSendAsWave}) {
            SCOPED_TRACE(std::string(c.what) + (flags ? " (WAV)" : " (container)"));
            send::RecipientRecord recipient = GsmRecipient(flags);
            recipient.audioFormat[0] = static_cast<uint8_t>(c.tag);
            recipient.audioFormat[1] = static_cast<uint8_t>(c.tag >> 8);
            m_services.Reset();
            m_services.StopAfter(c.stopAfter);
            EXPECT_EQ(Prepare(recipient).result, c.result);
            EXPECT_EQ(Files().size(), 4u);
            ASSERT_EQ(m_services.errors.size(), c.errors);
            if (c.errors) {
                EXPECT_EQ(m_services.errors[0], send::kCodecMissingText);
            }
        }
    }
}

}  // namespace
