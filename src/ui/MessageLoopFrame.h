#pragma once

#include <memory>

class QEventLoop;

namespace ui {

class LModelessDialog;

// One nested message loop on the main thread: the modeless runner's, a modal dialog's, a
// message box's, a popup menu's or a progress job's. Frames nest strictly (construct and
// destroy in stack order). While a frame is innermost, key events pass through its
// pre-translation step before any widget sees them: the modeless runner's frame offers them to
// its dialog's PreTranslateMessage; the other kinds have no such step, so an outer dialog's
// pre-translation never sees keys meant for a modal dialog running above it.
//
// A quit request (PostQuitMessage) is taken by the innermost frame that accepts quits (the
// modeless runner's); when none is running it waits for the next one to start.
class MessageLoopFrame {
  public:
    explicit MessageLoopFrame(LModelessDialog* preTranslator = nullptr, bool acceptsQuit = false);
    ~MessageLoopFrame();
    MessageLoopFrame(const MessageLoopFrame&) = delete;
    MessageLoopFrame& operator=(const MessageLoopFrame&) = delete;

    // Runs Qt's event loop until Exit() or a quit request for this frame. Returns true when
    // a quit request ended it. Returns at once when a quit request was waiting.
    bool Exec();
    void Exit();

    LModelessDialog* PreTranslator() const { return m_preTranslator; }
    static MessageLoopFrame* Innermost();

    // Asks the innermost quit-accepting frame to end; used by PostQuitMessage when the
    // request is handled on the main thread.
    static void DeliverQuit();

  private:
    LModelessDialog* m_preTranslator;
    bool m_acceptsQuit;
    bool m_quit = false;
    bool m_exitRequested = false;
    std::unique_ptr<QEventLoop> m_loop;
    MessageLoopFrame* m_outer;
};

}  // namespace ui
