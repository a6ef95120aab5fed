#include <CLI/App.hpp>
#include <CLI/Validators.hpp>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ToolCommands.h"
#include "audio/FrameTicks.h"
#include "audio/SoundRecorder.h"
#include "audio/TimeFormat.h"
#include "audio/WaveFile.h"
#include "dock/DockSettings.h"
#include "dock/DockTransfer.h"
#include "dock/DockView.h"
#include "platform/Dispatcher.h"
#include "platform/audio/AudioDevice.h"
#include "send/SendQueue.h"
#include "send/UserRecipients.h"
#include "store/DictationFiles.h"
#include "store/Installation.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"

namespace tool {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

struct DockArgs {
    int64_t seconds = 3600;
    std::optional<int> device;
};

// The Dock window's place taken by standard error: state changes as lines, and the time heard
// so far, which is the transfer's clock, so that a portable played faster than real time (a
// file) ends the transfer as soon as its silence has been heard. Once `limitMs` have been
// heard the recorder is stopped at that block (a device ahead of real time may have delivered
// many more).
class ReportView final : public dock::DockView {
  public:
    ReportView(int64_t msPerBlock, int64_t limitMs, audio::SoundRecorder& recorder)
        : m_msPerBlock(msPerBlock), m_limitMs(limitMs), m_recorder(recorder) {}

    int64_t HeardMs() const { return m_heardMs; }
    bool DoneRequested() const { return m_doneRequested; }
    bool LimitReached() const { return m_heardMs >= m_limitMs; }

    void ShowStatus(std::string_view text) override {
        std::string line(text);
        std::replace(line.begin(), line.end(), '\n', ' ');
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    void EnableRestart(bool) override {}
    void EnableElapsed(bool) override {}
    void EnableMeter(bool) override {}
    void ShowElapsed(int64_t) override {}
    void ShowLevels(const audio::LevelRecord&) override {
        m_heardMs += m_msPerBlock;
        if (LimitReached()) m_recorder.Stop();
    }
    void RequestDone() override {
        if (!m_doneRequested) std::fprintf(stderr, "the portable has fallen silent\n");
        m_doneRequested = true;
    }

  private:
    int64_t m_msPerBlock;
    int64_t m_limitMs;
    audio::SoundRecorder& m_recorder;
    int64_t m_heardMs = 0;
    bool m_doneRequested = false;
};

// Hands a finished transfer on as the main window does: queued for the default recipient when
// the Dock sends automatically and there is one, else left in the Current folder.
void HandOn(const store::Installation& installation, int32_t number, bool send) {
    if (!send) return;
    if (send::RecipientCount(installation) == 0) {
        std::fprintf(stderr, "orvane-tool: no Typist Recipients; %.8d stays in Current\n", number);
        return;
    }
    send::SendQueue queue(installation);
    const int32_t recipient = send::DefaultRecipient(installation);
    if (send::HandToSendQueue(installation, number, recipient, queue).Queued())
        std::printf("queued %.8d for recipient %d\n", number, recipient);
    else
        std::fprintf(stderr, "orvane-tool: cannot queue %.8d; it stays in Current\n", number);
}

// A transfer from a portable recorder into a new dictation of the current user, with the Dock's
// settings: it listens, records from the first loud sound, and ends as Done 15 s after the
// portable falls silent, after `seconds` of listening, or on Ctrl+C.
int Dock(const DockArgs& args) {
    const store::Installation installation =
        store::OpenInstallation(platform::Registry::ForThisAccount());
    platform::audio::AudioBackend& backend = platform::audio::CurrentAudioBackend();
    dock::DockSettings settings = dock::LoadDockSettings(installation.settingsFile, backend);
    if (args.device && *args.device != settings.device) {
        settings.device = *args.device;
        // A line chosen for another device means nothing on this one.
        settings.line = dock::FindLineInput(settings.device, backend);
    }
    const auto rate = static_cast<uint32_t>(
        std::max(1, store::ReadInt(installation.user.userFile, store::user_dat::kSampleRate)));

    platform::Dispatcher& dispatcher = platform::MainDispatcher();
    audio::SoundRecorder recorder(backend, dispatcher);
    const int64_t blockFrames = std::clamp<int64_t>(rate / 10, 20, 8192);
    ReportView view(blockFrames * 1000 / rate, args.seconds * 1000, recorder);
    dock::DockTransfer transfer(recorder, view, backend, [&view] { return view.HeardMs(); });
    store::NumberProblem problem;
    if (!transfer.Begin(installation.user, rate, &problem)) {
        std::fprintf(stderr, "orvane-tool: %s\n", store::DescribeNumberProblem(problem).c_str());
        return kFailed;
    }
    const int32_t number = transfer.Number();
    if (!transfer.Start(settings)) {
        transfer.Close();
        return kFailed;
    }
    std::signal(SIGINT, [](int) { g_interrupted = 1; });
    std::signal(SIGTERM, [](int) { g_interrupted = 1; });
    // A recorder that stopped by itself (the hour is full, the disk or the card gave up) has
    // nothing more to give.
    while (!view.DoneRequested() && !view.LimitReached() && !g_interrupted &&
           recorder.GetState() != audio::SoundRecorder::State::Stopped) {
        dispatcher.WaitForMessages(100);
        dispatcher.Pump();
    }
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);

    std::string audioFile;
    transfer.Done({}, settings.autoSend,
                  [&audioFile](const std::string& file, bool) { audioFile = file; });
    const audio::AudioSourcePtr recorded = audio::OpenWaveSource(audioFile);
    const int64_t ticks =
        recorded ? audio::FramesToTicks(recorded->GetLength(), recorded->SampleRate()) : 0;
    std::printf("%.8d\t%s\t%s\n", number, dock::DockTransfer::TapeName(number).c_str(),
                audio::FormatTicksShort(ticks).c_str());
    std::fflush(stdout);
    HandOn(installation, number, settings.autoSend);
    // What a full disk or a failing card cut short is kept, but the transfer did not succeed.
    const bool writeFailed = recorder.StoppedByWriteFailure();
    const bool deviceFailed = recorder.StoppedByDeviceFailure();
    if (writeFailed)
        std::fprintf(stderr, "orvane-tool: cannot write %s (is the disk full?)\n",
                     audioFile.c_str());
    if (deviceFailed)
        std::fprintf(stderr, "orvane-tool: record device %d stopped delivering sound\n",
                     settings.device);
    return writeFailed || deviceFailed ? kFailed : kOk;
}

}  // namespace

CommandRun AddDockCommand(CLI::App& command) {
    auto args = std::make_shared<DockArgs>();
    command
        .add_option("--seconds", args->seconds,
                    "listen at most this long, then finish as Done (sooner 15 s after the "
                    "portable falls silent)")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    command.add_option("--device", args->device,
                       "capture device number (see devices; default: the Dock's own)");
    command.footer(
        "Uses the Dock's settings (docksoundin, docksoundinchan, dockrecordvolume, dockactivate, "
        "dockautosend). Ctrl+C finishes as Done. Prints the new dictation's number, name and "
        "length.");
    return [args] { return Dock(*args); };
}

}  // namespace tool
