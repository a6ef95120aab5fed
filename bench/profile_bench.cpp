// Profile files: reading and writing a dictation's info file (seven keys) and settings.ini,
// as the main window, the send worker and the status poller do.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/ProfileFile.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"

namespace {

constexpr const char* kInfoKeys[] = {"name",     "number",    "date",      "priority",
                                     "senddate", "recipient", "sendstatus"};

class Folder {
  public:
    Folder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orvane-bench-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
    }
    ~Folder() { std::filesystem::remove_all(m_path); }
    std::string File(const char* name) const { return m_path + "/" + name; }

  private:
    std::string m_path;
};

void WriteInfo(const std::string& file) {
    bool ok = store::WriteText(file, "file", "name", "Letter to Dr Smith");
    ok &= store::WriteInt(file, "file", "number", 1234);
    ok &= store::WriteInt(file, "file", "date", 1181030950);
    ok &= store::WriteText(file, "file", "priority", "High");
    ok &= store::WriteInt(file, "file", "senddate", 1181031000);
    ok &= store::WriteText(file, "file", "recipient", "Typing Pool (pool@example.org)");
    ok &= store::WriteText(file, "file", "sendstatus", "Sending");
    if (!ok) std::abort();
}

void WriteSettings(const std::string& file) {
    using namespace store::settings_ini;
    bool ok =
        store::WriteInt(file, kCurrentUser, 0) && store::WriteInt(file, kSoundIn, 0) &&
        store::WriteInt(file, kSoundInChannel, -2) && store::WriteLevel(file, kRecordVolume, 0) &&
        store::WriteLevel(file, kVoiceActivate, -15) && store::WriteInt(file, kSoundOutDevice, 0) &&
        store::WriteLevel(file, kSoundOutVolume, 0) && store::WriteInt(file, kPlaySpeed, 1) &&
        store::WriteText(file, kLoadFolder, "/home/author/Recordings") &&
        store::WriteInt(file, kControlPort, 1) && store::WriteBool(file, kUseMapi, false) &&
        store::WriteText(file, kMailHost, "mail.example.org") &&
        store::WriteInt(file, kUserCount, 1) && store::WriteInt(file, "users", "user0", 0);
    if (!ok) std::abort();
}

// Reading all seven keys of an info file that has not changed since the last read.
void BM_ReadInfoFile(benchmark::State& state) {
    Folder folder;
    const std::string file = folder.File("00001234.dat");
    WriteInfo(file);
    for (auto _ : state)
        for (const char* key : kInfoKeys)
            benchmark::DoNotOptimize(store::ReadText(file, "file", key));
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("files/s");
}

// The same, for a file not read before (as when listing a folder for the first time).
void BM_ReadInfoFileCold(benchmark::State& state) {
    Folder folder;
    const std::string file = folder.File("00001234.dat");
    WriteInfo(file);
    for (auto _ : state) {
        platform::profile::Flush(file);
        for (const char* key : kInfoKeys)
            benchmark::DoNotOptimize(store::ReadText(file, "file", key));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("files/s");
}

// Writing seven changed keys one by one: seven atomic, flushed replacements.
void BM_WriteInfoFile(benchmark::State& state) {
    Folder folder;
    const std::string file = folder.File("00001234.dat");
    int n = 0;
    for (auto _ : state) {
        if (!store::WriteInt(file, "file", "number", ++n)) std::abort();
        for (const char* key : {"name", "date", "priority", "senddate", "recipient", "sendstatus"})
            if (!store::WriteText(file, "file", key, std::to_string(n))) std::abort();
    }
    state.SetItemsProcessed(state.iterations() * 7);
    state.SetLabel("key writes/s");
}

void BM_ReadSettings(benchmark::State& state) {
    using namespace store::settings_ini;
    Folder folder;
    const std::string file = folder.File("settings.ini");
    WriteSettings(file);
    for (auto _ : state) {
        benchmark::DoNotOptimize(store::ReadInt(file, kSoundIn));
        benchmark::DoNotOptimize(store::ReadInt(file, kSoundInChannel));
        benchmark::DoNotOptimize(store::ReadLevel(file, kRecordVolume));
        benchmark::DoNotOptimize(store::ReadLevel(file, kVoiceActivate));
        benchmark::DoNotOptimize(store::ReadInt(file, kPlaySpeed));
        benchmark::DoNotOptimize(store::ReadBool(file, kUseMapi));
        benchmark::DoNotOptimize(store::ReadText(file, kMailHost));
    }
    state.SetItemsProcessed(state.iterations() * 7);
    state.SetLabel("key reads/s");
}

void BM_WriteSettingsKey(benchmark::State& state) {
    Folder folder;
    const std::string file = folder.File("settings.ini");
    WriteSettings(file);
    int speed = 0;
    for (auto _ : state)
        if (!store::WriteInt(file, store::settings_ini::kPlaySpeed, ++speed % 3)) std::abort();
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("key writes/s");
}

BENCHMARK(BM_ReadInfoFile);
BENCHMARK(BM_ReadInfoFileCold);
BENCHMARK(BM_WriteInfoFile)->UseRealTime();
BENCHMARK(BM_ReadSettings);
BENCHMARK(BM_WriteSettingsKey)->UseRealTime();

}  // namespace
