#pragma once

#include <cstdint>

// Numbers of the main window: its template, controls, menu commands, timers and the messages
// other parts of the program send it.
namespace app {

inline constexpr int kMainWindowTemplateId = 3;

// --- Controls ---
inline constexpr int kNewButtonId = 101;
inline constexpr int kSendButtonId = 102;
inline constexpr int kLoggedOnId = 103;
inline constexpr int kDictationListId = 100;
inline constexpr int kNotesLabelId = 150;
inline constexpr int kNotesEditId = 151;
inline constexpr int kControlFrameId = 200;
inline constexpr int kPlayButtonId = 201;
inline constexpr int kRecordButtonId = 202;
inline constexpr int kStopButtonId = 203;
inline constexpr int kGoToStartButtonId = 211;
inline constexpr int kRewindButtonId = 212;
inline constexpr int kFastForwardButtonId = 213;
inline constexpr int kGoToEndButtonId = 214;
inline constexpr int kLevelMeterId = 251;
inline constexpr int kPositionTextId = 252;
inline constexpr int kPositionBarId = 253;
inline constexpr int kDockButtonId = 300;
inline constexpr int kInfoLineId = 800;
inline constexpr int kProgressBarId = 801;
inline constexpr int kInfoFrameId = 802;

// --- Menu commands ---
inline constexpr int kCmdNew = 1001;
inline constexpr int kCmdSendDefault = 1002;
inline constexpr int kCmdSendChosen = 1003;
inline constexpr int kCmdRename = 1004;
inline constexpr int kCmdDelete = 1005;
inline constexpr int kCmdOpenDock = 1011;
inline constexpr int kCmdViewSentWork = 1021;
inline constexpr int kCmdRecoverSent = 1022;
inline constexpr int kCmdLogOn = 1031;
inline constexpr int kCmdHighPriority = 1041;
inline constexpr int kCmdNormalPriority = 1042;
inline constexpr int kCmdLowPriority = 1043;
inline constexpr int kCmdLoadAudio = 1051;
inline constexpr int kCmdLoadAndSendAudio = 1052;
inline constexpr int kCmdExit = 1099;
inline constexpr int kCmdRecord = 2001;
inline constexpr int kCmdPlay = 2002;
inline constexpr int kCmdStop = 2003;
inline constexpr int kCmdSlowSpeed = 2011;  // 2011 + play speed (0 slow, 1 normal, 2 fast)
inline constexpr int kCmdNormalSpeed = 2012;
inline constexpr int kCmdFastSpeed = 2013;
inline constexpr int kCmdGoToStart = 2021;
inline constexpr int kCmdRewind = 2022;
inline constexpr int kCmdFastForward = 2023;
inline constexpr int kCmdGoToEnd = 2024;
inline constexpr int kCmdInsertMode = 2030;
inline constexpr int kCmdHardwareSettings = 3001;
inline constexpr int kCmdRecipientSettings = 3002;
inline constexpr int kCmdUserSettings = 3003;
inline constexpr int kCmdHelpContents = 9001;
inline constexpr int kCmdAbout = 9002;
inline constexpr int kCmdFirstWebLink = 9010;
inline constexpr int kCmdLastWebLink = 9022;

// --- Timers (one-shot, re-armed by their handlers) ---
inline constexpr int kInfoTimerId = 1;
inline constexpr int kNotesTimerId = 2;
inline constexpr int kPedalTimerId = 3;
inline constexpr int kHotKeyTimerId = 4;
inline constexpr int kInfoFirstMs = 1000;
inline constexpr int kInfoNextMs = 5000;
inline constexpr int kNotesSaveMs = 7000;

// --- Messages of the program's own ---
// The background send worker's progress moved (or it started or ended).
inline constexpr uint32_t kSendProgressMessage = 0x411;
// The Dock window: wParam a code, lParam an audio file path (a NUL-terminated text, valid
// during the call: codes 1 and 2 are sent, never posted).
inline constexpr uint32_t kDockNotifyMessage = 0x41E;
inline constexpr uintptr_t kDockOpenedOrClosed = 0;  // posted, lParam 0
inline constexpr uintptr_t kDockSendDictation = 1;   // to the default recipient
inline constexpr uintptr_t kDockListDictation = 2;

}  // namespace app
