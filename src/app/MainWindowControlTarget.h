#pragma once

#include <cstdint>

#include "control/ControlCommandTarget.h"

namespace app {

class MainWindow;

// The main window as the control commands see it: pedal buttons, hot keys and the F5/F9 keys
// reach the transport through this. The window must outlive it. Main thread only.
class MainWindowControlTarget final : public control::ControlCommandTarget {
  public:
    explicit MainWindowControlTarget(MainWindow& window) : m_window(window) {}

    bool IsRecording() const override;
    bool IsPlaying() const override;
    void RestoreAndActivate() override;
    void Minimize() override;
    void Record() override;
    void Play() override;
    void Stop() override;
    void GoToStart() override;
    void GoToEnd() override;
    void NewDictation() override;
    void SendDictation() override;
    void PressButton(int32_t buttonId) override;
    void ReleaseButton(int32_t buttonId) override;

  private:
    MainWindow& m_window;
};

}  // namespace app
