#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The fixed table of commands a pedal button or a system-wide hot key can be given. The settings
// file stores the index, so an index never changes meaning: add entries only at the end.
namespace control {

// A command index as stored in the settings file ("control1" … "control4", hot-key entries).
// Stored values come from files the user can edit, so any int may arrive; only 0 … 10 name a
// command.
using ControlCommand = int32_t;

inline constexpr ControlCommand kNoAction = 0;
inline constexpr ControlCommand kOpenMainWindow = 1;
inline constexpr ControlCommand kMinimizeMainWindow = 2;
inline constexpr ControlCommand kRecordCommand = 3;
inline constexpr ControlCommand kPlayCommand = 4;
inline constexpr ControlCommand kGoToStartCommand = 5;
inline constexpr ControlCommand kGoToEndCommand = 6;
inline constexpr ControlCommand kRewindCommand = 7;
inline constexpr ControlCommand kFastForwardCommand = 8;
inline constexpr ControlCommand kNewDictationCommand = 9;
inline constexpr ControlCommand kSendDictationCommand = 10;

inline constexpr int32_t kControlCommandCount = 11;

// The main window's wind buttons; a wind command presses and releases them as the mouse would,
// so winding follows the same press-and-hold path as a click.
inline constexpr int32_t kRewindButtonId = 212;
inline constexpr int32_t kFastForwardButtonId = 213;

// Hold thresholds (ms) the callers pass on release: keys and pedals, and hot keys, whose release
// is only known after the repeat events stop.
inline constexpr uint32_t kKeyAndPedalHoldMs = 500;
inline constexpr uint32_t kHotKeyHoldMs = 820;

enum class ReleaseAction : uint8_t {
    kNone,
    kStopOrLatch,   // Record and Play: stop after a hold, keep running after a tap
    kReleaseButton  // Rewind and Fast Forward: let go of the wind button
};

struct ControlCommandEntry {
    std::string_view name;  // shown in the choice lists, in index order
    ReleaseAction release;
    int32_t buttonId;  // wind button pressed by the command, 0 for none
};

inline constexpr std::array<ControlCommandEntry, kControlCommandCount> kControlCommands{{
    {"No Action", ReleaseAction::kNone, 0},
    {"Open Orvane", ReleaseAction::kNone, 0},
    {"Minimize Orvane", ReleaseAction::kNone, 0},
    {"Record", ReleaseAction::kStopOrLatch, 0},
    {"Play", ReleaseAction::kStopOrLatch, 0},
    {"Go to start", ReleaseAction::kNone, 0},
    {"Go to end", ReleaseAction::kNone, 0},
    {"Rewind", ReleaseAction::kReleaseButton, kRewindButtonId},
    {"Fast Forward", ReleaseAction::kReleaseButton, kFastForwardButtonId},
    {"Create New Dictation", ReleaseAction::kNone, 0},
    {"Send Dictation", ReleaseAction::kNone, 0},
}};

// The table entry of a stored index, or nothing when the index names no command (negative or
// 11 and above); such an index does nothing on press or release.
std::optional<ControlCommandEntry> FindControlCommand(ControlCommand index);

}  // namespace control
