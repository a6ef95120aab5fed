#pragma once

// The program's pictures by resource number (ui/ResourceImages.h loads them): the numbers are
// the ones settings and dialog templates use, so they never change.
namespace app {

// Icon 1: the program's icon (windows, the list's rows, the desktop entry).
inline constexpr int kProgramIconId = 1;
// Bitmap 1: the banner of the splash screen.
inline constexpr int kSplashBitmapId = 1;

// The faces of the main window's buttons.
enum class ImageId : int {
    kNone = 0,
    kPlay = 3,
    kStopActive = 4,  // something plays or records: Stop would stop it
    kRecord = 5,
    kGoToStart = 6,
    kRewind = 7,
    kFastForward = 8,
    kGoToEnd = 9,
    kPlayNoDictation = 10,
    kStop = 11,
    kBlank = 12,
    kGoToStartNoDictation = 13,
    kRewindNoDictation = 14,
    kFastForwardNoDictation = 15,
    kGoToEndNoDictation = 16,
    kPlaying = 17,
    kRecording = 18,
    kWaitingForVoice = 19,
    kDock = 20,
    kRecordInsert = 21,
    kRecordingInsert = 22,
    kWaitingForVoiceInsert = 23,
    kNew = 24,
    kSend = 25,
    kSendNoDictation = 26,
};

}  // namespace app
