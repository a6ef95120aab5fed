#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QMetaObject>
#include <QPoint>
#include <QTimer>

#include "app/MainWindowHooks.h"
#include "app/SendProgressSource.h"
#include "audio/AudioSink.h"
#include "audio/AudioSource.h"
#include "audio/PlayerListener.h"
#include "audio/RecorderListener.h"
#include "control/ControlCommands.h"
#include "store/DateOrder.h"
#include "ui/LModelessDialog.h"
#include "ui/MenuTemplate.h"

namespace audio {
class SoundPlayer;
class SoundRecorder;
}  // namespace audio

namespace store {
class DictationQueue;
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
// Ownership: the installation, player, recorder, send source and send queue belong to the
// caller and must outlive this object; the window attaches itself to the player and the recorder as
// their listener while it is open. Main thread only.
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
               store::DictationQueue& sendQueue, MainWindowHooks hooks = {});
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

    // --- Transport (positions in ticks, 1/10000 s) ---
    // Plays the current dictation at the play speed from the current position; with `resume`
    // a position within the last 0.5 s of the sound starts again from the beginning.
    void Play(bool resume);
    // Records into the current dictation (a new one when none is current): in overwrite mode
    // from the current position, keeping what lies before it; in insert mode into a temporary
    // file that is inserted at the current position when the recorder stops.
    void Record();
    // Stores the play speed (0 slow, 1 normal, 2 fast) and plays at it.
    void SetSpeed(int speed);
    void ToggleInsertMode();
    void GoToStart();
    void GoToEnd();
    // Audible winding backwards (from 0.5 s before the position) or forwards, speeding up over
    // 6 s; StopWinding ends it and, when winding interrupted playback, plays on from where it
    // got to.
    void StartRewind();
    void StartFastForward();
    void StopWinding();
    // Moves playback, or the position when idle, to `ticks` (below 0 counts as 0); a running
    // recording stops and playback starts there.
    void SeekTo(int32_t ticks);
    bool InsertMode() const { return m_insertMode; }
    int PlaySpeed() const { return m_playSpeed; }

    // --- Dictation commands ---
    // Creates a dictation, lists and selects it and makes it current; insert mode goes off.
    void NewDictation();
    // Sends the current dictation to the default recipient, or to the one the author picks;
    // without recipients only tells the author so.
    void SendDefault();
    void SendChosen();
    // Moves the current dictation to the Sent folder and queues it for recipient `recipient`.
    void SendTo(int32_t recipient);
    // Moves dictation `number` to Sent and queues it; when the queue cannot take it, says why
    // and leaves it in Current. True when queued.
    bool HandOver(int32_t number, int32_t recipient);
    // Loads WAV or MP3 files the author picks as new dictations, one after the other until one
    // fails; with `andSend` each goes to the default recipient (or is listed when there are
    // no recipients).
    void LoadAudioFiles(bool andSend);
    // Opens the Dock window (or brings it forward).
    void OpenDock();
    // The sent-work window: viewing, or recovering sent dictations into the list.
    void RunSentWork(bool recover);
    // Deletes the current dictation once the author has confirmed it.
    void DeleteCurrent();
    // Gives every selected row the priority (store::kPriorityHigh …) and refreshes it.
    void SetSelectedPriority(std::string_view priority);

    // --- Control commands (keys F5/F9, pedals, hot keys) ---
    // The press of a control command (control::ControlCommand); true when a release must
    // follow. The release decides, by how long the press lasted against `holdThresholdMs`,
    // whether Record or Play latch or stop.
    bool ExecuteControlCommand(int command);
    void ReleaseControlCommand(int command, uint32_t holdThresholdMs);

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
    // Whether Ctrl is held while a key message is handled.
    virtual bool ControlKeyDown() const;
    // The platform's open-file dialog for one or more existing WAV or MP3 files of one folder,
    // starting in `folder`; nothing when the author cancels.
    virtual std::vector<std::string> ChooseAudioFiles(const std::string& title,
                                                      const std::string& folder);
    // Milliseconds of the free-running tick counter that times control-command presses.
    virtual uint32_t TickCount() const;
    // How long the "Adding dictation…" notice stands after a send.
    virtual int SendingNoticeMs() const { return 850; }

  private:
    friend class MainWindowControlTarget;

    // Transport and dictation commands by command id; false for other ids.
    bool OnTransportCommand(int id, int code);
    bool OnDictationCommand(int id);
    // True when the current user has Typist Recipients; otherwise tells the author so.
    bool RecipientsSetUp();
    // The keyboard map for a key message meant for `window`; true when the key was handled.
    bool OnKey(QWidget* window, uint32_t message, uint32_t key, bool repeat);
    void OnPositionBar(int code, int value);
    // Lets go of a wind button a held key pressed, when the keys go to another window.
    void ReleaseKeyWinding();
    // Plays the current dictation from `ticks` through a winding filter of these speeds.
    bool StartWinding(int64_t ticks, double startSpeed, double endSpeed);
    // Sets the output device and level and opens the current dictation's audio; nullptr when
    // it is absent or invalid.
    audio::AudioSourcePtr OpenForPlayback();
    // Starts the player on `source`, remembering its rate and length; tells the author when
    // the device would not start.
    bool StartPlayer(audio::AudioSourcePtr source);
    // A sink for an insert recording: a new temporary file, remembered with the insert
    // position. nullptr when no temporary file can be had.
    audio::AudioSinkPtr CreateInsertSink(uint32_t sampleRate);
    // Once the recorder has stopped: splices the insert recording into the dictation under a
    // progress window and removes the temporary files. Nothing without an insert recording.
    void FinishInsertRecording();
    // Keeps a recording that could not be inserted as a new dictation and tells the author;
    // false when even that failed (the file is then left where it is, and named).
    bool KeepUnplacedRecording(const std::string& recording);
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
    // Greys the menu items and buttons of windows the program has not wired up.
    void EnableWiredWindows();
    void ConnectInfoLineMenu();
    std::string CurrentInfoFile() const;

    store::Installation& m_installation;
    audio::SoundPlayer& m_player;
    audio::SoundRecorder& m_recorder;
    SendProgressSource& m_sendSource;
    store::DictationQueue& m_sendQueue;
    MainWindowHooks m_hooks;
    // What the control commands do to this window, and the commands with their press time.
    std::unique_ptr<control::ControlCommandTarget> m_controlTarget;
    std::unique_ptr<control::ControlCommands> m_controlCommands;
    store::DateOrder m_dateOrder;

    std::string m_currentDictation;
    int32_t m_currentNumber = 0;
    int32_t m_currentPosition = 0;  // ticks
    int32_t m_currentLength = 0;    // ticks
    int m_playSpeed = 1;            // 0 slow, 1 normal, 2 fast
    bool m_insertMode = false;
    bool m_rewinding = false;
    bool m_fastForwarding = false;
    bool m_resumeAfterWinding = false;
    // A wind button is held down (by the mouse or a key), and the wind button a key holds.
    bool m_windButtonHeld = false;
    int m_keyWindButton = 0;
    QMetaObject::Connection m_focusConnection;  // focus leaving the window lets go of it
    // Tries a close again that had to wait for an inner loop to end.
    QTimer m_closeRetry;
    // The temporary file being recorded for insertion ("" when none) and where it goes: the
    // dictation is kept with it, since the window may forget its current dictation (while
    // closing) before the recorder reports that it stopped.
    std::string m_insertRecording;
    std::string m_insertDictation;
    int32_t m_insertPosition = 0;  // ticks
    // Rate and length in frames of the stream the player was last started on.
    uint32_t m_playRate = 0;
    int32_t m_playFrames = 0;
    int m_infoIndex = 0;
    // Set while the program itself changes the list's rows, whose selection notifications
    // must not load another dictation.
    bool m_listQuiet = false;
    // Set while a typed name is being stored, when the row may move although its editor is
    // still open.
    bool m_committingRename = false;
    std::map<int, int> m_buttonImages;
};

}  // namespace app
