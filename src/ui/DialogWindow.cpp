#include "ui/DialogWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "platform/x11/DesktopEntry.h"
#include "ui/ControlFactory.h"
#include "ui/DialogFont.h"
#include "ui/DialogMessages.h"
#include "ui/DialogProcedure.h"
#include "ui/DialogTemplate.h"
#include "ui/DispatcherBridge.h"
#include "ui/MessageLoopFrame.h"

namespace ui {
namespace {

Qt::WindowFlags PopupFlags(uint32_t style) {
    if (style & kDialogTopLevel) {
        Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                Qt::WindowMinimizeButtonHint;
        if (style & kDialogResizable) flags |= Qt::WindowMaximizeButtonHint;
        return flags;
    }
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & kDialogMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
    return flags;
}

// Tells an X desktop which entry (NAME.desktop) the program's main window belongs to; other
// desktops take it from the application itself.
void NameDesktopEntry(QWidget& window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    const QByteArray entry = QGuiApplication::desktopFileName().toUtf8();
    if (!x11 || entry.isEmpty()) return;
    static_cast<void>(PlatformSetDesktopEntry(
        x11->connection(), static_cast<uint32_t>(window.winId()), entry.constData()));
}

bool Moves(const ControlResize& resize) {
    return resize.moveX != 0 || resize.growX != 0 || resize.moveY != 0 || resize.growY != 0;
}

int Share(float share, int gained) {
    return static_cast<int>(std::lround(share * static_cast<float>(gained)));
}

// A static's "&" marks the access key of the control that follows it in template order.
void SetStaticBuddies(const DialogTemplate& dialogTemplate, const std::vector<QWidget*>& created) {
    for (size_t i = 0; i + 1 < created.size(); ++i) {
        auto* label = qobject_cast<QLabel*>(created[i]);
        if (!label || dialogTemplate.controls[i].text.find('&') == std::string::npos) continue;
        for (size_t j = i + 1; j < created.size(); ++j) {
            if (created[j] && created[j]->focusPolicy() != Qt::NoFocus) {
                label->setBuddy(created[j]);
                break;
            }
        }
    }
}

}  // namespace

DialogWindow::DialogWindow(Kind kind, QWidget* parent) : QWidget(parent), m_kind(kind) {}

DialogWindow::~DialogWindow() {
    TearDown();
}

DialogWindow* DialogWindow::Create(const DialogTemplate& dialogTemplate, QWidget* owner,
                                   DialogProcedure* procedure, Kind kind) {
    DispatcherBridge::Attach();
    auto* window = new DialogWindow(kind, kind == Kind::kChild ? owner : nullptr);
    window->Build(dialogTemplate, owner);
    if (!window->BuildControls(dialogTemplate)) {
        delete window;
        return nullptr;
    }
    window->Place(dialogTemplate, owner);
    if (kind == Kind::kPopup && owner) {
        if (auto* ownerWindow = qobject_cast<DialogWindow*>(owner->window()))
            ownerWindow->m_owned.emplace_back(window);
    }
    window->m_endpoint = platform::MainDispatcher().Register(window);
    window->m_procedure = procedure;
    window->Send(kInitDialogMessage, 0, 0);
    return window;
}

void DialogWindow::Build(const DialogTemplate& dialogTemplate, QWidget* owner) {
    if (m_kind == Kind::kPopup) {
        setWindowFlags(PopupFlags(dialogTemplate.style));
        setWindowTitle(QString::fromStdString(dialogTemplate.caption));
        if (dialogTemplate.style & kDialogTopLevel) NameDesktopEntry(*this);
        if (owner) {
            // Owned, not parented: a Qt parent would be disabled and deleted along with its
            // owner behind the framework's back.
            winId();
            if (QWidget* ownerWindow = owner->window(); ownerWindow->windowHandle())
                windowHandle()->setTransientParent(ownerWindow->windowHandle());
        }
    }
    setFont(DialogFont(dialogTemplate.fontFace, dialogTemplate.fontPoints));
    m_units = DialogUnits::FromFont(font());
    if (!dialogTemplate.menu.empty()) BuildMenuBar(dialogTemplate.menu);
    m_client = new QWidget(this);
    m_menuHeight = m_menuBar ? m_menuBar->sizeHint().height() : 0;
    m_margins =
        QSize(m_units.ToPixelsX(dialogTemplate.margin), m_units.ToPixelsY(dialogTemplate.margin));
    m_templateClient = QSize(m_units.ToPixelsX(dialogTemplate.rect.width),
                             m_units.ToPixelsY(dialogTemplate.rect.height));
    m_resizable = m_kind == Kind::kPopup && (dialogTemplate.style & kDialogResizable);
    const QSize smallest(m_templateClient.width() + 2 * m_margins.width(),
                         m_templateClient.height() + 2 * m_margins.height() + m_menuHeight);
    LayOut(smallest);
    if (m_resizable) {
        setMinimumSize(smallest);
        resize(smallest);
    } else {
        setFixedSize(smallest);
    }
}

void DialogWindow::LayOut(const QSize& size) {
    if (m_menuBar) m_menuBar->setGeometry(0, 0, size.width(), m_menuHeight);
    const int gainedX = std::max(0, size.width() - minimumWidth());
    const int gainedY = std::max(0, size.height() - minimumHeight());
    if (!m_resizable || minimumWidth() == 0) {
        m_client->setGeometry(
            QRect(QPoint(m_margins.width(), m_menuHeight + m_margins.height()), m_templateClient));
        return;
    }
    m_client->setGeometry(m_margins.width(), m_menuHeight + m_margins.height(),
                          m_templateClient.width() + gainedX, m_templateClient.height() + gainedY);
    for (const FollowingControl& control : m_following) {
        if (!control.widget) continue;
        const QRect& base = control.templateGeometry;
        control.widget->setGeometry(base.x() + Share(control.resize.moveX, gainedX),
                                    base.y() + Share(control.resize.moveY, gainedY),
                                    base.width() + Share(control.resize.growX, gainedX),
                                    base.height() + Share(control.resize.growY, gainedY));
    }
}

void DialogWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_client) LayOut(size());
}

bool DialogWindow::BuildControls(const DialogTemplate& dialogTemplate) {
    std::vector<QWidget*> created;
    created.reserve(dialogTemplate.controls.size());
    QButtonGroup* radioGroup = nullptr;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        QWidget* widget = CreateControl(control, *this, m_client);
        if (!widget) return false;
        created.push_back(widget);
        // Radio buttons that follow each other in the template are one choice.
        if (control.kind == ControlKind::kRadioButton && !(control.style & kPushLike)) {
            if (!radioGroup) radioGroup = new QButtonGroup(this);
            radioGroup->addButton(static_cast<QAbstractButton*>(widget));
        } else {
            radioGroup = nullptr;
        }
        if (control.id != kIdStatic && !m_controls.contains(control.id))
            m_controls[control.id] = widget;
        if (m_resizable && Moves(control.resize))
            m_following.push_back({widget, widget->geometry(), control.resize});
        if (control.kind == ControlKind::kPushButton && (control.style & kDefaultButton))
            m_defaultId = control.id;
    }
    SetStaticBuddies(dialogTemplate, created);
    return true;
}

void DialogWindow::BuildMenuBar(const std::vector<MenuItem>& menu) {
    m_menuBar = new QMenuBar(this);
    for (const MenuItem& item : menu) {
        if (!item.items.empty()) {
            QMenu* submenu = m_menuBar->addMenu(QString::fromStdString(item.text));
            AddMenuItems(submenu, item.items, true);
        } else if (!(item.flags & kMenuSeparator)) {
            QAction* action = m_menuBar->addAction(QString::fromStdString(item.text));
            const int id = item.id;
            connect(action, &QAction::triggered, this,
                    [this, id] { SendCommand(id, kButtonClicked); });
            m_menuActions[id] = action;
        }
    }
}

void DialogWindow::AddMenuItems(QMenu* menu, const std::vector<MenuItem>& items, bool remember) {
    // Radio items that follow each other are one choice, drawn with radio marks.
    QActionGroup* radioGroup = nullptr;
    for (const MenuItem& item : items) {
        if (!(item.flags & kMenuRadio)) radioGroup = nullptr;
        if (item.flags & kMenuSeparator) {
            menu->addSeparator();
            continue;
        }
        if (!item.items.empty()) {
            AddMenuItems(menu->addMenu(QString::fromStdString(item.text)), item.items, remember);
            continue;
        }
        QAction* action = menu->addAction(QString::fromStdString(item.text));
        if (item.flags & kMenuRadio) {
            if (!radioGroup) {
                radioGroup = new QActionGroup(menu);
                // The dialog may leave every item of the choice unmarked.
                radioGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
            }
            radioGroup->addAction(action);
        }
        // Checking is the dialog's business (CheckMenuItem); a click only sends the command.
        action->setCheckable(item.flags & (kMenuChecked | kMenuRadio));
        action->setChecked(item.flags & kMenuChecked);
        action->setEnabled(!(item.flags & kMenuGrayed));
        const int id = item.id;
        connect(action, &QAction::triggered, this, [this, id, action] {
            if (action->isCheckable()) action->setChecked(!action->isChecked());
            SendCommand(id, kButtonClicked);
        });
        if (remember && item.id != 0) m_menuActions[item.id] = action;
    }
}

void DialogWindow::Place(const DialogTemplate& dialogTemplate, QWidget* owner) {
    if (m_kind == Kind::kChild) {
        move(0, 0);
        return;
    }
    const QScreen* screen =
        owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    QPoint topLeft;
    if ((dialogTemplate.style & kDialogCentered) || !owner) {
        topLeft = area.center() - QPoint(width() / 2, height() / 2);
    } else {
        topLeft = owner->window()->geometry().topLeft() +
                  QPoint(m_units.ToPixelsX(dialogTemplate.rect.x),
                         m_units.ToPixelsY(dialogTemplate.rect.y));
    }
    move(topLeft);
}

intptr_t DialogWindow::Send(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (!m_procedure) return 0;
    return m_procedure->DialogMessage(*this, message, wParam, lParam);
}

intptr_t DialogWindow::SendCommand(int id, int code) {
    return Send(kCommandMessage, MakeCommand(id, code), 0);
}

bool DialogWindow::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return platform::MainDispatcher().Post(m_endpoint, platform::Message{message, wParam, lParam});
}

void DialogWindow::HandleMessage(const platform::Message& message) {
    Send(message.message, message.wParam, message.lParam);
}

void DialogWindow::Destroy() {
    if (m_destroyed) return;
    TearDown();
    hide();
    deleteLater();
}

void DialogWindow::TearDown() {
    if (m_destroyed) return;
    m_destroyed = true;
    for (const QPointer<DialogWindow>& owned : m_owned)
        if (owned) owned->Destroy();
    // Pages (child dialog windows) go before their sheet, as owned windows do.
    for (DialogWindow* child : findChildren<DialogWindow*>(Qt::FindDirectChildrenOnly))
        child->Destroy();
    for (auto& [id, timer] : m_timers) timer->stop();
    platform::MainDispatcher().Unregister(m_endpoint);
    Send(kDestroyMessage, 0, 0);
    m_procedure = nullptr;
    emit WindowDestroyed();
}

QWidget* DialogWindow::Control(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second.data();
}

QAction* DialogWindow::MenuAction(int id) const {
    const auto it = m_menuActions.find(id);
    return it == m_menuActions.end() ? nullptr : it->second;
}

void DialogWindow::SetTimer(int id, int milliseconds) {
    if (m_destroyed) return;
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this,
                [this, id] { Send(kTimerMessage, static_cast<uintptr_t>(id), 0); });
    }
    timer->start(milliseconds < 0 ? 0 : milliseconds);
}

void DialogWindow::KillTimer(int id) {
    const auto it = m_timers.find(id);
    if (it != m_timers.end()) it->second->stop();
}

int DialogWindow::TimerInterval(int id) const {
    const auto it = m_timers.find(id);
    return it != m_timers.end() && it->second->isActive() ? it->second->interval() : -1;
}

bool DialogWindow::ElapseTimer(int id) {
    const auto it = m_timers.find(id);
    if (it == m_timers.end() || !it->second->isActive()) return false;
    it->second->stop();
    Send(kTimerMessage, static_cast<uintptr_t>(id), 0);
    return true;
}

void DialogWindow::TrackPopupMenu(const std::vector<MenuItem>& menu, const QPoint& globalPosition) {
    QMenu popup(this);
    AddMenuItems(&popup, menu, false);
    // The popup runs a loop of its own; keys belong to it, not to a dialog's pre-translation.
    MessageLoopFrame frame;
    popup.exec(globalPosition);
}

void DialogWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (m_destroyed) return;
    if (Send(kCloseMessage, 0, 0) == 0) SendCommand(kIdCancel, kButtonClicked);
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
    // Keys no control wanted; the dialog's own keys.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        Send(kHelpMessage, 0, 0);
        return;
    }
    if (m_kind == Kind::kChild) {
        QWidget::keyPressEvent(event);  // Enter and Escape go on to the sheet
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        SendCommand(kIdCancel, kButtonClicked);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter presses the focused push button, otherwise the default one.
        auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        if (focused && isAncestorOf(focused)) {
            for (const auto& [id, widget] : m_controls) {
                if (widget == focused) {
                    SendCommand(id, kButtonClicked);
                    return;
                }
            }
        }
        const QWidget* defaultButton = Control(m_defaultId);
        if (!defaultButton || defaultButton->isEnabled()) SendCommand(m_defaultId, kButtonClicked);
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace ui
