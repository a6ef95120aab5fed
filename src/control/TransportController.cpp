#include "control/TransportController.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "audio/FrameTicks.h"
#include "audio/MixerControl.h"
#include "audio/SoundPlayer.h"
#include "audio/SoundRecorder.h"
#include "audio/SpeedChanger.h"
#include "audio/WaveFile.h"
#include "platform/TempFile.h"
#include "store/DictationList.h"
#include "store/Installation.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"

namespace control {
namespace {

// A resume this close to the end starts again from the beginning, so that Play after the
// sound ran out plays it again.
constexpr int32_t kResumeEndTicks = 5000;
// A recording started this close to the start replaces the whole dictation.
constexpr int32_t kReplaceBelowTicks = 5001;
// The position bar's steps.
constexpr int32_t kBarStepTicks = 20000;
// "Go to end" while playing leaves this much to hear.
constexpr int64_t kEndLeadTicks = 10000;
constexpr int kRecordBits = 16;
constexpr int kRecordChannels = 1;
// Winding starts this far before the position backwards, at 1.5 times normal speed, and
// speeds up to 8 times over 6 s.
constexpr int64_t kRewindLeadTicks = 5000;
constexpr double kWindStartSpeed = 1.5;
constexpr double kWindEndSpeed = 8.0;
constexpr int32_t kWindGlideTicks = 60000;

int32_t ClampTicks(int64_t ticks) {
    return static_cast<int32_t>(std::clamp<int64_t>(ticks, 0, INT32_MAX));
}

void RemoveFile(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

}  // namespace

TransportController::TransportController(store::Installation& installation,
                                         audio::SoundPlayer& player, audio::SoundRecorder& recorder,
                                         TransportView& view)
    : m_installation(installation), m_player(player), m_recorder(recorder), m_view(view) {}

TransportController::~TransportController() {
    Detach();
}

void TransportController::Attach() {
    m_player.SetListener(this, kPlayerCookie);
    m_player.SetLevelsWanted(true);
    m_recorder.SetListener(this, kRecorderCookie);
    m_playSpeed = store::ReadInt(m_installation.settingsFile, store::settings_ini::kPlaySpeed);
    if (m_playSpeed < 0 || m_playSpeed > 2) m_playSpeed = 1;
    m_view.ShowSpeed(m_playSpeed);
    m_view.ShowInsertMode(m_insertMode, !IsRecording());
    SetPosition(m_position);
}

void TransportController::Detach() {
    m_player.SetListener(nullptr, 0);
    m_recorder.SetListener(nullptr, 0);
}

void TransportController::SetDictation(const std::string& audioFile) {
    m_dictation = audioFile;
    m_length = m_dictation.empty() ? 0 : ClampTicks(store::AudioLengthTicks(m_dictation));
    SetPosition(0);
}

bool TransportController::IsPlaying() const {
    return m_player.IsOpen();
}

bool TransportController::IsRecording() const {
    // Waiting for the voice counts: a second press must not start the recording over.
    return m_recorder.GetState() != audio::SoundRecorder::State::Stopped;
}

// --- Playing ---

void TransportController::Stop() {
    // Stopping ends any winding for good: its release must not start playback again.
    m_resumeAfterWinding = false;
    if (m_player.IsOpen()) m_player.Close();
    m_recorder.Stop();
}

audio::AudioSourcePtr TransportController::OpenForPlayback() {
    const std::string& settings = m_installation.settingsFile;
    const int device = store::ReadInt(settings, store::settings_ini::kSoundOutDevice);
    m_player.SetDevice(device);
    audio::SetPlaybackLevel(device, 0,
                            store::ReadLevel(settings, store::settings_ini::kSoundOutVolume));
    audio::AudioSourcePtr source = audio::OpenWaveSource(m_dictation);
    if (!source || !source->IsValid()) return nullptr;
    return source;
}

bool TransportController::StartPlayer(audio::AudioSourcePtr source) {
    // Kept here so that seeks need not ask the stream the worker is reading.
    m_playRate = source->SampleRate();
    m_playFrames = source->GetLength();
    if (m_player.Start(std::move(source))) return true;
    m_view.ShowFault(TransportFault::kPlaybackWillNotStart, 0);
    return false;
}

void TransportController::Play(bool resume) {
    Stop();
    if (m_dictation.empty()) return;
    audio::AudioSourcePtr source = OpenForPlayback();
    if (!source) return;
    const int64_t rate = source->SampleRate();
    const int64_t lengthTicks = audio::FramesToTicks(source->GetLength(), rate);
    if (resume && m_position >= lengthTicks - kResumeEndTicks)
        source->Seek(0);
    else
        source->Seek(static_cast<int32_t>(audio::TicksToFrames(m_position, rate)));
    if (m_playSpeed != 1) {
        const double speed = (m_playSpeed + 1) * 0.5;
        source = std::make_shared<audio::SpeedChanger>(std::move(source), 0, 1.0, speed);
    }
    StartPlayer(std::move(source));
}

void TransportController::SetSpeed(int speed) {
    m_playSpeed = std::clamp(speed, 0, 2);
    // A speed that cannot be stored still applies to this session.
    static_cast<void>(
        store::WriteInt(m_installation.settingsFile, store::settings_ini::kPlaySpeed, m_playSpeed));
    Play(true);
    m_view.ShowSpeed(m_playSpeed);
}

// --- Recording ---

void TransportController::Record() {
    Stop();
    if (m_dictation.empty()) m_view.NewDictation();
    if (m_dictation.empty()) return;
    const std::string& settings = m_installation.settingsFile;
    const int device = store::ReadInt(settings, store::settings_ini::kSoundIn);
    const int line = store::ReadInt(settings, store::settings_ini::kSoundInChannel);
    audio::SetRecordSource(device, line,
                           store::ReadLevel(settings, store::settings_ini::kRecordVolume));
    m_recorder.SetDevice(device);
    m_recorder.SetInputLine(line);
    const auto settingRate = static_cast<uint32_t>(
        std::max(0, store::ReadInt(m_installation.user.userFile, store::user_dat::kSampleRate)));

    audio::AudioSinkPtr sink;
    if (m_insertMode) {
        sink = CreateInsertSink(settingRate);
        if (!sink) {
            m_view.ShowFault(TransportFault::kNoTemporaryFile, errno);
            return;
        }
    } else if (m_position < kReplaceBelowTicks) {
        sink = audio::CreateWaveSink(m_dictation, settingRate, 0, kRecordBits, kRecordChannels);
    } else {
        // Keep what lies before the position, at the file's own rate, and record over the rest;
        // a position beyond the end continues at the end.
        uint32_t rate = settingRate;
        if (audio::AudioSourcePtr existing = audio::OpenWaveSource(m_dictation);
            existing && existing->IsValid()) {
            rate = existing->SampleRate();
            const int64_t lengthTicks = audio::FramesToTicks(existing->GetLength(), rate);
            if (lengthTicks < m_position) SetPosition(ClampTicks(lengthTicks));
        }
        const int64_t keepFrames = audio::TicksToFrames(m_position, rate);
        sink = audio::CreateWaveSink(m_dictation, rate, keepFrames, kRecordBits, kRecordChannels);
    }
    // A file that cannot be written is the folder's or the disk's fault, not the sound card's.
    if (sink && !sink->IsValid() && sink->Error() != 0) {
        const bool insert = !m_insertRecording.empty();
        DropInsertRecording();
        m_view.ShowFault(
            insert ? TransportFault::kNoTemporaryFile : TransportFault::kCannotStoreRecording,
            sink->Error());
        return;
    }
    const int threshold = store::ReadLevel(settings, store::settings_ini::kVoiceActivate);
    m_recordSink = sink;
    if (m_recorder.Start(std::move(sink), audio::SoundRecorder::kHangTicks, threshold,
                         audio::SoundRecorder::kMaximumTicks))
        return;
    m_recordSink.reset();
    // Nothing was recorded, so there is nothing to insert.
    DropInsertRecording();
    m_view.ShowFault(TransportFault::kRecordingWillNotStart, 0);
}

void TransportController::DropInsertRecording() {
    if (!m_insertRecording.empty()) RemoveFile(std::exchange(m_insertRecording, std::string()));
    m_insertDictation.clear();
}

audio::AudioSinkPtr TransportController::CreateInsertSink(uint32_t sampleRate) {
    std::optional<platform::TempFile> file = platform::TempFile::Create("tmp");
    if (!file) return nullptr;
    m_insertRecording = file->Release();
    m_insertDictation = m_dictation;
    m_insertPosition = m_position;
    return audio::CreateWaveSink(m_insertRecording, sampleRate, 0, kRecordBits, kRecordChannels);
}

void TransportController::FinishInsertRecording() {
    if (m_insertRecording.empty()) return;
    const std::string recording = std::exchange(m_insertRecording, std::string());
    const std::string dictation = std::exchange(m_insertDictation, std::string());
    if (dictation.empty()) {
        RemoveFile(recording);
        return;
    }
    bool placed = false;
    std::optional<platform::TempFile> tail = platform::TempFile::Create("tmp");
    std::error_code ec;
    if (!std::filesystem::exists(dictation, ec)) {
        // A dictation without sound yet simply becomes the recording.
        placed = std::filesystem::copy_file(recording, dictation, ec);
    } else if (tail) {
        const audio::InsertResult outcome =
            m_view.InsertRecording(dictation, recording, m_insertPosition, tail->Path());
        if (outcome == audio::InsertResult::Incomplete) {
            // Both work files now hold what the dictation lost: they stay for the author.
            const std::string tailPath = tail->Release();
            m_view.InsertIncomplete(tailPath, recording);
            return;
        }
        // Cancelling is the author's choice to drop the recording.
        placed = outcome == audio::InsertResult::Done || outcome == audio::InsertResult::Cancelled;
    }
    tail.reset();
    if (placed || m_view.KeepUnplacedRecording(recording)) RemoveFile(recording);
}

void TransportController::ToggleInsertMode() {
    m_insertMode = !m_insertMode;
    m_view.ShowInsertMode(m_insertMode, !IsRecording());
}

// --- Positioning ---

void TransportController::GoToStart() {
    if (m_player.IsOpen()) {
        m_player.Reposition(0);
    } else if (IsRecording()) {
        m_recorder.Stop();
        SetPosition(0);
        Play(true);
    } else {
        SetPosition(0);
    }
}

void TransportController::GoToEnd() {
    if (m_player.IsOpen()) {
        const int64_t lengthTicks = audio::FramesToTicks(m_playFrames, m_playRate);
        const int64_t target = std::max<int64_t>(lengthTicks - kEndLeadTicks, 0);
        m_player.Reposition(static_cast<int32_t>(audio::TicksToFrames(target, m_playRate)));
        return;
    }
    m_recorder.Stop();
    if (!m_dictation.empty()) SetPosition(ClampTicks(store::AudioLengthTicks(m_dictation)));
}

void TransportController::SeekTo(int32_t ticks) {
    ticks = std::max<int32_t>(ticks, 0);
    if (m_player.IsOpen()) {
        m_player.Reposition(static_cast<int32_t>(audio::TicksToFrames(ticks, m_playRate)));
        return;
    }
    if (IsRecording()) {
        m_recorder.Stop();
        if (m_dictation.empty()) return;
        audio::AudioSourcePtr source = OpenForPlayback();
        if (!source) return;
        source->Seek(static_cast<int32_t>(audio::TicksToFrames(ticks, source->SampleRate())));
        StartPlayer(std::move(source));
        return;
    }
    SetPosition(ticks);
}

void TransportController::StepBack() {
    SeekTo(std::max(m_position - kBarStepTicks, 0));
}

void TransportController::StepForward() {
    SeekTo(ClampTicks(std::min<int64_t>(int64_t{m_position} + kBarStepTicks, m_length)));
}

void TransportController::SeekToHundredths(int hundredths) {
    SeekTo(ClampTicks(static_cast<int64_t>(m_length * (hundredths * 0.01))));
}

void TransportController::SetPosition(int32_t ticks) {
    m_position = std::max<int32_t>(ticks, 0);
    if (m_length < m_position) m_length = m_position;
    m_view.ShowPosition(m_position, m_length);
}

// --- Winding ---

bool TransportController::StartWinding(int64_t ticks, double startSpeed, double endSpeed) {
    audio::AudioSourcePtr source = OpenForPlayback();
    if (!source) return false;
    if (ticks > 0)
        source->Seek(static_cast<int32_t>(audio::TicksToFrames(ticks, source->SampleRate())));
    source = std::make_shared<audio::SpeedChanger>(std::move(source), kWindGlideTicks, endSpeed,
                                                   startSpeed);
    return StartPlayer(std::move(source));
}

void TransportController::StartRewind() {
    if (m_player.IsOpen() && m_rewinding) return;
    // A mark left by winding that ended some other way (menu winding stopped by Esc) must not
    // make this release start playback.
    m_resumeAfterWinding = false;
    const int64_t from = int64_t{m_position} - kRewindLeadTicks;
    bool resume = false;
    if (m_player.IsOpen()) {
        resume = true;
    } else if (IsRecording()) {
        // While recording the position is the end of what has been recorded.
        m_recorder.Stop();
        resume = true;
    }
    if (m_dictation.empty()) return;
    // Starting the player reports the playback it replaces as stopped, which clears the marks.
    if (!StartWinding(from, -kWindStartSpeed, -kWindEndSpeed)) return;
    m_rewinding = true;
    m_resumeAfterWinding = resume;
}

void TransportController::StartFastForward() {
    if (m_player.IsOpen() && m_fastForwarding) return;
    m_resumeAfterWinding = false;
    const int64_t from = m_position;
    bool resume = false;
    if (m_player.IsOpen()) {
        resume = true;
    } else if (IsRecording()) {
        m_recorder.Stop();
        return;
    }
    if (m_dictation.empty()) return;
    if (from > store::AudioLengthTicks(m_dictation)) {
        GoToEnd();
        return;
    }
    if (!StartWinding(from, kWindStartSpeed, kWindEndSpeed)) return;
    m_fastForwarding = true;
    m_resumeAfterWinding = resume;
}

void TransportController::StopWinding() {
    if (m_player.IsOpen()) m_player.Close();
    if (!m_resumeAfterWinding) return;
    m_resumeAfterWinding = false;
    Play(false);
}

void TransportController::PressWind(WindDirection direction) {
    m_windHeld = true;
    if (direction == WindDirection::kRewind)
        StartRewind();
    else
        StartFastForward();
    // Starting may have run a window of its own (finishing an insert recording), during which
    // the button or key was let go: winding then ends at once.
    if (!m_windHeld) StopWinding();
}

void TransportController::ReleaseWind() {
    m_windHeld = false;
    StopWinding();
}

// --- Control commands ---

bool TransportController::ExecuteControlCommand(ControlCommand command, uint32_t nowMs) {
    return m_commands.ExecuteControlCommand(command, nowMs);
}

void TransportController::ReleaseControlCommand(ControlCommand command, uint32_t thresholdMs,
                                                uint32_t nowMs) {
    m_commands.ReleaseControlCommand(command, thresholdMs, nowMs);
}

void TransportController::RestoreAndActivate() {
    m_view.RestoreAndActivate();
}
void TransportController::Minimize() {
    m_view.Minimize();
}
void TransportController::Play() {
    Play(true);
}
void TransportController::NewDictation() {
    m_view.NewDictation();
}
void TransportController::SendDictation() {
    m_view.SendDictation();
}

void TransportController::PressButton(int32_t buttonId) {
    const WindDirection direction =
        buttonId == kRewindButtonId ? WindDirection::kRewind : WindDirection::kFastForward;
    m_view.ShowWindButton(direction, true);
    PressWind(direction);
}

void TransportController::ReleaseButton(int32_t buttonId) {
    const WindDirection direction =
        buttonId == kRewindButtonId ? WindDirection::kRewind : WindDirection::kFastForward;
    m_view.ShowWindButton(direction, false);
    ReleaseWind();
}

// --- Reports of the player and the recorder ---

void TransportController::Playing(uint32_t cookie) {
    if (cookie == kPlayerCookie) m_view.ShowPlaying(true);
}

void TransportController::VoiceStarted(uint32_t cookie) {
    if (cookie == kRecorderCookie) m_view.ShowRecordState(RecordState::kRecording, m_insertMode);
}

void TransportController::WaitingForVoice(uint32_t cookie) {
    if (cookie == kRecorderCookie)
        m_view.ShowRecordState(RecordState::kWaitingForVoice, m_insertMode);
}

void TransportController::Stopped(uint32_t cookie) {
    if (cookie == kPlayerCookie) {
        m_rewinding = false;
        m_fastForwarding = false;
        m_view.ShowPlaying(false);
        m_view.ShowLevels(audio::LevelRecord{});
    } else if (cookie == kRecorderCookie) {
        RecorderStopped();
    }
}

void TransportController::RecorderStopped() {
    const int writeError = m_recordSink ? m_recordSink->Error() : 0;
    m_recordSink.reset();
    if (m_recorder.StoppedByWriteFailure())
        m_view.ShowFault(TransportFault::kWriteFailed, writeError);
    if (m_recorder.StoppedByDeviceFailure()) m_view.ShowFault(TransportFault::kInputGaveUp, 0);
    FinishInsertRecording();
    // Overwriting cuts off what followed and inserting adds to it, so the length is read
    // again rather than grown.
    if (!m_dictation.empty()) {
        m_length = ClampTicks(store::AudioLengthTicks(m_dictation));
        SetPosition(std::min(m_position, m_length));
    }
    m_view.ShowRecordState(RecordState::kStopped, m_insertMode);
    m_view.ShowLevels(audio::LevelRecord{});
    m_view.RecordingEnded();
}

void TransportController::Position(uint32_t cookie, int64_t ticks) {
    if (cookie == kPlayerCookie) {
        if (m_player.IsOpen()) SetPosition(ClampTicks(ticks));
    } else if (cookie == kRecorderCookie) {
        // An insert recording counts from the place it goes.
        if (!m_insertRecording.empty()) ticks += m_insertPosition;
        if (m_recorder.GetState() == audio::SoundRecorder::State::Recording)
            SetPosition(ClampTicks(ticks));
    }
}

void TransportController::Levels(uint32_t cookie, const audio::LevelRecord& levels) {
    // Input while recording, output while playing: a report of the other kind is stale.
    const bool current = cookie == kPlayerCookie ? m_player.IsOpen() : IsRecording();
    if (current) m_view.ShowLevels(levels);
}

}  // namespace control
