// Listing a Current folder of 10,000 dictations (info, audio and notes files), against the
// floor of simply reading every one of those files whole.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "store/DictationList.h"

namespace {

constexpr int kDictations = 10000;

// A folder of dictations made once for every benchmark of this program.
class DictationFolder {
  public:
    DictationFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orvane-list-XXXXXX").string();
        m_path = std::string(::mkdtemp(pattern.data())) + "/";
        for (int n = 1; n <= kDictations; ++n) {
            char base[32];
            std::snprintf(base, sizeof base, "%.8d", n);
            std::ofstream(m_path + base + ".dat")
                << "[file]\nname=Dictation " << n % 1000 << "\nnumber=" << n
                << "\ndate=1181030950\npriority=Normal\n";
            WriteWave(m_path + base + ".wav", 8000, 8000 * (n % 120));
            std::ofstream(m_path + base + ".txt", std::ios::binary)
                << "Notes for dictation " << n << "\r\nsecond line" << '\0';
        }
    }
    ~DictationFolder() { std::filesystem::remove_all(m_path); }
    const std::string& Path() const { return m_path; }

  private:
    static void Put32(std::string& s, uint32_t v) {
        for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    static void Put16(std::string& s, uint16_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>(v >> 8);
    }
    // A 16-bit mono file whose header states `frames` frames, holding them as silence.
    static void WriteWave(const std::string& path, uint32_t rate, uint32_t frames) {
        std::string h = "RIFF";
        Put32(h, frames * 2 + 38);
        h += "WAVEfmt ";
        Put32(h, 18);
        Put16(h, 1);
        Put16(h, 1);
        Put32(h, rate);
        Put32(h, rate * 2);
        Put16(h, 2);
        Put16(h, 16);
        Put16(h, 0);
        h += "data";
        Put32(h, frames * 2);
        std::ofstream out(path, std::ios::binary);
        out << h;
        out.seekp(static_cast<std::streamoff>(h.size() + frames * 2 - 1));
        out.put('\0');
    }
    std::string m_path;
};

const DictationFolder& Folder() {
    static const DictationFolder folder;
    return folder;
}

void BM_ListDictations(benchmark::State& state) {
    const std::string& folder = Folder().Path();
    for (auto _ : state) {
        const auto rows = store::ListDictations(folder, store::DateOrder::kDayMonthYear);
        if (rows.size() != kDictations) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kDictations);
}

// The floor: enumerate the folder and read each info and notes file whole, and the first
// 46 bytes (the header) of each audio file.
void BM_ReadFilesFloor(benchmark::State& state) {
    const std::string& folder = Folder().Path();
    char buffer[4096];
    for (auto _ : state) {
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
        size_t bytes = 0;
        while (const dirent* entry = ::readdir(dir.get())) {
            if (entry->d_name[0] == '.') continue;
            const int fd = ::open((folder + entry->d_name).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            const bool wave = std::string_view(entry->d_name).ends_with(".wav");
            ssize_t n;
            while ((n = ::read(fd, buffer, wave ? 46 : sizeof buffer)) > 0) {
                bytes += static_cast<size_t>(n);
                if (wave) break;
            }
            ::close(fd);
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kDictations);
}

BENCHMARK(BM_ListDictations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFilesFloor)->Unit(benchmark::kMillisecond);

}  // namespace
