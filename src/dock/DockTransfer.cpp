#include "dock/DockTransfer.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "audio/MixerControl.h"
#include "audio/SoundRecorder.h"
#include "audio/WaveFile.h"
#include "dock/DockView.h"
#include "store/DictationFiles.h"
#include "store/StorageError.h"

namespace dock {
namespace {

constexpr int kRecordBits = 16;
constexpr int kRecordChannels = 1;
// The cookie the transfer gives its recorder.
constexpr uint32_t kDockCookie = 6;

}  // namespace

DockTransfer::DockTransfer(audio::SoundRecorder& recorder, DockView& view,
                           platform::audio::AudioBackend& backend, Clock clock)
    : m_recorder(recorder), m_view(view), m_backend(backend), m_clock(std::move(clock)) {}

DockTransfer::~DockTransfer() {
    Close();
}

std::string DockTransfer::TapeName(int32_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "Tape %.ld", static_cast<long>(number));
    return name;
}

bool DockTransfer::Begin(const store::CurrentUserRecord& user, uint32_t sampleRate,
                         store::NumberProblem* problem) {
    Close();
    const int32_t number = store::CreateDictation(user, problem, TapeName);
    if (number == 0) return false;
    m_user = user;
    m_sampleRate = sampleRate;
    m_number = number;
    m_audioFile = store::DictationPathsIn(user.currentFolder, number).audio;
    m_recorder.SetListener(this, kDockCookie);
    return true;
}

bool DockTransfer::Start(const DockSettings& settings) {
    m_recording = false;
    m_doneRequested = false;
    m_recorder.Stop();
    if (m_audioFile.empty()) return false;

    m_device = settings.device;
    m_line = settings.line;
    m_activateDb = settings.activateDb;
    audio::SetRecordSource(m_device, m_line, settings.volumeDb, m_backend);
    m_recorder.SetDevice(m_device);
    m_recorder.SetInputLine(m_line);

    // Whatever an earlier start recorded goes: the transfer begins again.
    audio::AudioSinkPtr sink =
        audio::CreateWaveSink(m_audioFile, m_sampleRate, 0, kRecordBits, kRecordChannels);
    // A sink leaves its file alone until it first writes: empty it now, so that a restart
    // with no sound after it cannot hand over what came before.
    if (sink && sink->IsValid()) sink->Truncate(0);
    if (sink && !sink->IsValid() && sink->Error() != 0) {
        // The folder or the disk is at fault, not the sound card.
        m_view.ShowStatus(std::string("Unable to start transfer.\n") +
                          store::StorageErrorText(sink->Error()));
        m_view.EnableRestart(true);
        return false;
    }
    m_sink = sink;
    if (!m_recorder.Start(std::move(sink), audio::SoundRecorder::kHangTicks, m_activateDb,
                          audio::SoundRecorder::kMaximumTicks)) {
        m_sink.reset();
        m_view.ShowStatus(kCannotStartText);
        m_view.EnableRestart(true);
        return false;
    }
    // Until the tape is heard there is nothing to restart.
    m_view.EnableRestart(false);
    m_view.ShowStatus(kListeningText);
    return true;
}

void DockTransfer::SetRecordVolume(int levelDb) {
    audio::SetRecordSource(m_device, m_line, levelDb, m_backend);
}

bool DockTransfer::Done(const Details& details, bool send, const HandOver& handOver, int* error) {
    m_recorder.Stop();
    if (m_audioFile.empty()) return true;
    bool stored = true;
    if (details.name && !details.name->empty())
        stored = store::RenameDictation(m_user, m_number, *details.name, error);
    if (details.notes) stored = store::SaveNotes(m_user, m_number, *details.notes, error) && stored;
    const std::string audioFile = std::exchange(m_audioFile, std::string());
    m_number = 0;
    m_recorder.SetListener(nullptr, 0);
    if (handOver) handOver(audioFile, send);
    return stored;
}

void DockTransfer::Close() {
    m_recorder.SetListener(nullptr, 0);
    m_recorder.Stop();
    m_sink.reset();
    m_recording = false;
    if (m_audioFile.empty()) return;
    // Cancelled: the dictation's files go; its number stays used.
    static_cast<void>(store::DeleteDictation(m_user, m_number));
    m_audioFile.clear();
    m_number = 0;
}

void DockTransfer::VoiceStarted(uint32_t /*cookie*/) {
    m_view.EnableRestart(true);
    m_view.EnableElapsed(true);
    m_view.EnableMeter(true);
    m_view.ShowStatus(kRecordingText);
    m_recording = true;
    m_lastSound = m_clock();
}

void DockTransfer::WaitingForVoice(uint32_t /*cookie*/) {
    m_view.EnableElapsed(true);
    m_view.EnableMeter(true);
}

void DockTransfer::Stopped(uint32_t /*cookie*/) {
    m_view.EnableRestart(false);
    m_view.EnableElapsed(false);
    m_view.EnableMeter(false);
    m_recording = false;
    const audio::AudioSinkPtr sink = std::exchange(m_sink, nullptr);
    // A recorder that stopped by itself on a fault: the author is told, and may start again.
    if (m_recorder.StoppedByDeviceFailure()) {
        m_view.ShowStatus(kCardStoppedText);
        m_view.EnableRestart(true);
    } else if (m_recorder.StoppedByWriteFailure()) {
        m_view.ShowStatus(std::string(kCannotStoreText) + "\n" +
                          store::StorageErrorText(sink ? sink->Error() : 0));
        m_view.EnableRestart(true);
    }
}

void DockTransfer::Position(uint32_t /*cookie*/, int64_t ticks) {
    m_view.ShowElapsed(ticks);
}

void DockTransfer::Levels(uint32_t /*cookie*/, const audio::LevelRecord& levels) {
    m_view.ShowLevels(levels);
    if (!m_recording) return;
    // The louder of the first two channels decides.
    int peak = audio::kSilentLevel;
    if (levels.channels >= 1) peak = levels.levels[0];
    if (levels.channels >= 2) peak = std::max<int>(peak, levels.levels[1]);
    const int64_t now = m_clock();
    if (peak > m_activateDb) {
        m_lastSound = now;
    } else if (now - m_lastSound >= kSilenceBeforeDoneMs && !m_doneRequested) {
        // At least, not exactly: a level report that comes late (a busy machine) must not let
        // the moment pass and keep the transfer open for ever.
        m_doneRequested = true;
        m_view.RequestDone();
    }
}

}  // namespace dock
