// The main window's transport: play, record, speeds, positioning and the position bar.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "app/MainWindow.h"
#include "app/MainWindowIds.h"
#include "audio/FrameTicks.h"
#include "audio/InsertProgress.h"
#include "audio/InsertRecording.h"
#include "audio/MixerControl.h"
#include "audio/SoundPlayer.h"
#include "audio/SoundRecorder.h"
#include "audio/SpeedChanger.h"
#include "audio/WaveFile.h"
#include "import/LoadAudioFile.h"
#include "store/DictationFiles.h"
#include "store/DictationList.h"
#include "store/DictationRecord.h"
#include "store/Installation.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"
#include "ui/DialogHost.h"
#include "ui/DialogMessages.h"
#include "ui/LProgressDialog.h"
#include "ui/ModalDialogs.h"

namespace app {
namespace {

// A resume this close to the end starts again from the beginning, so that Play after the
// sound ran out plays it again.
constexpr int32_t kResumeEndTicks = 5000;
// A recording started this close to the start replaces the whole dictation.
constexpr int32_t kReplaceBelowTicks = 5001;
// The position bar's line and page steps.
constexpr int32_t kBarStepTicks = 20000;
// "Go to end" while playing leaves this much to hear.
constexpr int64_t kEndLeadTicks = 10000;
constexpr int kRecordBits = 16;
// Winding starts this far before the position backwards, at 1.5 times normal speed, and
// speeds up to 8 times over 6 s.
constexpr int64_t kRewindLeadTicks = 5000;
constexpr double kWindStartSpeed = 1.5;
constexpr double kWindEndSpeed = 8.0;
constexpr int32_t kWindGlideTicks = 60000;
constexpr int kRecordChannels = 1;

constexpr const char* kPlaybackErrorText =
    "Unable to start playback.\n\nThis might mean you do not have a sound card installed or the "
    "sound card is being used by another application. Please check the Hardware Settings.";
constexpr const char* kRecordErrorText =
    "Unable to start record device.\n\nThis might mean you do not have a sound card installed or "
    "the sound card is being used by another application. Please check the Hardware Settings.";
constexpr const char* kSoundDeviceErrorTitle = "Sound Device Error";

// The name of a dictation made from a recording that could not be inserted.
constexpr std::string_view kUnplacedRecordingName = "Recording not inserted";

int32_t ClampTicks(int64_t ticks) {
    return static_cast<int32_t>(std::clamp<int64_t>(ticks, 0, INT32_MAX));
}

// A new empty file in the system's temporary folder, named by the system; "" when none can be
// made. The caller removes it.
std::string TemporaryFilePath() {
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/tmpXXXXXX"));
    file.setAutoRemove(false);
    if (!file.open()) return {};
    return file.fileName().toStdString();
}

// Splices the insert recording into the dictation while the author watches its progress.
class InsertProgressDialog final : public ui::LProgressDialog, public audio::InsertProgress {
  public:
    InsertProgressDialog(std::string dictation, std::string recording, int64_t insertTicks,
                         std::string tail)
        : LProgressDialog("Insert Recording"),
          m_dictation(std::move(dictation)),
          m_recording(std::move(recording)),
          m_insertTicks(insertTicks),
          m_tail(std::move(tail)) {}

    // Run's results: the task's outcome, and 0 when it never ran.
    static constexpr uint32_t kInserted = 1;
    static constexpr uint32_t kCancelled = 2;
    static constexpr uint32_t kFailed = 3;
    // The dictation was cut short; the tail and recording files hold the rest.
    static constexpr uint32_t kIncomplete = 4;

    uint32_t DoWork() override {
        SetText("Inserting Recording", 0);
        SetText("Please wait...", 1);
        switch (audio::InsertRecording(m_dictation, m_recording, m_insertTicks, m_tail, *this)) {
            case audio::InsertResult::Done:
                return kInserted;
            case audio::InsertResult::Cancelled:
                return kCancelled;
            case audio::InsertResult::Incomplete:
                return kIncomplete;
            case audio::InsertResult::Failed:
                break;
        }
        return kFailed;
    }
    void SetProgress(double fraction) override {
        LProgressDialog::SetProgress(fraction);
        PumpMessages();
    }
    bool IsCancelled() override { return PumpMessages(); }

  private:
    std::string m_dictation;
    std::string m_recording;
    int64_t m_insertTicks;
    std::string m_tail;
};

}  // namespace

bool MainWindow::OnTransportCommand(int id, int code) {
    switch (id) {
        case kCmdStop:
        case kStopButtonId:
            Stop();
            return true;
        case kCmdPlay:
        case kPlayButtonId:
            Play(true);
            return true;
        case kCmdRecord:
        case kRecordButtonId:
            Record();
            return true;
        case kCmdSlowSpeed:
        case kCmdNormalSpeed:
        case kCmdFastSpeed:
            SetSpeed(id - kCmdSlowSpeed);
            return true;
        case kCmdGoToStart:
        case kGoToStartButtonId:
            GoToStart();
            return true;
        case kCmdGoToEnd:
        case kGoToEndButtonId:
            GoToEnd();
            return true;
        case kCmdInsertMode:
            ToggleInsertMode();
            return true;
        case kCmdRewind:
            StartRewind();
            return true;
        case kCmdFastForward:
            StartFastForward();
            return true;
        case kRewindButtonId:
        case kFastForwardButtonId:
            // Held buttons wind while down; their clicks mean nothing more.
            if (code == ui::kHoldPress) {
                m_windButtonHeld = true;
                if (id == kRewindButtonId)
                    StartRewind();
                else
                    StartFastForward();
                // Starting may have run a window of its own (finishing an insert recording),
                // during which the button or key was let go: winding then ends at once.
                if (!m_windButtonHeld) StopWinding();
            } else if (code == ui::kHoldRelease) {
                m_windButtonHeld = false;
                StopWinding();
            }
            return true;
        default:
            return false;
    }
}

audio::AudioSourcePtr MainWindow::OpenForPlayback() {
    const std::string& settings = m_installation.settingsFile;
    const int device = store::ReadInt(settings, store::settings_ini::kSoundOutDevice);
    m_player.SetDevice(device);
    audio::SetPlaybackLevel(device, 0,
                            store::ReadLevel(settings, store::settings_ini::kSoundOutVolume));
    audio::AudioSourcePtr source = audio::OpenWaveSource(m_currentDictation);
    if (!source || !source->IsValid()) return nullptr;
    return source;
}

bool MainWindow::StartPlayer(audio::AudioSourcePtr source) {
    // Kept here so that seeks need not ask the stream the worker is reading.
    m_playRate = source->SampleRate();
    m_playFrames = source->GetLength();
    if (m_player.Start(std::move(source))) return true;
    ui::ShowMessageBox(Window(), kPlaybackErrorText, kSoundDeviceErrorTitle,
                       ui::kMbOk | ui::kMbIconExclamation);
    return false;
}

void MainWindow::Play(bool resume) {
    Stop();
    if (m_currentDictation.empty()) return;
    audio::AudioSourcePtr source = OpenForPlayback();
    if (!source) return;
    const int64_t rate = source->SampleRate();
    const int64_t lengthTicks = audio::FramesToTicks(source->GetLength(), rate);
    if (resume && m_currentPosition >= lengthTicks - kResumeEndTicks)
        source->Seek(0);
    else
        source->Seek(static_cast<int32_t>(audio::TicksToFrames(m_currentPosition, rate)));
    if (m_playSpeed != 1) {
        const double speed = (m_playSpeed + 1) * 0.5;
        source = std::make_shared<audio::SpeedChanger>(std::move(source), 0, 1.0, speed);
    }
    StartPlayer(std::move(source));
}

void MainWindow::Record() {
    Stop();
    if (m_currentDictation.empty()) NewDictation();
    if (m_currentDictation.empty()) return;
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
        if (!sink) return;
    } else if (m_currentPosition < kReplaceBelowTicks) {
        sink =
            audio::CreateWaveSink(m_currentDictation, settingRate, 0, kRecordBits, kRecordChannels);
    } else {
        // Keep what lies before the position, at the file's own rate, and record over the rest;
        // a position beyond the end continues at the end.
        uint32_t rate = settingRate;
        if (audio::AudioSourcePtr existing = audio::OpenWaveSource(m_currentDictation);
            existing && existing->IsValid()) {
            rate = existing->SampleRate();
            const int64_t lengthTicks = audio::FramesToTicks(existing->GetLength(), rate);
            if (lengthTicks < m_currentPosition) SetPosition(ClampTicks(lengthTicks));
        }
        const int64_t keepFrames = audio::TicksToFrames(m_currentPosition, rate);
        sink = audio::CreateWaveSink(m_currentDictation, rate, keepFrames, kRecordBits,
                                     kRecordChannels);
    }
    const int threshold = store::ReadLevel(settings, store::settings_ini::kVoiceActivate);
    if (!m_recorder.Start(std::move(sink), audio::SoundRecorder::kHangTicks, threshold,
                          audio::SoundRecorder::kMaximumTicks)) {
        // Nothing was recorded, so there is nothing to insert.
        if (!m_insertRecording.empty()) {
            QFile::remove(QString::fromStdString(m_insertRecording));
            m_insertRecording.clear();
        }
        ui::ShowMessageBox(Window(), kRecordErrorText, kSoundDeviceErrorTitle,
                           ui::kMbOk | ui::kMbIconExclamation);
    }
}

audio::AudioSinkPtr MainWindow::CreateInsertSink(uint32_t sampleRate) {
    const std::string path = TemporaryFilePath();
    if (path.empty()) return nullptr;
    m_insertRecording = path;
    m_insertDictation = m_currentDictation;
    m_insertPosition = m_currentPosition;
    return audio::CreateWaveSink(path, sampleRate, 0, kRecordBits, kRecordChannels);
}

void MainWindow::FinishInsertRecording() {
    if (m_insertRecording.empty()) return;
    const std::string recording = std::exchange(m_insertRecording, std::string());
    const std::string dictation = std::exchange(m_insertDictation, std::string());
    if (dictation.empty()) {
        QFile::remove(QString::fromStdString(recording));
        return;
    }
    bool placed = false;
    const std::string tail = TemporaryFilePath();
    if (!QFileInfo::exists(QString::fromStdString(dictation))) {
        // A dictation without sound yet simply becomes the recording.
        placed = QFile::copy(QString::fromStdString(recording), QString::fromStdString(dictation));
    } else if (!tail.empty()) {
        InsertProgressDialog dialog(dictation, recording, m_insertPosition, tail);
        const uint32_t outcome = dialog.Run(Window());
        if (outcome == InsertProgressDialog::kIncomplete) {
            // Both work files now hold what the dictation lost: they stay for the author.
            ui::ShowMessageBox(Window(),
                               "The disk is full: the recording could not be inserted "
                               "completely.\n\nThe rest of the dictation has been kept in the "
                               "file " +
                                   tail + " and the recording in the file " + recording + ".",
                               "Insert Recording", ui::kMbOk | ui::kMbIconExclamation);
            return;
        }
        // Cancelling is the author's choice to drop the recording.
        placed = outcome == InsertProgressDialog::kInserted ||
                 outcome == InsertProgressDialog::kCancelled;
    }
    if (!tail.empty()) QFile::remove(QString::fromStdString(tail));
    if (placed || KeepUnplacedRecording(recording))
        QFile::remove(QString::fromStdString(recording));
}

bool MainWindow::KeepUnplacedRecording(const std::string& recording) {
    const int32_t number = import::LoadAudioFile(m_installation.user, recording).number;
    if (number == 0) {
        ui::ShowMessageBox(Window(),
                           "The recording could not be inserted into the dictation. It has been "
                           "left in the file " +
                               recording + ".",
                           "Insert Recording", ui::kMbOk | ui::kMbIconExclamation);
        return false;
    }
    static_cast<void>(store::RenameDictation(m_installation.user, number, kUnplacedRecordingName));
    AddRow(store::DictationPathsIn(m_installation.user.currentFolder, number).info);
    ui::ShowMessageBox(Window(),
                       "The recording could not be inserted into the dictation. It has been kept "
                       "as a new dictation named \"" +
                           std::string(kUnplacedRecordingName) + "\".",
                       "Insert Recording", ui::kMbOk | ui::kMbIconExclamation);
    return true;
}

void MainWindow::SetSpeed(int speed) {
    m_playSpeed = std::clamp(speed, 0, 2);
    // A speed that cannot be stored still applies to this session.
    static_cast<void>(
        store::WriteInt(m_installation.settingsFile, store::settings_ini::kPlaySpeed, m_playSpeed));
    Play(true);
    for (int s = 0; s <= 2; ++s) CheckMenuItem(kCmdSlowSpeed + s, s == m_playSpeed);
}

void MainWindow::ToggleInsertMode() {
    m_insertMode = !m_insertMode;
    CheckMenuItem(kCmdInsertMode, m_insertMode);
    if (m_recorder.GetState() == audio::SoundRecorder::State::Stopped)
        SetImage(kRecordButtonId, m_insertMode ? 21 : 5);
}

void MainWindow::GoToStart() {
    if (m_player.IsOpen()) {
        m_player.Reposition(0);
    } else if (m_recorder.GetState() != audio::SoundRecorder::State::Stopped) {
        m_recorder.Stop();
        SetPosition(0);
        Play(true);
    } else {
        SetPosition(0);
    }
}

void MainWindow::GoToEnd() {
    if (m_player.IsOpen()) {
        const int64_t lengthTicks = audio::FramesToTicks(m_playFrames, m_playRate);
        const int64_t target = std::max<int64_t>(lengthTicks - kEndLeadTicks, 0);
        m_player.Reposition(static_cast<int32_t>(audio::TicksToFrames(target, m_playRate)));
        return;
    }
    m_recorder.Stop();
    if (!m_currentDictation.empty())
        SetPosition(ClampTicks(store::AudioLengthTicks(m_currentDictation)));
}

bool MainWindow::StartWinding(int64_t ticks, double startSpeed, double endSpeed) {
    audio::AudioSourcePtr source = OpenForPlayback();
    if (!source) return false;
    if (ticks > 0)
        source->Seek(static_cast<int32_t>(audio::TicksToFrames(ticks, source->SampleRate())));
    source = std::make_shared<audio::SpeedChanger>(std::move(source), kWindGlideTicks, endSpeed,
                                                   startSpeed);
    return StartPlayer(std::move(source));
}

void MainWindow::StartRewind() {
    if (m_player.IsOpen() && m_rewinding) return;
    // A mark left by winding that ended some other way (menu winding stopped by Esc) must not
    // make this release start playback.
    m_resumeAfterWinding = false;
    int64_t from = int64_t{m_currentPosition} - kRewindLeadTicks;
    bool resume = false;
    if (m_player.IsOpen()) {
        resume = true;
    } else if (m_recorder.GetState() != audio::SoundRecorder::State::Stopped) {
        // While recording the position is the end of what has been recorded.
        m_recorder.Stop();
        resume = true;
    }
    if (m_currentDictation.empty()) return;
    // Starting the player reports the playback it replaces as stopped, which clears the marks.
    if (!StartWinding(from, -kWindStartSpeed, -kWindEndSpeed)) return;
    m_rewinding = true;
    m_resumeAfterWinding = resume;
}

void MainWindow::StartFastForward() {
    if (m_player.IsOpen() && m_fastForwarding) return;
    m_resumeAfterWinding = false;
    const int64_t from = m_currentPosition;
    bool resume = false;
    if (m_player.IsOpen()) {
        resume = true;
    } else if (m_recorder.GetState() != audio::SoundRecorder::State::Stopped) {
        m_recorder.Stop();
        return;
    }
    if (m_currentDictation.empty()) return;
    if (from > store::AudioLengthTicks(m_currentDictation)) {
        GoToEnd();
        return;
    }
    if (!StartWinding(from, kWindStartSpeed, kWindEndSpeed)) return;
    m_fastForwarding = true;
    m_resumeAfterWinding = resume;
}

void MainWindow::StopWinding() {
    if (m_player.IsOpen()) m_player.Close();
    if (!m_resumeAfterWinding) return;
    m_resumeAfterWinding = false;
    Play(false);
}

void MainWindow::SeekTo(int32_t ticks) {
    ticks = std::max<int32_t>(ticks, 0);
    if (m_player.IsOpen()) {
        m_player.Reposition(static_cast<int32_t>(audio::TicksToFrames(ticks, m_playRate)));
        return;
    }
    if (m_recorder.GetState() != audio::SoundRecorder::State::Stopped) {
        m_recorder.Stop();
        if (m_currentDictation.empty()) return;
        audio::AudioSourcePtr source = OpenForPlayback();
        if (!source) return;
        source->Seek(static_cast<int32_t>(audio::TicksToFrames(ticks, source->SampleRate())));
        StartPlayer(std::move(source));
        return;
    }
    SetPosition(ticks);
}

void MainWindow::OnPositionBar(int code, int value) {
    switch (code) {
        case ui::kScrollLineLeft:
        case ui::kScrollPageLeft:
            SeekTo(std::max(m_currentPosition - kBarStepTicks, 0));
            break;
        case ui::kScrollLineRight:
        case ui::kScrollPageRight:
            SeekTo(ClampTicks(
                std::min<int64_t>(int64_t{m_currentPosition} + kBarStepTicks, m_currentLength)));
            break;
        case ui::kScrollThumbPosition:
        case ui::kScrollThumbTrack:
            SeekTo(ClampTicks(static_cast<int64_t>(m_currentLength * (value * 0.01))));
            break;
        case ui::kScrollLeft:
            GoToStart();
            break;
        case ui::kScrollRight:
            GoToEnd();
            break;
        default:
            break;
    }
}

}  // namespace app
