#pragma once

#include <QPointer>

#include <cstdint>
#include <string>

#include "dock/DockTransfer.h"
#include "dock/DockView.h"
#include "platform/audio/AudioDevice.h"
#include "ui/LModelessDialog.h"

namespace audio {
class SoundRecorder;
}
namespace store {
struct Installation;
}
namespace ui {
struct DialogTemplate;
}

namespace dock {

// The Dock window, "Transfer from Portable Dictaphone" (template 7): a modeless window owned by
// the main window, in which a DockTransfer records what a portable recorder plays into the
// line input. The object lives as long as the program; its window is made on demand and goes
// on Done, Cancel or with the main window, after which Open makes a new one.
//
// It tells its owner through kDockNotifyMessage (app/MainWindowIds.h): posted with code 0 when
// the window has opened or closed, sent with code 1 (send) or 2 (list) and the audio file when
// a transfer is done. Its own input device, line and levels are the "dock…" settings. The
// installation, recorder and backend must outlive it. Main thread only.
class DockDialog final : public ui::LModelessDialog, private DockView {
  public:
    static constexpr int kTemplateId = 7;
    static constexpr int kDeviceListId = 100;
    static constexpr int kChannelListId = 101;
    static constexpr int kRecordVolumeId = 102;
    static constexpr int kActivateLevelId = 103;
    static constexpr int kStatusId = 104;
    static constexpr int kNameId = 105;
    static constexpr int kNotesId = 106;
    static constexpr int kAutoSendId = 107;
    static constexpr int kRestartId = 108;
    static constexpr int kElapsedId = 109;
    static constexpr int kMeterId = 110;
    static constexpr const char* kTitle = "Transfer from Portable Dictaphone";

    DockDialog(const store::Installation& installation, audio::SoundRecorder& recorder,
               platform::audio::AudioBackend& backend = platform::audio::CurrentAudioBackend(),
               DockTransfer::Clock clock = DockTransfer::SystemClock);
    ~DockDialog() override;

    static const ui::DialogTemplate& Template();

    // Brings the window forward when it is open; otherwise starts a transfer into a new
    // dictation of the current user and opens the window over `owner`. When no dictation can
    // be made the author is told why and nothing opens.
    void Open(QWidget* owner);
    bool IsOpen() const { return Window() != nullptr; }
    const DockTransfer& Transfer() const { return m_transfer; }

    void OnInitDialog() override;
    bool OnOK() override;  // Done
    void OnHelp() override;
    void OnCommand(int id, int code) override;
    void OnDestroy() override;
    bool PreTranslateMessage(QWidget*, uint32_t, uintptr_t, intptr_t) override { return false; }

  private:
    // What the transfer shows (DockView).
    void ShowStatus(std::string_view text) override;
    void EnableRestart(bool enable) override;
    void EnableElapsed(bool enable) override;
    void EnableMeter(bool enable) override;
    void ShowElapsed(int64_t ticks) override;
    void ShowLevels(const audio::LevelRecord& levels) override;
    void RequestDone() override;

    // The settings as the controls show them now.
    DockSettings ShownSettings() const;
    int LevelOf(int id) const;
    // Starts the transfer again with the shown settings.
    void StartTransfer();
    // Tells the owner (the main window).
    void PostToOwner(uintptr_t code);
    void SendToOwner(uintptr_t code, const std::string& audioFile);

    const store::Installation& m_installation;
    platform::audio::AudioBackend& m_backend;
    DockTransfer m_transfer;
    QPointer<QWidget> m_owner;
};

}  // namespace dock
