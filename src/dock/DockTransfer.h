#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "audio/AudioSink.h"
#include "audio/RecorderListener.h"
#include "dock/DockSettings.h"
#include "store/DictationRecord.h"
#include "store/Installation.h"

namespace audio {
class SoundRecorder;
}

namespace dock {

class DockView;

// The status texts of a transfer.
inline constexpr const char* kListeningText =
    "Please connect your portable recorder to your computer and press the play button on your "
    "portable.";
inline constexpr const char* kRecordingText =
    "Recording dictation.\nWhen complete please click Done.";
inline constexpr const char* kCannotStartText =
    "Unable to start transfer.\nThis may be because the sound card is being used.";
// When the card gives up during a transfer (unplugged); what was recorded is kept.
inline constexpr const char* kCardStoppedText =
    "The transfer stopped: the sound card stopped delivering sound.\nClick Done to keep what "
    "was recorded, or Restart to begin again.";
// Followed by the cause (a full disk).
inline constexpr const char* kCannotStoreText =
    "The transfer stopped: the dictation could not be stored.";

// Milliseconds of quiet after the last loud level, while recording, after which the transfer
// asks to end by itself.
inline constexpr int64_t kSilenceBeforeDoneMs = 15000;

// A transfer from a portable recorder into a new dictation: it makes the dictation ("Tape N"),
// records what the line input hears into it with voice activation, asks to end by itself once
// the portable has been silent for kSilenceBeforeDoneMs after sound, and on Done stores
// the author's name and notes and hands the dictation over; closed without Done it deletes the
// dictation's files (its number stays used).
//
// It drives its own SoundRecorder (as the recorder's only listener while a dictation is open)
// and tells a DockView what to show. The recorder, view and backend must outlive this object.
// Main thread only (the recorder's thread).
class DockTransfer final : public audio::RecorderListener {
  public:
    // Milliseconds of a clock that only moves forward; the steady clock by default (whole
    // seconds of the wall clock could end a transfer up to a second early, or late when the
    // clock is set).
    using Clock = std::function<int64_t()>;
    // Gets the finished dictation's audio file; `send` when it is to go to the default
    // recipient at once, else it is to be listed.
    using HandOver = std::function<void(const std::string& audioFile, bool send)>;

    // `backend` is the recorder's, whose mixers the transfer sets.
    DockTransfer(audio::SoundRecorder& recorder, DockView& view,
                 platform::audio::AudioBackend& backend, Clock clock = SystemClock);
    ~DockTransfer() override;
    DockTransfer(const DockTransfer&) = delete;
    DockTransfer& operator=(const DockTransfer&) = delete;

    // Takes the user's next dictation number and writes the info file of "Tape N" in the
    // user's Current folder; recordings go to its audio file at `sampleRate`. False, with why
    // in `problem`, when no number can be had or the file not written. Ends (as Close) a
    // dictation still open.
    [[nodiscard]] bool Begin(const store::CurrentUserRecord& user, uint32_t sampleRate,
                             store::NumberProblem* problem = nullptr);
    // Starts listening again from the beginning (also Restart and a change of input line):
    // sets the mixer's input line and record level, empties the audio file and starts the
    // recorder with `settings.activateDb` as its voice threshold. Shows the listening text,
    // or why it could not start (Restart then stays usable to try again). Nothing without an
    // open dictation.
    bool Start(const DockSettings& settings);
    // The activate level the author sees now; the silence rule compares levels with it.
    void SetActivateLevel(int levelDb) { m_activateDb = levelDb; }
    // Sets the record level at once, for the device and line of the running start.
    void SetRecordVolume(int levelDb);

    // Ends the transfer: stops the recorder, stores the name (when given and not empty) and
    // the notes (when given), and hands the dictation over. Nothing is handed over without an
    // open dictation. The error of a name or notes that could not be stored goes to `error`
    // (the dictation is handed over all the same); false then.
    struct Details {
        const std::string* name = nullptr;   // the author changed the name
        const std::string* notes = nullptr;  // the author changed the notes
    };
    bool Done(const Details& details, bool send, const HandOver& handOver, int* error = nullptr);
    // Stops listening; a dictation not handed over is deleted. Nothing more is shown.
    void Close();

    // The open dictation's number and audio file (0 and "" once handed over or closed).
    int32_t Number() const { return m_number; }
    const std::string& AudioFile() const { return m_audioFile; }
    // Sound above the activate level has been recorded since the last start.
    bool Recording() const { return m_recording; }

    // The recorder's reports.
    void VoiceStarted(uint32_t cookie) override;
    void WaitingForVoice(uint32_t cookie) override;
    void Stopped(uint32_t cookie) override;
    void Position(uint32_t cookie, int64_t ticks) override;
    void Levels(uint32_t cookie, const audio::LevelRecord& levels) override;

    // The name of transfer N: "Tape N".
    static std::string TapeName(int32_t number);
    static int64_t SystemClock() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

  private:
    audio::SoundRecorder& m_recorder;
    DockView& m_view;
    platform::audio::AudioBackend& m_backend;
    Clock m_clock;

    store::CurrentUserRecord m_user;
    uint32_t m_sampleRate = 8000;
    int32_t m_number = 0;
    std::string m_audioFile;
    // The running recording's file, kept to learn why a write failed.
    audio::AudioSinkPtr m_sink;
    int m_device = 0;
    int m_line = -1;
    int m_activateDb = -15;
    bool m_recording = false;
    bool m_doneRequested = false;
    int64_t m_lastSound = 0;
};

}  // namespace dock
