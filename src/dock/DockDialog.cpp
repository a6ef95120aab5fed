#include "dock/DockDialog.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include <string>

#include "app/HelpTopics.h"
#include "app/MainWindowIds.h"
#include "audio/SoundRecorder.h"
#include "audio/TimeFormat.h"
#include "store/Installation.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"
#include "store/StorageError.h"
#include "ui/DialogHost.h"
#include "ui/DialogTemplate.h"
#include "ui/DialogWindow.h"
#include "ui/LDBDisplay.h"
#include "ui/LDBEdit.h"
#include "ui/ModalDialogs.h"

namespace dock {
namespace {

using ui::ControlKind;
using D = DockDialog;

ui::ControlTemplate Label(int x, int y, int width, const char* text) {
    return {.kind = ControlKind::kStatic, .rect = {x, y + 2, width, 9}, .text = text};
}

ui::ControlTemplate Button(int id, int x, int y, const char* text, uint32_t style = ui::kNoStyle) {
    return {.kind = ControlKind::kPushButton,
            .id = id,
            .rect = {x, y, 50, 14},
            .text = text,
            .style = style};
}

ui::DialogTemplate BuildTemplate() {
    ui::DialogTemplate t{
        .id = D::kTemplateId,
        .caption = D::kTitle,
        .rect = {30, 30, 252, 226},
    };
    auto& c = t.controls;
    c.push_back({.kind = ControlKind::kGroupBox, .rect = {7, 4, 238, 76}, .text = " Input "});
    c.push_back(Label(14, 16, 62, "Record &device:"));
    c.push_back(
        {.kind = ControlKind::kComboBox, .id = D::kDeviceListId, .rect = {80, 16, 158, 14}});
    c.push_back(Label(14, 32, 62, "&Input channel:"));
    c.push_back(
        {.kind = ControlKind::kComboBox, .id = D::kChannelListId, .rect = {80, 32, 158, 14}});
    c.push_back(Label(14, 48, 62, "Record &volume:"));
    c.push_back({.kind = ControlKind::kCustom,
                 .id = D::kRecordVolumeId,
                 .rect = {80, 49, 158, 10},
                 .style = ui::LDBEdit::kFramed,
                 .className = ui::LDBEdit::kClassName});
    c.push_back(Label(14, 62, 62, "&Activate level:"));
    c.push_back({.kind = ControlKind::kCustom,
                 .id = D::kActivateLevelId,
                 .rect = {80, 63, 158, 10},
                 .style = ui::LDBEdit::kFramed,
                 .className = ui::LDBEdit::kClassName});

    c.push_back({.kind = ControlKind::kStatic,
                 .id = D::kStatusId,
                 .rect = {9, 86, 234, 26},
                 .text = kListeningText});
    c.push_back({.kind = ControlKind::kStatic,
                 .id = D::kElapsedId,
                 .rect = {9, 117, 50, 9},
                 .text = " 0:00:00.0",
                 .style = ui::kDisabled});
    c.push_back({.kind = ControlKind::kCustom,
                 .id = D::kMeterId,
                 .rect = {62, 117, 123, 9},
                 .style = ui::LDBDisplay::kFramed,
                 .className = ui::LDBDisplay::kClassName});
    c.push_back(Button(D::kRestartId, 195, 114, "&Restart", ui::kDisabled));

    c.push_back(Label(7, 136, 55, "Dictation &name:"));
    c.push_back({.kind = ControlKind::kEdit, .id = D::kNameId, .rect = {66, 136, 179, 12}});
    c.push_back(Label(7, 152, 55, "N&otes:"));
    c.push_back({.kind = ControlKind::kMultiLineEdit,
                 .id = D::kNotesId,
                 .rect = {66, 152, 179, 32},
                 .style = ui::kWantReturn | ui::kVScroll});
    c.push_back({.kind = ControlKind::kCheckBox,
                 .id = D::kAutoSendId,
                 .rect = {66, 189, 179, 10},
                 .text = "Automatically Send when Done"});

    c.push_back(Button(ui::kIdOk, 87, 205, "&Done", ui::kDefaultButton));
    c.push_back(Button(ui::kIdCancel, 141, 205, "Cancel"));
    c.push_back(Button(ui::kIdHelp, 195, 205, "Help"));
    return t;
}

}  // namespace

DockDialog::DockDialog(const store::Installation& installation, audio::SoundRecorder& recorder,
                       platform::audio::AudioBackend& backend, DockTransfer::Clock clock)
    : m_installation(installation),
      m_backend(backend),
      m_transfer(recorder, *this, backend, std::move(clock)) {}

DockDialog::~DockDialog() {
    // A window still open goes without its OnDestroy: the transfer ends here, dropping a
    // dictation that was not handed over.
    m_transfer.Close();
}

const ui::DialogTemplate& DockDialog::Template() {
    static const ui::DialogTemplate dialogTemplate = BuildTemplate();
    return dialogTemplate;
}

void DockDialog::Open(QWidget* owner) {
    if (QWidget* window = Window()) {
        window->showNormal();
        window->raise();
        window->activateWindow();
        return;
    }
    const store::CurrentUserRecord& user = m_installation.user;
    const auto rate = static_cast<uint32_t>(
        std::max(0, store::ReadInt(user.userFile, store::user_dat::kSampleRate)));
    store::NumberProblem problem;
    if (!m_transfer.Begin(user, rate, &problem)) {
        ui::ShowMessageBox(owner, store::DescribeNumberProblem(problem), kTitle,
                           ui::kMbOk | ui::kMbIconExclamation);
        return;
    }
    m_owner = owner;
    ui::LDBEdit::Register();
    ui::LDBDisplay::Register();
    if (!ui::CreateModeless(*this, owner, Template())) m_transfer.Close();
}

void DockDialog::OnInitDialog() {
    const DockSettings settings = LoadDockSettings(m_installation.settingsFile, m_backend);
    FillWaveInDevices(kDeviceListId, kChannelListId,
                      ui::PackDeviceSelection(settings.device, settings.line));
    if (auto* volume = qobject_cast<ui::LDBEdit*>(Control(kRecordVolumeId)))
        volume->SetValue(settings.volumeDb);
    if (auto* activate = qobject_cast<ui::LDBEdit*>(Control(kActivateLevelId)))
        activate->SetValue(settings.activateDb);
    SetControlText(kNameId, DockTransfer::TapeName(m_transfer.Number()));
    SetChecked(kAutoSendId, settings.autoSend);
    EnableRestart(false);
    EnableElapsed(false);
    PostToOwner(app::kDockOpenedOrClosed);
    StartTransfer();
}

int DockDialog::LevelOf(int id) const {
    const auto* edit = qobject_cast<const ui::LDBEdit*>(Control(id));
    return edit ? edit->Value() : 0;
}

DockSettings DockDialog::ShownSettings() const {
    DockSettings settings;
    settings.device = Selection(kDeviceListId);
    settings.line = Selection(kChannelListId) - 1;
    settings.volumeDb = LevelOf(kRecordVolumeId);
    settings.activateDb = LevelOf(kActivateLevelId);
    settings.autoSend = IsChecked(kAutoSendId);
    return settings;
}

void DockDialog::StartTransfer() {
    m_transfer.Start(ShownSettings());
}

bool DockDialog::OnOK() {
    const DockSettings settings = ShownSettings();
    std::string name;
    std::string notes;
    DockTransfer::Details details;
    if (const auto* edit = qobject_cast<const QLineEdit*>(Control(kNameId));
        edit && edit->isModified()) {
        name = GetControlText(kNameId);
        details.name = &name;
    }
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(Control(kNotesId));
        edit && edit->document()->isModified()) {
        notes = edit->toPlainText().toStdString();
        details.notes = &notes;
    }
    // The author's choices are kept even when they cannot all be stored.
    static_cast<void>(SaveDockSettings(m_installation.settingsFile, settings));
    int error = 0;
    const bool stored = m_transfer.Done(
        details, settings.autoSend,
        [this](const std::string& audioFile, bool send) {
            SendToOwner(send ? app::kDockSendDictation : app::kDockListDictation, audioFile);
        },
        &error);
    if (!stored && Window())
        ui::ShowMessageBox(Window(),
                           "The dictation's name or notes could not be saved.\n\n" +
                               store::StorageErrorText(error),
                           kTitle, ui::kMbOk | ui::kMbIconExclamation);
    return true;
}

void DockDialog::OnHelp() {
    app::OpenHelpTopic(app::kHelpDock, Window());
}

void DockDialog::OnCommand(int id, int code) {
    switch (id) {
        case kDeviceListId:
            // The lines of the chosen device; the transfer goes on until a line is chosen.
            if (code == ui::kSelectionChange) FillInputChannels(kDeviceListId, kChannelListId);
            return;
        case kChannelListId:
            if (code == ui::kSelectionChange) StartTransfer();
            return;
        case kRecordVolumeId:
            if (code == ui::kEditChange) m_transfer.SetRecordVolume(LevelOf(kRecordVolumeId));
            return;
        case kActivateLevelId:
            if (code == ui::kEditChange) m_transfer.SetActivateLevel(LevelOf(kActivateLevelId));
            return;
        case kRestartId:
            if (code == ui::kButtonClicked) StartTransfer();
            return;
        default:
            return;
    }
}

void DockDialog::OnDestroy() {
    m_transfer.Close();
    PostToOwner(app::kDockOpenedOrClosed);
}

void DockDialog::ShowStatus(std::string_view text) {
    SetControlText(kStatusId, text);
}

void DockDialog::EnableRestart(bool enable) {
    EnableControl(kRestartId, enable);
}

void DockDialog::EnableElapsed(bool enable) {
    EnableControl(kElapsedId, enable);
}

void DockDialog::EnableMeter(bool enable) {
    EnableControl(kMeterId, enable);
}

void DockDialog::ShowElapsed(int64_t ticks) {
    SetControlText(kElapsedId, audio::FormatTicksShort(ticks));
}

void DockDialog::ShowLevels(const audio::LevelRecord& levels) {
    if (auto* meter = qobject_cast<ui::LDBDisplay*>(Control(kMeterId))) meter->UpdateMeter(levels);
}

void DockDialog::RequestDone() {
    PostMessage(ui::kCommandMessage, ui::MakeCommand(ui::kIdOk, ui::kButtonClicked), 0);
}

void DockDialog::PostToOwner(uintptr_t code) {
    if (auto* owner = qobject_cast<ui::DialogWindow*>(m_owner.data()))
        owner->Post(app::kDockNotifyMessage, code, 0);
}

void DockDialog::SendToOwner(uintptr_t code, const std::string& audioFile) {
    if (auto* owner = qobject_cast<ui::DialogWindow*>(m_owner.data()))
        owner->Send(app::kDockNotifyMessage, code, reinterpret_cast<intptr_t>(audioFile.c_str()));
}

}  // namespace dock
