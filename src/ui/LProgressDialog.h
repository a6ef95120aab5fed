#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/DialogProcedure.h"

class QWidget;

namespace ui {

class DialogWindow;
struct DialogTemplate;

// A long job on the main thread under a small window with two lines of text, a progress bar
// and Cancel. A derived class supplies the job (DoWork); Run opens the window, disables the
// owner, runs the job and cleans up. The job keeps the program responsive by calling
// PumpMessages between steps and stops when it reports the window gone (Cancel, Escape or the
// close box remove the window at once). SetText and SetProgress are harmless after that.
// Main thread only; one run at a time per object.
class LProgressDialog : private DialogProcedure {
  public:
    // `title` becomes the window's caption.
    explicit LProgressDialog(std::string title);
    virtual ~LProgressDialog();
    LProgressDialog(const LProgressDialog&) = delete;
    LProgressDialog& operator=(const LProgressDialog&) = delete;

    // The job; its result is Run's.
    virtual uint32_t DoWork() = 0;
    // Every message of the window other than Cancel (kCommandMessage with id 1 included).
    virtual intptr_t HandleMessage(uint32_t /*message*/, uintptr_t /*wParam*/,
                                   intptr_t /*lParam*/) {
        return 0;
    }

    // 0 when a run of this object is going on already (no nesting), when the window cannot be
    // made, or when it was cancelled before the job started; otherwise DoWork's result.
    uint32_t Run(QWidget* owner);
    // Handles the waiting events without blocking; true when the window no longer exists.
    bool PumpMessages();
    // Line 0 or 1 (other lines are ignored).
    void SetText(std::string_view text, int line);
    // The bar shows the fraction (0 … 1) in percent, rounded to the nearest.
    void SetProgress(double fraction);

    // The window handle: null when there is none (before a run, after Cancel).
    QWidget* Window() const;
    bool IsRunning() const { return m_running; }

    // The window's template: 169 × 48 dialog units with the program icon, statics 100 and 101
    // for the two lines, progress bar 102, the program's name and Cancel (id 2).
    static const DialogTemplate& Template();
    static constexpr int kLine0Id = 100;
    static constexpr int kLine1Id = 101;
    static constexpr int kProgressBarId = 102;

  private:
    intptr_t DialogMessage(DialogWindow& window, uint32_t message, uintptr_t wParam,
                           intptr_t lParam) override;

    std::string m_title;
    DialogWindow* m_window = nullptr;
    bool m_running = false;
};

}  // namespace ui
