#include "app/RecipientPropertiesDialog.h"

#include <QLineEdit>

#include <array>
#include <optional>
#include <span>
#include <string>

#include "app/EmailSettingsDialog.h"
#include "app/HelpTopics.h"
#include "audio/codec/CodecRegistry.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"
#include "ui/ChooseWaveFormat.h"
#include "ui/DialogHost.h"
#include "ui/DialogTemplate.h"
#include "ui/ModalDialogs.h"

namespace app {
namespace {

using Dialog = RecipientPropertiesDialog;
using ui::ControlKind;

// Each text field with its size in the recipient file (the text plus its terminator).
struct TextField {
    int id;
    std::string send::RecipientRecord::*text;
    int fieldBytes;
};

constexpr std::array<TextField, 8> kTextFields{{
    {Dialog::kNameId, &send::RecipientRecord::name, 32},
    {Dialog::kEmailId, &send::RecipientRecord::email, 128},
    {Dialog::kFolderId, &send::RecipientRecord::folder, 256},
    {Dialog::kServerId, &send::RecipientRecord::server, 128},
    {Dialog::kUserId, &send::RecipientRecord::user, 32},
    {Dialog::kPasswordId, &send::RecipientRecord::password, 32},
    {Dialog::kDirectoryId, &send::RecipientRecord::directory, 256},
    {Dialog::kKeyId, &send::RecipientRecord::key, 64},
}};

// The longest start of `text` that fits a field of `fieldBytes` with its terminator, ending
// on a whole UTF-8 character.
std::string CutToField(std::string text, int fieldBytes) {
    size_t size = static_cast<size_t>(fieldBytes - 1);
    if (text.size() <= size) return text;
    while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
    text.resize(size);
    return text;
}

ui::ControlTemplate Label(int x, int y, const char* text, int width = 62) {
    return {.kind = ControlKind::kStatic, .rect = {x, y + 2, width, 9}, .text = text};
}

ui::ControlTemplate Edit(int id, int x, int y, int width, uint32_t style = ui::kNoStyle) {
    return {.kind = ControlKind::kEdit, .id = id, .rect = {x, y, width, 12}, .style = style};
}

ui::ControlTemplate Button(int id, int x, int y, int width, const char* text,
                           uint32_t style = ui::kNoStyle) {
    return {.kind = ControlKind::kPushButton,
            .id = id,
            .rect = {x, y, width, 14},
            .text = text,
            .style = style};
}

ui::ControlTemplate Choice(ControlKind kind, int id, int x, int y, int width, const char* text) {
    return {.kind = kind, .id = id, .rect = {x, y, width, 10}, .text = text};
}

ui::DialogTemplate BuildTemplate() {
    ui::DialogTemplate t{
        .id = Dialog::kTemplateId,
        .caption = Dialog::kTitle,
        .rect = {0, 0, 300, 302},
        .style = ui::kDialogCentered,
        .fontPoints = 9,
    };
    auto& c = t.controls;
    c.push_back(Label(7, 7, "Recipient &Name:"));
    c.push_back(Edit(Dialog::kNameId, 80, 7, 150));

    c.push_back({.kind = ControlKind::kGroupBox, .rect = {7, 24, 286, 148}, .text = "Send Method"});
    // The three methods first, one choice; each method's fields follow.
    c.push_back(Choice(ControlKind::kRadioButton, Dialog::kEmailMethodId, 14, 36, 274,
                       "Email (send dictation as an attachment to an email)"));
    c.push_back(Choice(ControlKind::kRadioButton, Dialog::kFolderMethodId, 14, 66, 274,
                       "Local Area Network (LAN) or Floppy Disk"));
    c.push_back(Choice(ControlKind::kRadioButton, Dialog::kFtpMethodId, 14, 96, 274,
                       "Direct Internet Connect (upload to typist using FTP)"));
    c.push_back(Label(26, 48, "Email &Address:"));
    c.push_back(Edit(Dialog::kEmailId, 90, 48, 140));
    c.push_back(Button(Dialog::kEmailSettingsId, 236, 47, 50, "&Settings..."));
    c.push_back(Label(26, 78, "&Folder or Drive:"));
    c.push_back(Edit(Dialog::kFolderId, 90, 78, 140));
    c.push_back(Button(Dialog::kBrowseId, 236, 77, 50, "&Browse"));
    c.push_back(Label(26, 108, "Ser&ver:"));
    c.push_back(Edit(Dialog::kServerId, 90, 108, 140));
    c.push_back(Label(26, 122, "&User Name:"));
    c.push_back(Edit(Dialog::kUserId, 90, 122, 90));
    c.push_back(Label(26, 136, "Pass&word:"));
    c.push_back(Edit(Dialog::kPasswordId, 90, 136, 90, ui::kPassword));
    c.push_back(Label(26, 150, "&Directory:"));
    c.push_back(Edit(Dialog::kDirectoryId, 90, 150, 140));

    c.push_back({.kind = ControlKind::kGroupBox, .rect = {7, 176, 286, 40}, .text = "File Format"});
    c.push_back(Choice(ControlKind::kRadioButton, Dialog::kDctId, 14, 188, 274,
                       "DCT (allows notes, sender information, autoload and encryption)"));
    c.push_back(Choice(ControlKind::kRadioButton, Dialog::kWaveId, 14, 201, 274,
                       "WAV (no notes, sender information autodownload or encryption)"));

    c.push_back(Choice(ControlKind::kCheckBox, Dialog::kEncryptId, 7, 222, 286,
                       "Encrypt recordings for additional security and privacy"));
    c.push_back(Label(26, 236, "Encryption &Key:"));
    c.push_back(Edit(Dialog::kKeyId, 90, 236, 140, ui::kPassword));

    c.push_back(Button(Dialog::kAudioFormatId, 7, 256, 140, "Select Audio &Compression Format..."));
    c.push_back({.kind = ControlKind::kStatic,
                 .id = Dialog::kAudioFormatNameId,
                 .rect = {152, 259, 141, 9}});

    c.push_back(Button(Dialog::kSetDefaultId, 7, 281, 60, "Set &Default"));
    c.push_back(Button(ui::kIdOk, 135, 281, 50, "OK", ui::kDefaultButton));
    c.push_back(Button(ui::kIdCancel, 189, 281, 50, "Cancel"));
    c.push_back(Button(ui::kIdHelp, 243, 281, 50, "Help"));
    return t;
}

}  // namespace

RecipientPropertiesDialog::RecipientPropertiesDialog(const store::Installation& installation,
                                                     send::RecipientRecord& record, int32_t index)
    : m_installation(installation),
      m_record(record),
      m_index(index),
      m_audioFormat(record.audioFormat) {}

const ui::DialogTemplate& RecipientPropertiesDialog::Template() {
    static const ui::DialogTemplate dialogTemplate = BuildTemplate();
    return dialogTemplate;
}

bool RecipientPropertiesDialog::Run(QWidget* owner) {
    return ui::RunModal(*this, owner, Template()) == ui::kResultOk;
}

bool RecipientPropertiesDialog::IsDefault() const {
    return store::ReadInt(m_installation.user.userFile, store::user_dat::kSendDefault) == m_index;
}

void RecipientPropertiesDialog::OnInitDialog() {
    for (const TextField& field : kTextFields) {
        if (auto* edit = qobject_cast<QLineEdit*>(Control(field.id)))
            edit->setMaxLength(field.fieldBytes - 1);
        SetControlText(field.id, m_record.*field.text);
    }
    switch (static_cast<send::SendMethod>(m_record.method)) {
        case send::SendMethod::kEmail:
            SetChecked(kEmailMethodId, true);
            break;
        case send::SendMethod::kFolder:
            SetChecked(kFolderMethodId, true);
            break;
        case send::SendMethod::kFtp:
            SetChecked(kFtpMethodId, true);
            break;
    }
    SetChecked((m_record.flags & send::kRecipientSendAsWave) ? kWaveId : kDctId, true);
    SetChecked(kEncryptId, m_record.flags & send::kRecipientEncrypt);
    EnableControl(kSetDefaultId, !IsDefault());
    ShowAudioFormat();
}

void RecipientPropertiesDialog::ShowAudioFormat() {
    const std::optional<audio::WaveFormat> format = audio::ParseWaveFormat(
        std::span<const uint8_t>(m_audioFormat).first(audio::kWaveFormatHeaderBytes));
    SetControlText(kAudioFormatNameId, format ? audio::codec::FormatDisplayName(*format) : "");
}

void RecipientPropertiesDialog::UpdateControls() {
    const bool email = IsChecked(kEmailMethodId);
    const bool folder = IsChecked(kFolderMethodId);
    const bool ftp = IsChecked(kFtpMethodId);
    EnableControl(kEmailId, email);
    EnableControl(kEmailSettingsId, email);
    EnableControl(kFolderId, folder);
    EnableControl(kBrowseId, folder);
    for (int id : {kServerId, kUserId, kPasswordId, kDirectoryId}) EnableControl(id, ftp);
    const bool wave = IsChecked(kWaveId);
    EnableControl(kEncryptId, !wave);
    EnableControl(kKeyId, !wave && IsChecked(kEncryptId));
}

void RecipientPropertiesDialog::OnCommand(int id, int code) {
    if (code != ui::kButtonClicked) return;
    switch (id) {
        case kEmailSettingsId:
            EmailSettingsDialog(m_installation).Run(Window());
            break;
        case kBrowseId: {
            std::string folder;
            if (ui::BrowseForFolder(Window(), kBrowseTitle, folder))
                SetControlText(kFolderId, folder);
            break;
        }
        case kAudioFormatId:
            if (ui::ChooseWaveFormat(Window(), m_audioFormat, 1, kFormatTitle)) ShowAudioFormat();
            break;
        case kSetDefaultId:
            if (store::WriteInt(m_installation.user.userFile, store::user_dat::kSendDefault,
                                m_index)) {
                EnableControl(kSetDefaultId, false);
            } else {
                ui::ShowMessageBox(Window(), kCannotSetDefaultText, kTitle,
                                   ui::kMbOk | ui::kMbIconExclamation);
            }
            break;
        default:
            break;
    }
}

bool RecipientPropertiesDialog::OnOK() {
    send::RecipientRecord record = m_record;
    for (const TextField& field : kTextFields)
        record.*field.text = CutToField(GetControlText(field.id), field.fieldBytes);
    const auto method = IsChecked(kEmailMethodId)    ? send::SendMethod::kEmail
                        : IsChecked(kFolderMethodId) ? send::SendMethod::kFolder
                                                     : send::SendMethod::kFtp;
    record.method = static_cast<uint32_t>(method);
    record.flags &= ~send::kRecipientEncrypt;
    if (IsChecked(kEncryptId)) record.flags |= send::kRecipientEncrypt;
    if (!IsChecked(kWaveId)) {
        record.flags &= ~send::kRecipientSendAsWave;
    } else if (!(m_record.flags & send::kRecipientSendAsWave) &&
               ui::ShowMessageBox(Window(), kConfirmWaveText, kConfirmWaveTitle,
                                  ui::kMbYesNoCancel | ui::kMbIconStop) == ui::kResultYes) {
        record.flags |= send::kRecipientSendAsWave;
    }
    record.audioFormat = m_audioFormat;

    const std::string path =
        send::RecipientFilePath(m_installation.dataFolder, m_installation.user.number, m_index);
    if (!send::SaveRecipient(record, path)) {
        ui::ShowMessageBox(Window(), kCannotWriteText, kTitle, ui::kMbOk | ui::kMbIconExclamation);
        return false;
    }
    m_record = record;
    // New dictations are recorded at the rate the default recipient receives.
    if (IsDefault()) {
        (void)store::WriteInt(m_installation.user.userFile, store::user_dat::kSampleRate,
                              static_cast<int32_t>(record.SampleRate()));
    }
    return true;
}

void RecipientPropertiesDialog::OnHelp() {
    OpenHelpTopic(kHelpRecipientProperties, Window());
}

}  // namespace app
