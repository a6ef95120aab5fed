#pragma once

#include <cstdint>
#include <string>

#include "audio/AudioSink.h"
#include "audio/AudioSource.h"
#include "audio/PlayerListener.h"
#include "audio/RecorderListener.h"
#include "control/ControlCommandTable.h"
#include "control/ControlCommandTarget.h"
#include "control/ControlCommands.h"
#include "control/TransportView.h"

namespace audio {
class SoundPlayer;
class SoundRecorder;
}  // namespace audio

namespace store {
struct Installation;
}

namespace control {

// The transport of the current dictation: play at three speeds, record over or insert, go to
// start and end, wind audibly while a button is held, the position bar, and the press-and-hold
// timing of the Record and Play control commands. It owns the position, length, play speed,
// insert mode and winding state, drives the sound player and recorder (as their listener) and
// tells a TransportView what to show. Keys, buttons, menus, pedals and hot keys all end here.
//
// Positions and lengths are ticks (1/10000 s). The installation, player, recorder and view
// must outlive this object. Main thread only; nothing here waits on a device.
class TransportController final : public audio::PlayerListener,
                                  public audio::RecorderListener,
                                  private ControlCommandTarget {
  public:
    // Cookies given to the player and the recorder, which tell their reports apart.
    static constexpr uint32_t kPlayerCookie = 1;
    static constexpr uint32_t kRecorderCookie = 2;

    TransportController(store::Installation& installation, audio::SoundPlayer& player,
                        audio::SoundRecorder& recorder, TransportView& view);
    ~TransportController() override;
    TransportController(const TransportController&) = delete;
    TransportController& operator=(const TransportController&) = delete;

    // Listens to the player and recorder and takes the stored play speed; Detach stops
    // listening (the window closes).
    void Attach();
    void Detach();

    // --- The current dictation ---
    // Makes the dictation with this audio file current ("" for none): its length is read from
    // the file (0 when absent) and the position goes to its start. Stops nothing.
    void SetDictation(const std::string& audioFile);
    const std::string& Dictation() const { return m_dictation; }

    // --- Transport commands ---
    // Stops playback, then recording; nothing when idle.
    void Stop() override;
    // Plays from the position at the play speed; with `resume` a position within the last
    // 0.5 s of the sound starts again from the beginning.
    void Play(bool resume);
    // Records into the current dictation (a new one when none is current): in overwrite mode
    // from the position, keeping what lies before it; in insert mode into a temporary file that
    // goes in at the position when the recorder stops.
    void Record() override;
    // Stores the play speed (0 slow, 1 normal, 2 fast) and plays at it.
    void SetSpeed(int speed);
    void ToggleInsertMode();
    void GoToStart() override;
    void GoToEnd() override;
    // Audible winding backwards (from 0.5 s before the position) or forwards, speeding up over
    // 6 s; StopWinding ends it and, when winding interrupted playback, plays on from where it
    // got to. Winding started this way runs until Stop or the end of the sound.
    void StartRewind();
    void StartFastForward();
    void StopWinding();
    // A wind button held down and let go: winding lasts as long as it is held.
    void PressWind(WindDirection direction);
    void ReleaseWind();
    // Moves playback, or the position when idle, to `ticks` (below 0 counts as 0); a running
    // recording stops and playback starts there.
    void SeekTo(int32_t ticks);
    // The position bar: a step of 2 s back or on (within the dictation), or a place given in
    // hundredths of the length.
    void StepBack();
    void StepForward();
    void SeekToHundredths(int hundredths);
    // Stores and shows the position (below 0 counts as 0); the length grows to it.
    void SetPosition(int32_t ticks);

    // --- Control commands (pedals, hot keys, the F5 and F9 keys) ---
    // The press of a command of the control command table; true when a release must follow.
    // The release decides, by how long the press lasted against `thresholdMs`, whether Record
    // and Play latch or stop. Times are milliseconds of a free-running tick counter.
    bool ExecuteControlCommand(ControlCommand command, uint32_t nowMs);
    void ReleaseControlCommand(ControlCommand command, uint32_t thresholdMs, uint32_t nowMs);

    int32_t Position() const { return m_position; }
    int32_t Length() const { return m_length; }
    int PlaySpeed() const { return m_playSpeed; }
    bool InsertMode() const { return m_insertMode; }
    bool IsPlaying() const override;
    // Recording or waiting for the voice.
    bool IsRecording() const override;
    bool IsWinding() const { return m_rewinding || m_fastForwarding; }

    // --- Player and recorder reports (told apart by cookie) ---
    void Playing(uint32_t cookie) override;
    void VoiceStarted(uint32_t cookie) override;
    void WaitingForVoice(uint32_t cookie) override;
    void Stopped(uint32_t cookie) override;
    void Position(uint32_t cookie, int64_t ticks) override;
    void Levels(uint32_t cookie, const audio::LevelRecord& levels) override;

  private:
    // What the control commands do besides the public commands (ControlCommandTarget).
    void RestoreAndActivate() override;
    void Minimize() override;
    void Play() override;  // Play(true)
    void NewDictation() override;
    void SendDictation() override;
    void PressButton(int32_t buttonId) override;
    void ReleaseButton(int32_t buttonId) override;

    // Sets the output device and level and opens the current dictation's audio; nullptr when
    // it is absent or invalid.
    audio::AudioSourcePtr OpenForPlayback();
    // Starts the player on `source`, remembering its rate and length; tells the author when
    // the device would not start.
    bool StartPlayer(audio::AudioSourcePtr source);
    // Plays the current dictation from `ticks` through a winding filter of these speeds.
    bool StartWinding(int64_t ticks, double startSpeed, double endSpeed);
    // A sink for an insert recording: a new temporary file, remembered with the insert
    // position. nullptr when no temporary file can be had (errno tells why).
    audio::AudioSinkPtr CreateInsertSink(uint32_t sampleRate);
    // Forgets an insert recording that never started and removes its file.
    void DropInsertRecording();
    // Once the recorder has stopped: splices the insert recording into its dictation and
    // removes the temporary files. Nothing without an insert recording.
    void FinishInsertRecording();
    void RecorderStopped();

    store::Installation& m_installation;
    audio::SoundPlayer& m_player;
    audio::SoundRecorder& m_recorder;
    TransportView& m_view;
    ControlCommands m_commands{*this};

    std::string m_dictation;  // the current dictation's audio file, "" for none
    int32_t m_position = 0;
    int32_t m_length = 0;
    int m_playSpeed = 1;  // 0 slow, 1 normal, 2 fast
    bool m_insertMode = false;
    bool m_rewinding = false;
    bool m_fastForwarding = false;
    bool m_resumeAfterWinding = false;
    // A wind button is held down (by the mouse, a key, a pedal or a hot key).
    bool m_windHeld = false;
    // The temporary file being recorded for insertion ("" when none) and where it goes: the
    // dictation is kept with it, since the window may forget its current dictation (while
    // closing) before the recorder reports that it stopped.
    std::string m_insertRecording;
    std::string m_insertDictation;
    int32_t m_insertPosition = 0;
    // The sink of the running recording, kept to learn why a write failed.
    audio::AudioSinkPtr m_recordSink;
    // Rate and length in frames of the stream the player was last started on.
    uint32_t m_playRate = 0;
    int32_t m_playFrames = 0;
};

}  // namespace control
