#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "ui/PropertySheetTemplate.h"

class QHBoxLayout;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace ui {

class DialogWindow;

// The window of a property sheet: its pages (created when first shown, each a child dialog
// window of its page object) and the shared buttons. It tells pages what happens through
// kNotifyMessage with the kPage codes and reads their answers from their message results:
// - a page becoming current gets kPageSetActive; leaving it sends kPageKillActive (a non-zero
//   result keeps it current);
// - OK: kPageKillActive to the current page, then kPageApply to every page created so far in
//   order; a page answering kPageResultInvalidNoChangePage becomes current and the sheet stays
//   open; otherwise the sheet closes with kResultOk;
// - Cancel (also Escape and the close box): kPageReset to every created page, then the sheet
//   closes with kResultCancel;
// - Help: kPageHelp to the current page;
// - wizards: Next and Back send kPageWizardNext / kPageWizardBack (result −1 stays), Finish
//   sends kPageWizardFinish (non-zero stays) and closes with kResultOk.
// Closing destroys the pages' windows (their OnDestroy runs) before Closed() is emitted. The
// Press… operations are what the buttons do, for hosts and tests to call.
class PropertySheetWindow final : public QWidget {
    Q_OBJECT
  public:
    // Null when the start page's window cannot be created.
    static PropertySheetWindow* Create(const PropertySheetTemplate& sheet, QWidget* owner);

    void PressOk();
    void PressCancel();
    void PressApply();
    void PressHelp();
    void PressNext();
    void PressBack();
    void PressFinish();
    // Makes page `index` current as a click on its tab would; false when refused or invalid.
    bool SelectPage(int index);

    int CurrentPage() const { return m_current; }
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    LDialog* Page(int index) const;
    bool IsClosed() const { return m_closed; }
    int Result() const { return m_result; }

    // For wizard pages, usually when they become current (kWizardBack | kWizardNext …).
    void SetWizardButtons(uint32_t buttons);
    uint32_t WizardButtons() const { return m_wizardButtons; }
    // The sheet a page's window is shown in (null for other windows).
    static PropertySheetWindow* ForPage(const LDialog& page);

  signals:
    void Closed();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    PropertySheetWindow(const PropertySheetTemplate& sheet, QWidget* owner);

    void BuildButtons(QHBoxLayout* row);
    bool ShowPage(int index);
    intptr_t Notify(int index, int code);
    bool ApplyAll();
    void UpdateButtons();
    void Close(int result);

    std::vector<PropertySheetPage> m_pages;
    std::vector<QWidget*> m_containers;
    std::vector<QPointer<DialogWindow>> m_windows;
    uint32_t m_flags;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_help = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_finish = nullptr;
    int m_current = -1;
    uint32_t m_wizardButtons = kWizardBack | kWizardNext;
    bool m_closed = false;
    int m_result = 0;
};

}  // namespace ui
