// The main window's side of the transport: its buttons, menu items, position bar and meter
// drive the TransportController and show what it reports.
#include <QAbstractButton>
#include <QFontDatabase>
#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "app/MainWindow.h"
#include "app/MainWindowIds.h"
#include "app/SoundDeviceTexts.h"
#include "audio/InsertProgress.h"
#include "audio/InsertRecording.h"
#include "audio/TimeFormat.h"
#include "import/LoadAudioFile.h"
#include "store/DictationFiles.h"
#include "store/DictationRecord.h"
#include "store/Installation.h"
#include "store/StorageError.h"
#include "ui/DialogFont.h"
#include "ui/DialogHost.h"
#include "ui/DialogMessages.h"
#include "ui/LDBDisplay.h"
#include "ui/LProgressDialog.h"
#include "ui/ModalDialogs.h"

namespace app {
namespace {

constexpr const char* kRecorderErrorTitle = "Sound Recorder Error";

// The name of a dictation made from a recording that could not be inserted.
constexpr std::string_view kUnplacedRecordingName = "Recording not inserted";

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

    // Run's result: an audio::InsertResult plus one, and 0 when the task never ran.
    uint32_t DoWork() override {
        SetText("Inserting Recording", 0);
        SetText("Please wait...", 1);
        return static_cast<uint32_t>(
                   audio::InsertRecording(m_dictation, m_recording, m_insertTicks, m_tail, *this)) +
               1;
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

int WindButtonId(control::WindDirection direction) {
    return direction == control::WindDirection::kRewind ? kRewindButtonId : kFastForwardButtonId;
}

}  // namespace

bool MainWindow::OnTransportCommand(int id, int code) {
    control::TransportController& transport = *m_transport;
    switch (id) {
        case kCmdStop:
        case kStopButtonId:
            transport.Stop();
            return true;
        case kCmdPlay:
        case kPlayButtonId:
            transport.Play(true);
            return true;
        case kCmdRecord:
        case kRecordButtonId:
            transport.Record();
            return true;
        case kCmdSlowSpeed:
        case kCmdNormalSpeed:
        case kCmdFastSpeed:
            transport.SetSpeed(id - kCmdSlowSpeed);
            return true;
        case kCmdGoToStart:
        case kGoToStartButtonId:
            transport.GoToStart();
            return true;
        case kCmdGoToEnd:
        case kGoToEndButtonId:
            transport.GoToEnd();
            return true;
        case kCmdInsertMode:
            transport.ToggleInsertMode();
            return true;
        case kCmdRewind:
            transport.StartRewind();
            return true;
        case kCmdFastForward:
            transport.StartFastForward();
            return true;
        case kRewindButtonId:
        case kFastForwardButtonId:
            // Held buttons wind while down; their clicks mean nothing more.
            if (code == ui::kHoldPress) {
                transport.PressWind(id == kRewindButtonId ? control::WindDirection::kRewind
                                                          : control::WindDirection::kFastForward);
            } else if (code == ui::kHoldRelease) {
                transport.ReleaseWind();
            }
            return true;
        default:
            return false;
    }
}

void MainWindow::OnPositionBar(int code, int value) {
    switch (code) {
        case ui::kScrollLineLeft:
        case ui::kScrollPageLeft:
            m_transport->StepBack();
            break;
        case ui::kScrollLineRight:
        case ui::kScrollPageRight:
            m_transport->StepForward();
            break;
        case ui::kScrollThumbPosition:
        case ui::kScrollThumbTrack:
            m_transport->SeekToHundredths(value);
            break;
        case ui::kScrollLeft:
            m_transport->GoToStart();
            break;
        case ui::kScrollRight:
            m_transport->GoToEnd();
            break;
        default:
            break;
    }
}

void MainWindow::SetUpPositionDisplay() {
    if (auto* text = qobject_cast<QLabel*>(Control(kPositionTextId))) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setWeight(QFont::Normal);
        // 16 pixels on a screen of 96 dots per inch, but never taller than the line it has:
        // a clipped position cannot be read.
        const int largest = (16 * text->logicalDpiY() + 48) / 96;
        text->setFont(ui::FitFontToHeight(font, largest, text->contentsRect().height()));
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (auto* bar = qobject_cast<QScrollBar*>(Control(kPositionBarId))) bar->setRange(0, 100);
}

// --- What the transport shows ---

void MainWindow::ShowPosition(int32_t ticks, int32_t lengthTicks) {
    SetControlText(kPositionTextId, audio::FormatTicksShort(ticks));
    auto* bar = qobject_cast<QScrollBar*>(Control(kPositionBarId));
    // While the author drags the thumb it stays under the mouse: the position read back from
    // playback rounds to frames and would pull it back a step.
    if (bar && !bar->isSliderDown()) {
        const QSignalBlocker blocker(bar);
        bar->setValue(lengthTicks < 1 ? 0 : static_cast<int>(int64_t{100} * ticks / lengthTicks));
    }
}

void MainWindow::ShowPlaying(bool playing) {
    SetChecked(kPlayButtonId, playing);
    if (playing) {
        SetImage(kPlayButtonId, ImageId::kPlaying);
    } else {
        SetImage(kPlayButtonId,
                 CurrentDictation().empty() ? ImageId::kPlayNoDictation : ImageId::kPlay);
    }
    SetImage(kStopButtonId, playing ? ImageId::kStopActive : ImageId::kStop);
}

void MainWindow::ShowRecordState(control::RecordState state, bool insertMode) {
    SetChecked(kRecordButtonId, state != control::RecordState::kStopped);
    switch (state) {
        case control::RecordState::kStopped:
            SetImage(kRecordButtonId, insertMode ? ImageId::kRecordInsert : ImageId::kRecord);
            SetImage(kStopButtonId, ImageId::kStop);
            return;
        case control::RecordState::kWaitingForVoice:
            SetImage(kRecordButtonId,
                     insertMode ? ImageId::kWaitingForVoiceInsert : ImageId::kWaitingForVoice);
            break;
        case control::RecordState::kRecording:
            SetImage(kRecordButtonId, insertMode ? ImageId::kRecordingInsert : ImageId::kRecording);
            break;
    }
    SetImage(kStopButtonId, ImageId::kStopActive);
}

void MainWindow::ShowInsertMode(bool insertMode, bool recorderIdle) {
    CheckMenuItem(kCmdInsertMode, insertMode);
    if (recorderIdle)
        SetImage(kRecordButtonId, insertMode ? ImageId::kRecordInsert : ImageId::kRecord);
}

void MainWindow::ShowSpeed(int speed) {
    for (int s = 0; s <= 2; ++s) CheckMenuItem(kCmdSlowSpeed + s, s == speed);
}

void MainWindow::ShowLevels(const audio::LevelRecord& levels) {
    if (auto* meter = qobject_cast<ui::LDBDisplay*>(Control(kLevelMeterId)))
        meter->UpdateMeter(levels);
}

void MainWindow::ShowWindButton(control::WindDirection direction, bool down) {
    if (auto* button = qobject_cast<QAbstractButton*>(Control(WindButtonId(direction))))
        button->setDown(down);
}

void MainWindow::ShowFault(control::TransportFault fault, int error) {
    switch (fault) {
        case control::TransportFault::kPlaybackWillNotStart:
            ui::ShowMessageBox(Window(), kPlaybackErrorText, kSoundDeviceErrorTitle,
                               ui::kMbOk | ui::kMbIconExclamation);
            return;
        case control::TransportFault::kRecordingWillNotStart:
            ui::ShowMessageBox(Window(), kRecordErrorText, kSoundDeviceErrorTitle,
                               ui::kMbOk | ui::kMbIconExclamation);
            return;
        case control::TransportFault::kCannotStoreRecording:
            ShowStorageFailure("Nothing can be recorded into this dictation.", error,
                               kRecorderErrorTitle);
            return;
        case control::TransportFault::kNoTemporaryFile:
            ShowStorageFailure("Nothing can be recorded for inserting into this dictation.", error,
                               kRecorderErrorTitle, "temporary folder");
            return;
        case control::TransportFault::kWriteFailed:
            ui::ShowMessageBox(Window(),
                               "The recording could not be written to the disk.\n\n" +
                                   store::StorageErrorText(error) +
                                   "\n\nWhat was recorded up to then has been kept.",
                               kRecorderErrorTitle, ui::kMbOk | ui::kMbIconExclamation);
            return;
        case control::TransportFault::kInputGaveUp:
            ui::ShowMessageBox(Window(),
                               "The sound device stopped delivering sound, so the recording was "
                               "stopped.\n\nWhat was recorded up to then has been kept. Please "
                               "check the Hardware Settings.",
                               kSoundDeviceErrorTitle, ui::kMbOk | ui::kMbIconExclamation);
            return;
    }
}

void MainWindow::RecordingEnded() {
    // The recording changed the dictation's length.
    if (m_currentNumber != 0) RefreshRow(CurrentInfoFile());
}

// --- What the transport asks of the window ---

audio::InsertResult MainWindow::InsertRecording(const std::string& dictation,
                                                const std::string& recording, int64_t insertTicks,
                                                const std::string& tail) {
    InsertProgressDialog dialog(dictation, recording, insertTicks, tail);
    const uint32_t outcome = dialog.Run(Window());
    return outcome == 0 ? audio::InsertResult::Failed
                        : static_cast<audio::InsertResult>(outcome - 1);
}

void MainWindow::InsertIncomplete(const std::string& tail, const std::string& recording) {
    ui::ShowMessageBox(Window(),
                       "The disk is full: the recording could not be inserted completely.\n\nThe "
                       "rest of the dictation has been kept in the file " +
                           tail + " and the recording in the file " + recording + ".",
                       "Insert Recording", ui::kMbOk | ui::kMbIconExclamation);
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

void MainWindow::RestoreAndActivate() {
    QWidget* window = Window();
    if (!window) return;
    window->showNormal();
    window->raise();
    window->activateWindow();
}

void MainWindow::Minimize() {
    if (QWidget* window = Window()) window->showMinimized();
}

void MainWindow::SendDictation() {
    SendDefault();
}

}  // namespace app
