#pragma once

#include <cstdint>
#include <string>

#include "audio/InsertRecording.h"
#include "audio/LevelRecord.h"

namespace control {

// Which way winding goes; a wind button or key is held for it.
enum class WindDirection : uint8_t { kRewind, kFastForward };

// What the recorder is doing, as the window shows it on the Record button.
enum class RecordState : uint8_t { kStopped, kWaitingForVoice, kRecording };

// Faults of the sound devices and the disk that the author must be told about. Those of the
// disk come with the errno that tells why (store::StorageErrorText).
enum class TransportFault : uint8_t {
    kPlaybackWillNotStart,   // the output device would not open
    kRecordingWillNotStart,  // the input device would not open
    kCannotStoreRecording,   // the dictation's sound file cannot be written; nothing changed
    kNoTemporaryFile,        // no temporary file for an insert recording; nothing changed
    kWriteFailed,            // the recording could not be written on; what was written is kept
    kInputGaveUp,            // the input device stopped delivering; what was recorded is kept
};

// What the transport shows and asks of the window it runs in: the main window implements it
// and keeps the texts, images and menus. Every call comes on the main thread, inside the command
// or the device report that caused it.
class TransportView {
  public:
    virtual ~TransportView() = default;

    // The position and the length of the current dictation, in ticks (1/10000 s).
    virtual void ShowPosition(int32_t ticks, int32_t lengthTicks) = 0;
    virtual void ShowPlaying(bool playing) = 0;
    virtual void ShowRecordState(RecordState state, bool insertMode) = 0;
    // Insert mode changed; the Record button shows it while the recorder is idle.
    virtual void ShowInsertMode(bool insertMode, bool recorderIdle) = 0;
    // The play speed (0 slow, 1 normal, 2 fast) changed.
    virtual void ShowSpeed(int speed) = 0;
    // The level meter: input levels while recording, output levels while playing, none (a
    // record with no channels) otherwise.
    virtual void ShowLevels(const audio::LevelRecord& levels) = 0;
    // A wind button held down, or let go, by a key, pedal or hot key.
    virtual void ShowWindButton(WindDirection direction, bool down) = 0;
    // `error` is the errno of a fault of the disk, 0 otherwise.
    virtual void ShowFault(TransportFault fault, int error) = 0;
    // A recording into the current dictation has ended: its sound and length changed.
    virtual void RecordingEnded() = 0;

    // Record with no current dictation: make a new one current (the window lists it and hands
    // it to the transport). Also the "Create New Dictation" control command.
    virtual void NewDictation() = 0;
    // Splices a finished insert recording into its dictation while the author watches; the
    // task's outcome (Failed when it could not run).
    virtual audio::InsertResult InsertRecording(const std::string& dictation,
                                                const std::string& recording, int64_t insertTicks,
                                                const std::string& tail) = 0;
    // The disk filled up while inserting: the rest of the dictation is in `tail`, the
    // recording in `recording`; both stay where they are.
    virtual void InsertIncomplete(const std::string& tail, const std::string& recording) = 0;
    // A recording that could not be inserted: keep it as a dictation of its own and tell the
    // author. False when even that failed (the file then stays where it is and is named).
    virtual bool KeepUnplacedRecording(const std::string& recording) = 0;

    // The control commands that act on the window rather than the transport.
    virtual void RestoreAndActivate() = 0;
    virtual void Minimize() = 0;
    virtual void SendDictation() = 0;
};

}  // namespace control
