// Preparing a dictation for sending: a one-hour 8 kHz dictation turned into an encrypted
// container with GSM 6.10 audio, and the container cipher's throughput. bench/compare-send
// makes the dictation with sox, sets ORVANE_BENCH_DICTATION and compares with sox plus
// `openssl enc -bf-ecb` doing the same steps.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "audio/WaveFile.h"
#include "audio/codec/CodecRegistry.h"
#include "audio/codec/FormatTags.h"
#include "send/DctCipher.h"
#include "send/PrepareDictation.h"

namespace {

constexpr int kRate = 8000;
constexpr int64_t kHourFrames = int64_t{3600} * kRate;

class QuietServices : public send::SendServices {
  public:
    bool StopRequested() const override { return false; }
    void SetProgress(double) override {}
    void ReportError(std::string_view text) override { error = text; }
    std::string error;
};

// A Sent folder holding dictation 1 of user 0: the given audio (or an hour of our own
// speech-like sound), its info file and the author's user.dat.
class BenchFolder {
  public:
    BenchFolder() : m_path("/tmp/orvane-send-bench-" + std::to_string(::getpid()) + "/") {
        std::filesystem::create_directories(m_path);
        if (const char* given = std::getenv("ORVANE_BENCH_DICTATION"))
            std::filesystem::copy_file(given, Audio(),
                                       std::filesystem::copy_options::overwrite_existing);
        else
            WriteHourOfSound();
        std::ofstream(m_path + "00000001.dat")
            << "[file]\nname=Bench\nnumber=1\ndate=1700000000\npriority=Normal\n";
        std::ofstream(m_path + "00000001.txt") << "notes";
        std::ofstream(m_path + "user.dat") << "[user]\nname=Author\nemail=a@example.org\n";
    }
    ~BenchFolder() { std::filesystem::remove_all(m_path); }
    std::string Audio() const { return m_path + "00000001.wav"; }
    std::string UserFile() const { return m_path + "user.dat"; }

  private:
    // Two drifting partials under a syllable-rate envelope with a little noise.
    void WriteHourOfSound() const {
        auto sink = audio::CreateWaveSink(Audio(), kRate, 0, 16, 1);
        std::mt19937 random(7);
        std::normal_distribution<float> noise(0.0f, 300.0f);
        std::vector<audio::Sample> block(audio::kMaxBlockFrames);
        for (int64_t at = 0; at < kHourFrames; at += audio::kMaxBlockFrames) {
            const int64_t n = std::min<int64_t>(audio::kMaxBlockFrames, kHourFrames - at);
            for (int64_t i = 0; i < n; ++i) {
                const double t = static_cast<double>(at + i) / kRate;
                const double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 4 * t);
                const double voice = std::sin(2 * M_PI * (140 + 20 * std::sin(t)) * t) +
                                     0.5 * std::sin(2 * M_PI * 700 * t);
                block[static_cast<size_t>(i)] =
                    static_cast<audio::Sample>((8000 * envelope * voice + noise(random)) * 16);
            }
            sink->Write(block.data(), static_cast<int>(n));
        }
        (void)sink->Finish();
    }
    std::string m_path;
};

send::RecipientRecord EncryptedGsmRecipient() {
    send::RecipientRecord recipient;
    recipient.flags = send::kRecipientEncrypt;
    recipient.key = "typist";
    for (const audio::WaveFormat& f : audio::codec::ProducibleFormats(1)) {
        if (f.formatTag == audio::codec::kTagGsm610 && f.samplesPerSec == kRate) {
            const std::vector<uint8_t> bytes = audio::WaveFormatBytes(f);
            std::copy(bytes.begin(), bytes.end(), recipient.audioFormat.begin());
        }
    }
    return recipient;
}

// The whole preparation: GSM 6.10 compression into a temporary file, then the container with
// the encrypted audio and notes.
void BM_PrepareHourForEncryptedGsm(benchmark::State& state) {
    const BenchFolder folder;
    const send::RecipientRecord recipient = EncryptedGsmRecipient();
    for (auto _ : state) {
        QuietServices services;
        const send::PreparedFile prepared =
            send::PrepareForRecipient(send::ItemProgress{services, 0.0, 1.0}, folder.Audio(), 0,
                                      folder.UserFile(), recipient);
        if (prepared.result != send::SendResult::kSent) {
            state.SkipWithError(services.error.c_str());
            break;
        }
        state.PauseTiming();
        std::filesystem::remove(prepared.path);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PrepareHourForEncryptedGsm)->Unit(benchmark::kMillisecond)->UseRealTime();

// Encryption in memory, 16 MB at a time.
void BM_DctCipherEncrypt(benchmark::State& state) {
    std::vector<uint8_t> data(16 << 20);
    std::mt19937 random(3);
    for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
    const send::DctCipher cipher("typist");
    for (auto _ : state) {
        cipher.Encrypt(data.data(), data.size());
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_DctCipherEncrypt)->Unit(benchmark::kMillisecond);

}  // namespace
