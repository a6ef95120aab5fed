#include "ui/PropertySheetWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

#include "ui/DialogFont.h"
#include "ui/DialogMessages.h"
#include "ui/DialogTemplate.h"
#include "ui/DialogWindow.h"
#include "ui/LDialog.h"
#include "ui/NotifyHeader.h"
#include "ui/ResourceImages.h"

namespace ui {
namespace {

// A page's size in pixels, from its template, before its window exists.
QSize PageSize(const DialogTemplate& dialogTemplate) {
    const DialogUnits units =
        DialogUnits::FromFont(DialogFont(dialogTemplate.fontFace, dialogTemplate.fontPoints));
    return QSize(units.ToPixelsX(dialogTemplate.rect.width),
                 units.ToPixelsY(dialogTemplate.rect.height));
}

QPushButton* AddButton(QHBoxLayout* row, const char* text, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

}  // namespace

PropertySheetWindow::PropertySheetWindow(const PropertySheetTemplate& sheet, QWidget* owner)
    : m_pages(sheet.pages), m_flags(sheet.flags) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromStdString(sheet.caption));
    if (sheet.iconId != 0) setWindowIcon(QIcon(LoadIconResource(sheet.iconId, QSize(32, 32))));
    if (owner && owner->window()->windowHandle()) {
        winId();
        windowHandle()->setTransientParent(owner->window()->windowHandle());
    }
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (!(m_flags & kSheetWizard)) {
        m_tabs = new QTabBar(this);
        m_tabs->setDrawBase(true);
        layout->addWidget(m_tabs);
    }
    m_stack = new QStackedWidget(this);
    QSize largest;
    for (const PropertySheetPage& page : m_pages) {
        auto* container = new QWidget(m_stack);
        const QSize size = page.dialogTemplate ? PageSize(*page.dialogTemplate) : QSize();
        container->setFixedSize(size);
        largest = largest.expandedTo(size);
        m_stack->addWidget(container);
        m_containers.push_back(container);
        m_windows.emplace_back();
        if (m_tabs)
            m_tabs->addTab(
                QString::fromStdString(page.dialogTemplate ? page.dialogTemplate->caption : ""));
    }
    m_stack->setFixedSize(largest);
    layout->addWidget(m_stack);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    BuildButtons(row);
    layout->addLayout(row);
    if (m_tabs) {
        connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
            if (index != m_current && !SelectPage(index)) {
                const QSignalBlocker blocker(m_tabs);
                m_tabs->setCurrentIndex(m_current);
            }
        });
    }
}

void PropertySheetWindow::BuildButtons(QHBoxLayout* row) {
    if (m_flags & kSheetWizard) {
        m_back = AddButton(row, "< &Back", this);
        m_next = AddButton(row, "&Next >", this);
        m_finish = AddButton(row, "Finish", this);
        connect(m_back, &QPushButton::clicked, this, [this] { PressBack(); });
        connect(m_next, &QPushButton::clicked, this, [this] { PressNext(); });
        connect(m_finish, &QPushButton::clicked, this, [this] { PressFinish(); });
    } else {
        m_ok = AddButton(row, "OK", this);
        m_ok->setDefault(true);
        connect(m_ok, &QPushButton::clicked, this, [this] { PressOk(); });
    }
    m_cancel = AddButton(row, "Cancel", this);
    connect(m_cancel, &QPushButton::clicked, this, [this] { PressCancel(); });
    if (!(m_flags & (kSheetWizard | kSheetNoApplyButton))) {
        m_apply = AddButton(row, "&Apply", this);
        connect(m_apply, &QPushButton::clicked, this, [this] { PressApply(); });
    }
    m_help = AddButton(row, "Help", this);
    connect(m_help, &QPushButton::clicked, this, [this] { PressHelp(); });
}

PropertySheetWindow* PropertySheetWindow::Create(const PropertySheetTemplate& sheet,
                                                 QWidget* owner) {
    auto* window = new PropertySheetWindow(sheet, owner);
    const int start = std::clamp(sheet.startPage, 0, std::max(0, window->PageCount() - 1));
    if (window->PageCount() == 0 || !window->ShowPage(start)) {
        delete window;
        return nullptr;
    }
    return window;
}

LDialog* PropertySheetWindow::Page(int index) const {
    return index >= 0 && index < PageCount() ? m_pages[static_cast<size_t>(index)].page : nullptr;
}

PropertySheetWindow* PropertySheetWindow::ForPage(const LDialog& page) {
    QWidget* window = page.Window();
    return window ? qobject_cast<PropertySheetWindow*>(window->window()) : nullptr;
}

intptr_t PropertySheetWindow::Notify(int index, int code) {
    const auto slot = static_cast<size_t>(index);
    LDialog* page = Page(index);
    DialogWindow* window = slot < m_windows.size() ? m_windows[slot].data() : nullptr;
    if (!page || !window || window->IsDestroyed()) return 0;
    page->SetMessageResult(0);
    NotifyHeader header{this, 0, code};
    window->Send(kNotifyMessage, 0, reinterpret_cast<intptr_t>(&header));
    return page->MessageResult();
}

bool PropertySheetWindow::ShowPage(int index) {
    const auto slot = static_cast<size_t>(index);
    if (index < 0 || index >= PageCount()) return false;
    const PropertySheetPage& page = m_pages[slot];
    if (!m_windows[slot]) {
        if (!page.page || !page.dialogTemplate || page.page->Window()) return false;
        DialogWindow* window = DialogWindow::Create(*page.dialogTemplate, m_containers[slot],
                                                    page.page, DialogWindow::Kind::kChild);
        if (!window) return false;
        m_windows[slot] = window;
        window->show();
    }
    m_current = index;
    m_stack->setCurrentIndex(index);
    if (m_tabs) {
        const QSignalBlocker blocker(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    UpdateButtons();
    Notify(index, kPageSetActive);
    return true;
}

bool PropertySheetWindow::SelectPage(int index) {
    if (m_closed || index == m_current || index < 0 || index >= PageCount()) return false;
    if (Notify(m_current, kPageKillActive) != 0) return false;
    return ShowPage(index);
}

bool PropertySheetWindow::ApplyAll() {
    if (Notify(m_current, kPageKillActive) != 0) return false;
    for (int index = 0; index < PageCount(); ++index) {
        if (!m_windows[static_cast<size_t>(index)]) continue;
        const intptr_t answer = Notify(index, kPageApply);
        if (answer == kPageResultInvalidNoChangePage) {
            if (index != m_current) ShowPage(index);
            return false;
        }
        if (answer != kPageResultNoError) return false;
    }
    return true;
}

void PropertySheetWindow::PressOk() {
    if (!m_closed && ApplyAll()) Close(kResultOk);
}

void PropertySheetWindow::PressApply() {
    if (!m_closed) ApplyAll();
}

void PropertySheetWindow::PressCancel() {
    if (m_closed) return;
    for (int index = 0; index < PageCount(); ++index) Notify(index, kPageReset);
    Close(kResultCancel);
}

void PropertySheetWindow::PressHelp() {
    if (!m_closed) Notify(m_current, kPageHelp);
}

void PropertySheetWindow::PressNext() {
    if (m_closed || !(m_wizardButtons & kWizardNext) || m_current + 1 >= PageCount()) return;
    if (Notify(m_current, kPageWizardNext) == -1) return;
    ShowPage(m_current + 1);
}

void PropertySheetWindow::PressBack() {
    if (m_closed || !(m_wizardButtons & kWizardBack) || m_current <= 0) return;
    if (Notify(m_current, kPageWizardBack) == -1) return;
    ShowPage(m_current - 1);
}

void PropertySheetWindow::PressFinish() {
    if (m_closed || !(m_wizardButtons & kWizardFinish)) return;
    if (Notify(m_current, kPageWizardFinish) != 0) return;
    Close(kResultOk);
}

void PropertySheetWindow::SetWizardButtons(uint32_t buttons) {
    m_wizardButtons = buttons;
    UpdateButtons();
}

void PropertySheetWindow::UpdateButtons() {
    if (m_help)
        m_help->setVisible(m_current >= 0 && m_pages[static_cast<size_t>(m_current)].hasHelp);
    if (!(m_flags & kSheetWizard)) return;
    const bool finish = m_wizardButtons & kWizardFinish;
    m_back->setEnabled(m_wizardButtons & kWizardBack);
    m_next->setEnabled(m_wizardButtons & kWizardNext);
    m_next->setVisible(!finish);
    m_finish->setVisible(finish);
}

void PropertySheetWindow::Close(int result) {
    if (m_closed) return;
    m_closed = true;
    m_result = result;
    for (const QPointer<DialogWindow>& window : m_windows)
        if (window) window->Destroy();
    hide();
    emit Closed();
}

void PropertySheetWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    PressCancel();
}

void PropertySheetWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        PressCancel();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!(m_flags & kSheetWizard)) {
            PressOk();
        } else if (m_wizardButtons & kWizardFinish) {
            PressFinish();
        } else {
            PressNext();
        }
    } else {
        QWidget::keyPressEvent(event);
    }
}

}  // namespace ui
