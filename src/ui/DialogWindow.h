#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <map>
#include <vector>

#include "platform/Dispatcher.h"
#include "ui/ControlTemplate.h"
#include "ui/DialogUnits.h"
#include "ui/MenuTemplate.h"

class QAction;
class QMenu;
class QMenuBar;
class QTimer;

namespace ui {

class DialogProcedure;
struct DialogTemplate;

// The window of a dialog, built from a DialogTemplate: the controls (found by id), an
// optional menu bar, one-shot timers by id, an endpoint for posted messages, and the dialog
// keys (Enter, Escape, F1). Everything that happens to it reaches its DialogProcedure as a
// message: commands from controls and menus, notifications, timers, posted messages, the close
// box (kCloseMessage, which becomes a Cancel command when not handled) and finally
// kDestroyMessage.
//
// Lifetime: the window removes itself with Destroy(); the widget is deleted later by the event
// loop, but from Destroy() on it is hidden, delivers nothing and is no longer any object's
// window. Windows owned by it are destroyed first, as are its pages when it is a sheet's page.
class DialogWindow final : public QWidget, private platform::MessageEndpoint {
    Q_OBJECT
  public:
    enum class Kind {
        kPopup,  // a top-level window, placed relative to its owner
        kChild,  // a property page inside a sheet (Enter and Escape belong to the sheet)
    };

    // Builds the window and its controls, binds it to `procedure` and sends
    // kInitDialogMessage; the window is not shown yet. `owner` (may be null) is the owner of a
    // popup (it destroys this window when it goes) or the parent of a child. Returns null when a
    // control's class is not registered.
    static DialogWindow* Create(const DialogTemplate& dialogTemplate, QWidget* owner,
                                DialogProcedure* procedure, Kind kind);

    // Delivers a message to the procedure at once and returns its result; 0 when the window
    // is destroyed or not bound.
    intptr_t Send(uint32_t message, uintptr_t wParam, intptr_t lParam);
    intptr_t SendCommand(int id, int code);
    // Queues a message for the procedure through the main dispatcher; messages still queued
    // when the window is destroyed are dropped. Main thread: other threads post to Endpoint()
    // through platform::MainDispatcher(), since this object may go at any time.
    bool Post(uint32_t message, uintptr_t wParam, intptr_t lParam);
    platform::EndpointId Endpoint() const { return m_endpoint; }

    // Removes the window: owned windows first, then kDestroyMessage, then the widget goes.
    void Destroy();
    bool IsDestroyed() const { return m_destroyed; }
    // Forgets the procedure without telling it (its object is going away).
    void Unbind() { m_procedure = nullptr; }

    QWidget* Control(int id) const;
    const DialogUnits& Units() const { return m_units; }
    QWidget* Client() const { return m_client; }
    int DefaultId() const { return m_defaultId; }
    QAction* MenuAction(int id) const;

    // One-shot timers by id: SetTimer (re)starts one, KillTimer stops it. TimerInterval is
    // the interval of a running timer in ms (−1 when it is not running). ElapseTimer delivers a
    // running timer at once, as if its time had come (false when it is not running).
    void SetTimer(int id, int milliseconds);
    void KillTimer(int id);
    int TimerInterval(int id) const;
    bool ElapseTimer(int id);

    // Shows `menu` at `globalPosition` and sends the command of the chosen item, if any.
    void TrackPopupMenu(const std::vector<MenuItem>& menu, const QPoint& globalPosition);

  signals:
    // Emitted once, when the window is destroyed.
    void WindowDestroyed();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    DialogWindow(Kind kind, QWidget* parent);
    ~DialogWindow() override;

    void HandleMessage(const platform::Message& message) override;
    void Build(const DialogTemplate& dialogTemplate, QWidget* owner);
    bool BuildControls(const DialogTemplate& dialogTemplate);
    void BuildMenuBar(const std::vector<MenuItem>& menu);
    // Popup menus live only while shown, so their items are not remembered by id.
    void AddMenuItems(QMenu* menu, const std::vector<MenuItem>& items, bool remember);
    void Place(const DialogTemplate& dialogTemplate, QWidget* owner);
    // Places the menu bar, the client area and the controls that follow a resize for a window
    // of `size`.
    void LayOut(const QSize& size);
    void TearDown();

    // A control of a resizable window with where the template puts it and how it follows.
    struct FollowingControl {
        QPointer<QWidget> widget;
        QRect templateGeometry;
        ControlResize resize;
    };

    Kind m_kind;
    DialogProcedure* m_procedure = nullptr;
    DialogUnits m_units{1, 1};
    QWidget* m_client = nullptr;
    QMenuBar* m_menuBar = nullptr;
    int m_menuHeight = 0;
    QSize m_margins;         // pixels of room around the client area, each side
    QSize m_templateClient;  // the client area the template describes, in pixels
    bool m_resizable = false;
    std::vector<FollowingControl> m_following;
    std::map<int, QPointer<QWidget>> m_controls;
    std::map<int, QAction*> m_menuActions;
    std::map<int, QTimer*> m_timers;
    std::vector<QPointer<DialogWindow>> m_owned;
    int m_defaultId = 1;
    platform::EndpointId m_endpoint = platform::kNoEndpoint;
    bool m_destroyed = false;
};

}  // namespace ui
