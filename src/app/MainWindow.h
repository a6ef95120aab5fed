#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include <QPoint>

#include "app/MainWindowHooks.h"
#include "app/SendProgressSource.h"
#include "audio/PlayerListener.h"
#include "audio/RecorderListener.h"
#include "store/DateOrder.h"
#include "ui/LModelessDialog.h"
#include "ui/MenuTemplate.h"

namespace audio {
class SoundPlayer;
class SoundRecorder;
}  // namespace audio

namespace store {
struct DictationListing;
struct Installation;
}  // namespace store

namespace ui {
struct ListViewNotify;
}

namespace app {

// The program's only top-level window: the current user's dictations, the notes of the
// selected one, the transport buttons with level meter and position, the info line and the
// background send progress. It keeps the current dictation and the transport position the
// commands work on.
//
// Ownership: the installation, player, recorder and send source belong to the caller and must
// outlive this object; the window attaches itself to the player and the recorder as their
// listener while it is open. Main thread only.
//
// Run it with Run() (the program's main loop); the loop ends when the window is closed (the
// close box, "Exit", or PostQuitMessage). OK and Cancel commands are swallowed, so Enter and
// Escape never close it.
class MainWindow : public ui::LModelessDialog,
                   public audio::PlayerListener,
                   public audio::RecorderListener {
  public:
    // Cookies the window gives the player and the recorder, which tell their reports apart.
    static constexpr uint32_t kPlayerCookie = 1;
    static constexpr uint32_t kRecorderCookie = 2;

    MainWindow(store::Installation& installation, audio::SoundPlayer& player,
               audio::SoundRecorder& recorder, SendProgressSource& sendSource,
               MainWindowHooks hooks = {});
    ~MainWindow() override;

    // Opens the window and runs its message loop until the window is gone (RunModeless with
    // no owner). False when the window could not be opened.
    bool Run();

    // --- Dialog operations ---
    void OnInitDialog() override;  // opens the window: icons, user line, list, timers, worker
    void OnHelp() override;
    void OnCommand(int id, int code) override;
    void OnDestroy() override;  // stops the worker, saves the notes, stops the transport
    intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    bool PreTranslateMessage(QWidget* window, uint32_t message, uintptr_t wParam,
                             intptr_t lParam) override;

    // --- Player and recorder reports (told apart by cookie) ---
    void Playing(uint32_t cookie) override;
    void VoiceStarted(uint32_t cookie) override;
    void WaitingForVoice(uint32_t cookie) override;
    void Stopped(uint32_t cookie) override;
    void Position(uint32_t cookie, int64_t ticks) override;
    void Levels(uint32_t cookie, const audio::LevelRecord& levels) override;

    // --- The list and the current dictation ---
    // "Logged on as [name]" of the current user in the line above the list.
    void ShowLoggedOn();
    // Lists the current user's Current folder, selects the last row in name order and loads it.
    void RefillList();
    // Re-reads one row from its info file; it takes its place in name order again and keeps
    // its selection. Nothing when no row has the file's number.
    void RefreshRow(const std::string& infoFile);
    // Adds a row for the info file unless one with its number exists; the row's position.
    int AddRow(const std::string& infoFile);
    // Makes the selected row's dictation current (or none): notes, length, images, enabling.
    // Selecting the dictation that is already current changes nothing, so playback goes on.
    void LoadSelection();
    // Writes the notes editor's text when a dictation is current and the text was modified;
    // true when it was written.
    bool SaveNotesIfChanged();
    // Starts the in-place edit of the selected row's name.
    void StartRename();
    // Stops playback, then recording; nothing when idle.
    void Stop();
    // Stores and shows the position in ticks (below 0 counts as 0); the length grows to it.
    void SetPosition(int32_t ticks);

    // The current dictation's audio file ("" when none) and number (0 when none).
    const std::string& CurrentDictation() const { return m_currentDictation; }
    int32_t CurrentNumber() const { return m_currentNumber; }
    int32_t CurrentPosition() const { return m_currentPosition; }
    int32_t CurrentLength() const { return m_currentLength; }
    // The image resource last set on a button (0 when none was).
    int ButtonImage(int id) const;

  protected:
    // Shows a popup menu at a screen position; its choice arrives as a command.
    virtual void ShowPopupMenu(const ui::MenuTemplate& menu, QPoint globalPosition);
    // Opens a web page with the desktop's handler.
    virtual void OpenWebAddress(std::string_view address);

  private:
    void OnTimer(int id);
    void ShowNextInfo();
    void ShowBackgroundError();
    void ShowSendProgress();
    intptr_t OnListNotify(const ui::ListViewNotify& notify);
    void RenameRow(int row, const std::string& name);
    int AddListing(const store::DictationListing& listing);
    void SetNotesText(const std::string& text);
    void SetButtonImages(bool dictationCurrent);
    void EnableDictationControls(bool enable);
    void SetImage(int id, int image);
    void SetUpPositionDisplay();
    void SetUpTooltips();
    void ConnectInfoLineMenu();
    std::string CurrentInfoFile() const;

    store::Installation& m_installation;
    audio::SoundPlayer& m_player;
    audio::SoundRecorder& m_recorder;
    SendProgressSource& m_sendSource;
    MainWindowHooks m_hooks;
    store::DateOrder m_dateOrder;

    std::string m_currentDictation;
    int32_t m_currentNumber = 0;
    int32_t m_currentPosition = 0;  // ticks
    int32_t m_currentLength = 0;    // ticks
    int m_playSpeed = 1;            // 0 slow, 1 normal, 2 fast
    bool m_insertMode = false;
    bool m_rewinding = false;
    bool m_fastForwarding = false;
    int m_infoIndex = 0;
    // Set while the program itself changes the list's rows, whose selection notifications
    // must not load another dictation.
    bool m_listQuiet = false;
    std::map<int, int> m_buttonImages;
};

}  // namespace app
