#pragma once

#include <cstdint>

#include "audio/PlayerListener.h"
#include "audio/SoundPlayer.h"
#include "send/StatusPoller.h"
#include "store/Installation.h"
#include "ui/DialogMessages.h"
#include "ui/LDialog.h"

namespace ui {
struct DialogTemplate;
}

namespace app {

// The sent-work window (template 10), in one of two modes:
// - Work Progress: the current user's sent dictations, one line each with send date, name,
//   recipient and status, sorted; a selected one can be played and stopped.
// - Recover Sent Dictations: the same list; "Recover" moves the selected dictation's files
//   back to the Current folder and closes the window with OK.
// Opening starts the status poller, which collects the typists' status files from the folder
// recipients and tells the window to refill its list when it starts and when it is done; the
// selection keeps its position across refills. The window plays through a player of its own.
// Main thread; the installation, poller and backend must outlive it.
class WorkProgressDialog final : public ui::LDialog, public audio::PlayerListener {
  public:
    enum class Mode { kWorkProgress, kRecover };

    static constexpr int kTemplateId = 10;
    static constexpr int kListId = 101;
    static constexpr int kRecoverId = ui::kIdOk;  // Enter recovers; it does nothing when viewing
    static constexpr int kPlayId = 102;
    // The poller's message to the window: refill the list.
    static constexpr uint32_t kRefillMessage = 0x401;

    static constexpr const char* kWorkProgressTitle = "Work Progress";
    static constexpr const char* kRecoverTitle = "Recover Sent Dictations";
    static constexpr const char* kPlayCaption = "&Play";
    static constexpr const char* kStopCaption = "&Stop";

    WorkProgressDialog(const store::Installation& installation, Mode mode,
                       send::StatusPoller& poller, platform::audio::AudioBackend& backend,
                       platform::Dispatcher& dispatcher);
    ~WorkProgressDialog() override;

    static const ui::DialogTemplate& Template();
    // Runs the window modally; true when it ended with OK (a dictation was recovered).
    bool Run(QWidget* owner);

    void OnInitDialog() override;
    bool OnOK() override;
    void OnCommand(int id, int code) override;
    void UpdateControls() override;
    void OnDestroy() override;
    intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

    void Playing(uint32_t cookie) override;
    void Stopped(uint32_t cookie) override;
    void Position(uint32_t, int64_t) override {}
    void Levels(uint32_t, const audio::LevelRecord&) override {}

    bool IsPlaying() const { return m_playing; }

  private:
    void Refill();
    int32_t SelectedNumber() const;
    void PlayOrStop();

    const store::Installation& m_installation;
    Mode m_mode;
    send::StatusPoller& m_poller;
    platform::Dispatcher& m_dispatcher;
    audio::SoundPlayer m_player;
    bool m_playing = false;
};

}  // namespace app
