// Time from start-up to a painted main window over a Current folder of 10,000 dictations:
// opening the installation, constructing the player, recorder and window, filling the list
// and painting the window once (offscreen).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/MainWindow.h"
#include "app/MainWindowTemplate.h"
#include "app/SendProgressSource.h"
#include "audio/SoundPlayer.h"
#include "audio/SoundRecorder.h"
#include "platform/Dispatcher.h"
#include "platform/audio/virtual/VirtualAudioBackend.h"
#include "send/SendQueue.h"
#include "store/Installation.h"
#include "store/SettingsKeys.h"
#include "ui/LDBDisplay.h"
#include "ui/LDBEdit.h"
#include "ui/ModalDialogs.h"

namespace {

constexpr int kDictations = 10000;

// A data folder whose current user has 10,000 dictations (info file, 46-byte-header audio
// file of a few seconds, notes).
class LargeDataFolder {
  public:
    LargeDataFolder() {
        m_registry = std::make_unique<platform::Registry>(
            platform::Registry::Files{Path("machine.ini"), {}, Path("account.ini")});
        (void)m_registry->WriteString(platform::RegistryScope::kMachine,
                                      store::registry_keys::kFolders,
                                      store::registry_keys::kDataFiles, Path("data"));
        const store::Installation installation = store::OpenInstallation(*m_registry);
        for (int n = 1; n <= kDictations; ++n) {
            char base[16];
            std::snprintf(base, sizeof base, "%.8d", n);
            const std::string file = installation.user.currentFolder + base;
            std::ofstream(file + ".dat") << "[file]\nname=Dictation " << n << "\nnumber=" << n
                                         << "\ndate=1181030950\npriority=Normal\n";
            std::ofstream(file + ".txt", std::ios::binary) << "Notes of dictation " << n << '\0';
            WriteWave(file + ".wav", static_cast<uint32_t>(8000 * (n % 90)));
        }
    }
    const platform::Registry& Registry() const { return *m_registry; }

  private:
    std::string Path(const char* name) const { return m_folder.filePath(name).toStdString(); }
    static void WriteWave(const std::string& path, uint32_t frames) {
        std::string h = "RIFF";
        auto put = [&h](uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) h += static_cast<char>((v >> (8 * i)) & 0xFF);
        };
        put(frames * 2 + 38, 4);
        h += "WAVEfmt ";
        put(18, 4), put(1, 2), put(1, 2), put(8000, 4), put(16000, 4), put(2, 2), put(16, 2);
        put(0, 2);
        h += "data";
        put(frames * 2, 4);
        std::ofstream out(path, std::ios::binary);
        out << h;
        out.seekp(static_cast<std::streamoff>(h.size() + frames * 2 - 1));
        out.put('\0');
    }
    QTemporaryDir m_folder;
    std::unique_ptr<platform::Registry> m_registry;
};

void BM_StartToPaintedMainWindow(benchmark::State& state) {
    static const LargeDataFolder folder;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        store::Installation installation = store::OpenInstallation(folder.Registry());
        platform::audio::VirtualAudioBackend backend;
        audio::SoundPlayer player(backend, platform::MainDispatcher());
        audio::SoundRecorder recorder(backend, platform::MainDispatcher());
        app::SendProgressSource noSending;
        send::SendQueue sendQueue(installation);
        app::MainWindow window(installation, player, recorder, noSending, sendQueue);
        if (!ui::CreateModeless(window, nullptr, app::MainWindowTemplate())) {
            state.SkipWithError("the window did not open");
            break;
        }
        window.Window()->repaint();  // paints now, as the first expose would
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        window.DestroyWindow();
    }
    state.SetLabel("10,000 dictations");
}

BENCHMARK(BM_StartToPaintedMainWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ui::LDBEdit::Register();
    ui::LDBDisplay::Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
