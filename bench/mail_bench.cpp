// E-mail sending: base64 encoding of an attachment, and a whole message with a 10 MB
// attachment to a mail server on loopback. bench/compare-mail starts the server, sets
// ORVANE_BENCH_SMTP_HOST and ORVANE_BENCH_ATTACHMENT, and compares with curl and base64.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "send/MimeMessage.h"
#include "send/SmtpClient.h"

namespace {

constexpr size_t kAttachmentBytes = 10 << 20;

// The attachment compare-mail made, or one of our own.
std::string Attachment() {
    if (const char* given = std::getenv("ORVANE_BENCH_ATTACHMENT")) return given;
    static const std::string path = [] {
        const std::string made = "/tmp/orvane-mail-bench-" + std::to_string(::getpid()) + ".dct";
        std::mt19937 random(5);
        std::string bytes(kAttachmentBytes, '\0');
        for (char& byte : bytes) byte = static_cast<char>(random());
        std::ofstream(made, std::ios::binary) << bytes;
        return made;
    }();
    return path;
}

class NullOutput : public send::MessageOutput {
  public:
    bool Write(std::string_view bytes) override {
        benchmark::DoNotOptimize(bytes.data());
        written += bytes.size();
        return true;
    }
    size_t written = 0;
};

class QuietServices : public send::SendServices {
  public:
    bool StopRequested() const override { return false; }
    void SetProgress(double) override {}
    void ReportError(std::string_view text) override { error = text; }
    std::string error;
};

// Reading the file and encoding it as 76-character lines.
void BM_EncodeBase64File(benchmark::State& state) {
    const std::string path = Attachment();
    size_t bytes = 0;
    for (auto _ : state) {
        NullOutput output;
        if (send::WriteBase64File(path, output, 0, 1, nullptr) != send::MessageStatus::kWritten)
            state.SkipWithError("attachment unreadable");
        bytes += output.written;
    }
    state.counters["out_MB/s"] =
        benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EncodeBase64File)->Unit(benchmark::kMillisecond);

// One whole send: connect, dialogue, the message with the attachment, QUIT.
void BM_SendMailToLoopback(benchmark::State& state) {
    const char* host = std::getenv("ORVANE_BENCH_SMTP_HOST");
    if (!host) {
        state.SkipWithError("no mail server: run bench/compare-mail");
        return;
    }
    const send::MailMessage message{.to = "typist@example.net",
                                    .from = "author@example.org",
                                    .subject = "Orvane Dictation",
                                    .body = "File: bench",
                                    .attachments = {Attachment()},
                                    .host = host};
    for (auto _ : state) {
        QuietServices services;
        if (send::SendSmtpMail(send::ProgressSpan(services, 0, 1), message) !=
            send::SendResult::kSent)
            state.SkipWithError(services.error.c_str());
    }
}
BENCHMARK(BM_SendMailToLoopback)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
