#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/DialogHost.h"

namespace ui {

class PropertySheetWindow;

// A dialog host for tests: message boxes are answered from a queue and recorded; each modal
// dialog run or property sheet opens its real window (offscreen), hands it to the next
// scripted driver, which works it by control id, and ends when the driver leaves it closed.
// Nothing blocks: a run returns as soon as its driver does.
//
// Unscripted message boxes answer with their first button (OK, or Yes); a run without a
// driver, or one whose driver leaves the window open, is cancelled (Cancel command, then the
// window is removed if the dialog refused). Install it with ScopedDialogHost.
class ScriptedDialogHost final : public DialogHost {
  public:
    struct MessageBoxCall {
        std::string text;
        std::string title;
        uint32_t style = 0;
    };
    struct ModalCall {
        int templateId = 0;
        std::string caption;
        bool sheet = false;
    };
    // What a driver works on: the dialog of a modal run (its window open and shown) or the
    // sheet of a property sheet run.
    struct ModalRun {
        LDialog* dialog = nullptr;
        PropertySheetWindow* sheet = nullptr;
    };
    using ModalDriver = std::function<void(ModalRun& run)>;

    void AnswerMessageBox(int answer) { m_answers.push_back(answer); }
    // The next folder chooser returns `folder` (nothing: the user cancelled). Unscripted
    // choosers are cancelled.
    void AnswerFolderChoice(std::optional<std::string> folder) {
        m_folders.push_back(std::move(folder));
    }
    void AnswerModalRun(ModalDriver driver) { m_drivers.push_back(std::move(driver)); }

    const std::vector<MessageBoxCall>& MessageBoxes() const { return m_boxes; }
    const std::vector<ModalCall>& ModalRuns() const { return m_runs; }
    // The titles of the folder choosers shown, in order.
    const std::vector<std::string>& FolderChoosers() const { return m_folderTitles; }
    size_t UnusedAnswers() const { return m_answers.size() + m_drivers.size() + m_folders.size(); }

    int MessageBox(QWidget* owner, const std::string& text, const std::string& title,
                   uint32_t style) override;
    int RunModal(LDialog& dialog, QWidget* owner, const DialogTemplate& dialogTemplate) override;
    int RunPropertySheet(const PropertySheetTemplate& sheet, QWidget* owner) override;
    std::optional<std::string> ChooseFolder(QWidget* owner, const std::string& title) override;

  private:
    ModalDriver NextDriver();

    std::deque<int> m_answers;
    std::deque<ModalDriver> m_drivers;
    std::vector<MessageBoxCall> m_boxes;
    std::vector<ModalCall> m_runs;
    std::deque<std::optional<std::string>> m_folders;
    std::vector<std::string> m_folderTitles;
};

}  // namespace ui
