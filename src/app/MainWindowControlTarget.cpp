#include "app/MainWindowControlTarget.h"

#include <QWidget>

#include "app/MainWindow.h"
#include "audio/SoundPlayer.h"
#include "audio/SoundRecorder.h"

namespace app {

bool MainWindowControlTarget::IsRecording() const {
    // Waiting for the voice counts: a second press must not start the recording over.
    return m_window.m_recorder.GetState() != audio::SoundRecorder::State::Stopped;
}

bool MainWindowControlTarget::IsPlaying() const {
    return m_window.m_player.IsOpen();
}

void MainWindowControlTarget::RestoreAndActivate() {
    QWidget* window = m_window.Window();
    if (!window) return;
    window->showNormal();
    window->raise();
    window->activateWindow();
}

void MainWindowControlTarget::Minimize() {
    if (QWidget* window = m_window.Window()) window->showMinimized();
}

void MainWindowControlTarget::Record() {
    m_window.Record();
}
void MainWindowControlTarget::Play() {
    m_window.Play(true);
}
void MainWindowControlTarget::Stop() {
    m_window.Stop();
}
void MainWindowControlTarget::GoToStart() {
    m_window.GoToStart();
}
void MainWindowControlTarget::GoToEnd() {
    m_window.GoToEnd();
}
void MainWindowControlTarget::NewDictation() {
    m_window.NewDictation();
}
void MainWindowControlTarget::SendDictation() {
    m_window.SendDefault();
}

void MainWindowControlTarget::PressButton(int32_t buttonId) {
    m_window.PressButton(buttonId, true);
}

void MainWindowControlTarget::ReleaseButton(int32_t buttonId) {
    m_window.PressButton(buttonId, false);
}

}  // namespace app
