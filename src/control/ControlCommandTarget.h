#pragma once

#include <cstdint>

namespace control {

// What the control commands do to the main window. The main window implements it; every call
// runs at once on the main thread, inside the handler of the key, hot key or pedal event.
class ControlCommandTarget {
  public:
    virtual ~ControlCommandTarget() = default;

    virtual bool IsRecording() const = 0;
    virtual bool IsPlaying() const = 0;

    // "Open Orvane": show the window restored from minimised or hidden, then bring it to the
    // foreground.
    virtual void RestoreAndActivate() = 0;
    // "Minimize Orvane".
    virtual void Minimize() = 0;

    // Start recording into the current dictation (the window's record operation).
    virtual void Record() = 0;
    // Start playback at the current position, as the Play button does (with its resume rule).
    virtual void Play() = 0;
    // Stop recording or playback, as Esc does.
    virtual void Stop() = 0;

    virtual void GoToStart() = 0;
    virtual void GoToEnd() = 0;
    // The "&New" menu item (Ctrl+N).
    virtual void NewDictation() = 0;
    // Send the current dictation to the default recipient (Ctrl+S).
    virtual void SendDictation() = 0;

    // Left mouse button down / up on the button with this control id (212 Rewind, 213 Fast
    // Forward); the button then reports press and release to the window as a click would.
    virtual void PressButton(int32_t buttonId) = 0;
    virtual void ReleaseButton(int32_t buttonId) = 0;
};

}  // namespace control
