#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QMetaObject>
#include <QPoint>
#include <QTimer>

#include "app/MainWindowHooks.h"
#include "app/ResourceIds.h"
#include "app/SendProgressSource.h"
#include "control/ControlCommandSink.h"
#include "control/ControlCommandTable.h"
#include "control/ControlPort.h"
#include "control/HotKeyCommands.h"
#include "control/SwitchPolling.h"
#include "control/TransportController.h"
#include "control/TransportView.h"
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
class SystemHotKeys;
}  // namespace ui

namespace app {

// The program's only top-level window: the current user's dictations, the notes of the
// selected one, the transport buttons with level meter and position, the info line and the
// background send progress. The transport itself (position, speeds, recording, winding) is a
// control::TransportController this window shows and drives; the window keeps the list, the
// notes, the texts, images and menus, and maps commands and keys to the transport.
//
// Ownership: the installation, player, recorder, send source and send queue belong to the
// caller and must outlive this object; the transport listens to the player and the recorder
// while the window is open. Main thread only.
//
// Run it with Run() (the program's main loop); the loop ends when the window is closed (the
// close box, "Exit", or PostQuitMessage). OK and Cancel commands are swallowed, so Enter and
// Escape never close it.
class MainWindow : public ui::LModelessDialog,
                   private control::TransportView,
                   private control::ControlCommandSink {
  public:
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

    // The transport of the current dictation; pedals and hot keys give it their control
    // commands.
    control::TransportController& Transport() { return *m_transport; }
    const control::TransportController& Transport() const { return *m_transport; }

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
    // How a notes save that fails is told to the author.
    enum class NotesFailure {
        kTell,      // a message each time
        kTellOnce,  // a message unless one was shown since the last save that worked (autosave)
        kQuiet,     // no message (the window is going; the author was asked before)
    };
    // Writes the notes editor's text when a dictation is current and the text was modified;
    // true when it was written. A save that fails keeps the modified mark and says why.
    bool SaveNotesIfChanged(NotesFailure failure = NotesFailure::kTell);
    // Starts the in-place edit of the selected row's name.
    void StartRename();

    // --- Dictation commands ---
    // Creates a dictation, lists and selects it and makes it current; insert mode goes off.
    void NewDictation() override;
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
    // A dictation the Dock has finished, by its audio file: sent to the default recipient
    // (listed when there is none or the queue cannot take it), or listed. A dictation of
    // another user (the author logged on as someone else meanwhile) stays in that user's list.
    void TakeDockDictation(const std::string& audioFile, bool send);
    // The sent-work window: viewing, or recovering sent dictations into the list.
    void RunSentWork(bool recover);
    // Deletes the current dictation once the author has confirmed it.
    void DeleteCurrent();
    // Gives every selected row the priority (store::kPriorityHigh …) and refreshes it.
    void SetSelectedPriority(std::string_view priority);

    // The current dictation's audio file ("" when none) and number (0 when none).
    const std::string& CurrentDictation() const { return m_transport->Dictation(); }
    int32_t CurrentNumber() const { return m_currentNumber; }
    // The image last set on a button (kNone when none was).
    ImageId ButtonImage(int id) const;

    // --- Pedals and hot keys ---
    // Opens the control port stored in "port" and starts sampling it (500 ms, then every
    // 50 ms); nothing when it cannot be opened.
    void OpenControlPort();
    // Stops sampling and closes the port (the Test Controller may need it).
    void CloseControlPort();
    // Registers the stored hot keys with the window system, or lets go of them.
    void RegisterHotKeys();
    void UnregisterHotKeys();
    // Runs a window that may change the pedal's port or the hot keys, or open the port itself
    // (the Settings sheet's Test Controller): both are let go while it runs and taken again
    // from the settings afterwards, if the main window is still there.
    void RunWithControlsReleased(const std::function<void(QWidget* owner)>& run);
    // A hot-key report (the window system's, or a test's) for hot key `identifier`.
    void OnHotKey(int identifier);
    // The pedal's port number while it is open (0 when none is).
    int32_t ControlPortNumber() const { return m_controlPort.Port(); }
    // A hot-key command is pressed and its release has not come yet.
    bool HotKeyActive() const { return m_hotKeyCommands.Active(); }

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
    // --- Presses and releases from pedals and hot keys (control::ControlCommandSink) ---
    bool PressControlCommand(control::ControlCommand command) override;
    void ReleaseControlCommand(control::ControlCommand command, uint32_t thresholdMs) override;
    // One sample of the pedal's switches.
    void PollControlPort();

    // --- What the transport shows and asks (control::TransportView) ---
    void ShowPosition(int32_t ticks, int32_t lengthTicks) override;
    void ShowPlaying(bool playing) override;
    void ShowRecordState(control::RecordState state, bool insertMode) override;
    void ShowInsertMode(bool insertMode, bool recorderIdle) override;
    void ShowSpeed(int speed) override;
    void ShowLevels(const audio::LevelRecord& levels) override;
    void ShowWindButton(control::WindDirection direction, bool down) override;
    void ShowFault(control::TransportFault fault, int error) override;
    void RecordingEnded() override;
    audio::InsertResult InsertRecording(const std::string& dictation, const std::string& recording,
                                        int64_t insertTicks, const std::string& tail) override;
    void InsertIncomplete(const std::string& tail, const std::string& recording) override;
    bool KeepUnplacedRecording(const std::string& recording) override;
    void RestoreAndActivate() override;
    void Minimize() override;
    void SendDictation() override;

    // Transport and dictation commands by command id; false for other ids.
    bool OnTransportCommand(int id, int code);
    bool OnDictationCommand(int id);
    // True when the current user has Typist Recipients; otherwise tells the author so.
    bool RecipientsSetUp();
    // Tells the author that `what` could not be done and why: the errno `error` of a file in
    // `folder` (store::StorageErrorText).
    void ShowStorageFailure(const std::string& what, int error, const char* title,
                            std::string_view folder = "dictation folder");
    // Before the window closes: notes that cannot be saved make the author choose between
    // staying and losing them. True when the window may close.
    bool MayCloseWithNotes();
    // The keyboard map for a key message meant for `target`; true when the key was handled.
    bool OnKey(QWidget* target, uint32_t message, uint32_t key, bool repeat);
    // Lets go of the control commands that held keys pressed, when the keys' releases will go
    // to another window.
    void ReleaseHeldKeys();
    void OnPositionBar(int code, int value);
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
    void SetImage(int id, ImageId image);
    void SetUpPositionDisplay();
    void SetUpTooltips();
    // The Dock button pressed exactly while the Dock window is open.
    void ShowDockOpen();
    // Greys the menu items and buttons of windows the program has not wired up.
    void EnableWiredWindows();
    void ConnectInfoLineMenu();
    // The window's size and place as the author left them last time, kept per account.
    void RestorePlacement();
    void SavePlacement();
    std::string CurrentInfoFile() const;
    // Forgets the current dictation (it was sent, deleted or belongs to another user).
    void ForgetDictation();

    store::Installation& m_installation;
    SendProgressSource& m_sendSource;
    store::DictationQueue& m_sendQueue;
    MainWindowHooks m_hooks;
    std::unique_ptr<control::TransportController> m_transport;
    store::DateOrder m_dateOrder;

    int32_t m_currentNumber = 0;
    // The control commands that keys hold down, by key, until the keys come up.
    std::map<uint32_t, control::ControlCommand> m_heldKeys;
    QMetaObject::Connection m_focusConnection;  // focus leaving the window lets go of them
    // Tries a close again that had to wait for an inner loop to end.
    QTimer m_closeRetry;
    int m_infoIndex = 0;
    // A failed notes save was reported since the last one that worked.
    bool m_notesFailureShown = false;
    // Set while the program itself changes the list's rows, whose selection notifications
    // must not load another dictation.
    bool m_listQuiet = false;
    // Set while a typed name is being stored, when the row may move although its editor is
    // still open.
    bool m_committingRename = false;
    std::map<int, ImageId> m_buttonImages;

    control::ControlPort m_controlPort;
    control::SwitchPolling m_switches;
    control::HotKeyCommands m_hotKeyCommands;
    std::unique_ptr<ui::SystemHotKeys> m_hotKeys;
};

}  // namespace app
