// Delivery to a typist: copying a prepared file into a folder block by block, and uploading it
// to an FTP server on loopback. bench/compare-delivery makes the file, starts the server, sets
// ORVANE_BENCH_FILE, ORVANE_BENCH_FOLDER and ORVANE_BENCH_FTP, and compares with cp and curl.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/FtpLink.h"
#include "send/FolderDelivery.h"

namespace {

class QuietServices : public send::SendServices {
  public:
    bool StopRequested() const override { return false; }
    void SetProgress(double) override {}
    void ReportError(std::string_view) override {}
};

const char* Setting(benchmark::State& state, const char* name) {
    const char* value = std::getenv(name);
    if (!value) state.SkipWithError("run bench/compare-delivery");
    return value;
}

// The folder delivery's copy: partial name, blocks with a stop check and progress each,
// rename.
void BM_CopyIntoFolder(benchmark::State& state) {
    const char* file = Setting(state, "ORVANE_BENCH_FILE");
    const char* folder = Setting(state, "ORVANE_BENCH_FOLDER");
    if (!file || !folder) return;
    const std::string destination = send::FolderDestination(folder, file);
    for (auto _ : state) {
        QuietServices services;
        if (send::CopyFileInBlocks(send::ProgressSpan(services, 0, 1), file, destination) !=
            send::SendResult::kSent)
            state.SkipWithError("copy failed");
        ::unlink(destination.c_str());
    }
}
BENCHMARK(BM_CopyIntoFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

// One FTP session as the delivery makes it: log on, change directory, upload under the partial
// name and rename, close.
void BM_UploadToFtpServer(benchmark::State& state) {
    const char* file = Setting(state, "ORVANE_BENCH_FILE");
    const char* server = Setting(state, "ORVANE_BENCH_FTP");
    if (!file || !server) return;
    const std::string path = file;
    const std::string name = path.substr(path.find_last_of('/') + 1);
    for (auto _ : state) {
        platform::FtpLink link({});
        if (!link.Load() || link.Connect(server, "bench", "bench") != platform::FtpOutcome::kDone ||
            link.SetDirectory("in") != platform::FtpOutcome::kDone ||
            link.Put(file, name) != platform::FtpOutcome::kDone)
            state.SkipWithError(("upload failed: " + link.LastError()).c_str());
        link.Close();
    }
}
BENCHMARK(BM_UploadToFtpServer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
