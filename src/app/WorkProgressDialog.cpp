#include "app/WorkProgressDialog.h"

#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

#include "app/SoundDeviceTexts.h"
#include "audio/MixerControl.h"
#include "audio/WaveFile.h"
#include "platform/WallClock.h"
#include "send/SentWork.h"
#include "store/DictationFiles.h"
#include "store/ProfileValues.h"
#include "store/SentFolder.h"
#include "store/SettingsKeys.h"
#include "ui/DialogHost.h"
#include "ui/DialogMessages.h"
#include "ui/DialogTemplate.h"
#include "ui/ModalDialogs.h"

namespace app {
namespace {

using ui::ControlKind;

constexpr uint32_t kPlayerCookie = 10;

}  // namespace

WorkProgressDialog::WorkProgressDialog(const store::Installation& installation, Mode mode,
                                       send::StatusPoller& poller,
                                       platform::audio::AudioBackend& backend,
                                       platform::Dispatcher& dispatcher)
    : m_installation(installation),
      m_mode(mode),
      m_poller(poller),
      m_dispatcher(dispatcher),
      m_player(backend, dispatcher) {
    m_player.SetListener(this, kPlayerCookie);
}

WorkProgressDialog::~WorkProgressDialog() {
    m_poller.ClearNotifyTarget();
    m_player.SetListener(nullptr, 0);
    m_player.Close();
}

const ui::DialogTemplate& WorkProgressDialog::Template() {
    static const ui::DialogTemplate dialogTemplate{
        .id = kTemplateId,
        .caption = kRecoverTitle,
        .rect = {0, 0, 340, 170},
        .style = ui::kDialogCentered,
        .fontPoints = 9,
        .controls =
            {
                {.kind = ControlKind::kStatic, .rect = {7, 7, 260, 9}, .text = " &Dictations"},
                {.kind = ControlKind::kListBox, .id = kListId, .rect = {7, 19, 260, 144}},
                {.kind = ControlKind::kPushButton,
                 .id = kRecoverId,
                 .rect = {273, 19, 60, 14},
                 .text = "&Recover",
                 .style = ui::kDefaultButton},
                {.kind = ControlKind::kPushButton,
                 .id = kPlayId,
                 .rect = {273, 37, 60, 14},
                 .text = kPlayCaption},
                {.kind = ControlKind::kPushButton,
                 .id = ui::kIdCancel,
                 .rect = {273, 149, 60, 14},
                 .text = "Cancel"},
            },
    };
    return dialogTemplate;
}

bool WorkProgressDialog::Run(QWidget* owner) {
    return ui::RunModal(*this, owner, Template()) == ui::kResultOk;
}

void WorkProgressDialog::OnInitDialog() {
    if (m_mode == Mode::kWorkProgress) {
        HideControl(kRecoverId, true);
        if (QWidget* window = Window()) window->setWindowTitle(kWorkProgressTitle);
        SetControlText(ui::kIdCancel, "Close");
    }
    // The poller's start and end both refill the list; until then it is filled here.
    Refill();
    m_poller.SetNotifyTarget(&m_dispatcher, Endpoint(), kRefillMessage);
    (void)m_poller.Start(m_installation);
    UpdateControls();
}

intptr_t WorkProgressDialog::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == kRefillMessage) {
        Refill();
        UpdateControls();
        return 0;
    }
    return LDialog::HandleMessage(message, wParam, lParam);
}

void WorkProgressDialog::Refill() {
    const int selected = Selection(kListId);
    ClearList(kListId);
    for (const send::SentWorkLine& line :
         send::ListSentWork(m_installation.user.sentFolder, platform::LocalStampNow()))
        AddListRow(kListId, {line.text}, line.number);
    if (selected >= 0 && ListRowCount(kListId) > 0)
        SetSelection(kListId, std::min(selected, ListRowCount(kListId) - 1));
}

int32_t WorkProgressDialog::SelectedNumber() const {
    const int row = Selection(kListId);
    return row >= 0 ? static_cast<int32_t>(ListRowData(kListId, row)) : 0;
}

void WorkProgressDialog::UpdateControls() {
    const bool selected = Selection(kListId) >= 0;
    EnableControl(kRecoverId, selected);
    EnableControl(kPlayId, selected || m_playing);
}

void WorkProgressDialog::OnCommand(int id, int code) {
    if (id == kPlayId && code == ui::kButtonClicked) PlayOrStop();
}

bool WorkProgressDialog::OnOK() {
    if (m_mode != Mode::kRecover) return false;
    const int32_t number = SelectedNumber();
    if (number <= 0) return false;
    m_player.Close();
    store::RecoverFromSent(m_installation.user, number);
    return true;
}

void WorkProgressDialog::PlayOrStop() {
    if (m_player.IsOpen()) {
        m_player.Close();
        return;
    }
    const int32_t number = SelectedNumber();
    if (number <= 0) return;
    const std::string& settings = m_installation.settingsFile;
    const int device = store::ReadInt(settings, store::settings_ini::kSoundOutDevice);
    m_player.SetDevice(device);
    audio::SetPlaybackLevel(device, 0,
                            store::ReadLevel(settings, store::settings_ini::kSoundOutVolume));
    // A sent dictation whose sound has gone (or is damaged) does not play.
    audio::AudioSourcePtr source = audio::OpenWaveSource(
        store::DictationPathsIn(m_installation.user.sentFolder, number).audio);
    if (!source || !source->IsValid()) return;
    if (!m_player.Start(std::move(source)))
        ui::ShowMessageBox(Window(), kPlaybackErrorText, kSoundDeviceErrorTitle,
                           ui::kMbOk | ui::kMbIconExclamation);
}

void WorkProgressDialog::Playing(uint32_t) {
    m_playing = true;
    SetControlText(kPlayId, kStopCaption);
    UpdateControls();
}

void WorkProgressDialog::Stopped(uint32_t) {
    m_playing = false;
    SetControlText(kPlayId, kPlayCaption);
    UpdateControls();
}

void WorkProgressDialog::OnDestroy() {
    // A pass still going runs to its end but posts nothing more.
    m_poller.ClearNotifyTarget();
    m_player.Close();
}

}  // namespace app
