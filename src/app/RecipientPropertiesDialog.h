#pragma once

#include <array>
#include <cstdint>

#include "send/RecipientRecord.h"
#include "store/Installation.h"
#include "ui/LDialog.h"

namespace ui {
struct DialogTemplate;
}

namespace app {

// "Send To Typist Recipient Properties" (template 8): one recipient of the current user, shown
// from `record` and, with OK, written back into it and saved as recipient file `index`.
//
// The method's own fields are enabled only while that method is chosen; with WAV chosen the
// encryption box and key are disabled, otherwise the key follows the box. OK asks before a
// recipient becomes WAV ("Confirm File Format"; only Yes makes it WAV) and closes either way;
// when this recipient is the default as "senddefault" reads at that moment, its format's rate
// becomes the recording rate ("samplerate"). "Set Default" makes it the default at once.
// "Settings..." opens Advanced Email Settings, "Browse" the folder chooser, "Select Audio
// Compression Format..." the format chooser (mono formats). A recipient file that cannot be
// written is reported and the dialog stays open. Help opens topic 104. Main thread; the
// installation and the record must outlive the dialog.
class RecipientPropertiesDialog final : public ui::LDialog {
  public:
    static constexpr int kTemplateId = 8;
    static constexpr int kNameId = 101;
    static constexpr int kEmailMethodId = 102;
    static constexpr int kFolderMethodId = 103;
    static constexpr int kFtpMethodId = 104;
    static constexpr int kEmailId = 105;
    static constexpr int kEmailSettingsId = 106;
    static constexpr int kFolderId = 107;
    static constexpr int kBrowseId = 108;
    static constexpr int kServerId = 109;
    static constexpr int kUserId = 110;
    static constexpr int kPasswordId = 111;
    static constexpr int kDirectoryId = 112;
    static constexpr int kDctId = 113;
    static constexpr int kWaveId = 114;
    static constexpr int kEncryptId = 115;
    static constexpr int kKeyId = 116;
    static constexpr int kAudioFormatId = 117;
    static constexpr int kAudioFormatNameId = 118;
    static constexpr int kSetDefaultId = 119;

    static constexpr const char* kTitle = "Send To Typist Recipient Properties";
    static constexpr const char* kConfirmWaveText =
        "Are you sure you want to user the WAV file format?\r\nWAV files do not contain the "
        "sender information, notes and cannot be encrypted or automatically downloaded by "
        "Penvale.";
    static constexpr const char* kConfirmWaveTitle = "Confirm File Format";
    static constexpr const char* kBrowseTitle = "Locate network folder...";
    static constexpr const char* kFormatTitle = "Select Wave File Format";
    static constexpr const char* kCannotWriteText = "The recipient could not be saved.";
    static constexpr const char* kCannotSetDefaultText =
        "The default recipient could not be saved.";

    RecipientPropertiesDialog(const store::Installation& installation,
                              send::RecipientRecord& record, int32_t index);

    static const ui::DialogTemplate& Template();
    // Runs the dialog modally over `owner`; true when it was left with OK.
    bool Run(QWidget* owner);

    void OnInitDialog() override;
    bool OnOK() override;
    void OnHelp() override;
    void UpdateControls() override;
    void OnCommand(int id, int code) override;

  private:
    bool IsDefault() const;
    void ShowAudioFormat();

    const store::Installation& m_installation;
    send::RecipientRecord& m_record;
    int32_t m_index;
    std::array<uint8_t, send::kRecipientFormatBytes> m_audioFormat;  // as chosen so far
};

}  // namespace app
