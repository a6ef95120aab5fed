#pragma once

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/DialogMessages.h"
#include "ui/DialogTemplate.h"
#include "ui/LDialog.h"
#include "ui/LModelessDialog.h"
#include "ui/LPropertyPage.h"

namespace ui_test {

// A dialog of any routing that writes down each virtual operation called on it ("init",
// "ok", "cancel", "help", "update", "command 100 0", "destroy", "message 1024"), with
// answers for OnOK and OnCancel and an optional action at initialisation.
template <class Base>
class Recording : public Base {
  public:
    std::vector<std::string> calls;
    bool okAnswer = true;
    bool cancelAnswer = true;
    std::function<void()> onInit;
    std::function<void()> onDestroy;
    std::function<void(uint32_t, uintptr_t, intptr_t)> onMessage;

    void OnInitDialog() override {
        calls.push_back("init");
        if (onInit) onInit();
    }
    bool OnOK() override {
        calls.push_back("ok");
        return okAnswer;
    }
    bool OnCancel() override {
        calls.push_back("cancel");
        return cancelAnswer;
    }
    void OnHelp() override { calls.push_back("help"); }
    void UpdateControls() override { calls.push_back("update"); }
    void OnCommand(int id, int code) override {
        calls.push_back("command " + std::to_string(id) + " " + std::to_string(code));
    }
    void OnDestroy() override {
        calls.push_back("destroy");
        if (onDestroy) onDestroy();
    }
    intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        if (message >= ui::kUserMessage || message == ui::kTimerMessage) {
            calls.push_back("message " + std::to_string(message) + " " + std::to_string(wParam));
            if (onMessage) onMessage(message, wParam, lParam);
        }
        return Base::HandleMessage(message, wParam, lParam);
    }

    bool Called(const std::string& call) const {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    size_t Count(const std::string& call) const {
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
    }
};

using RecordingDialog = Recording<ui::LDialog>;
using RecordingPage = Recording<ui::LPropertyPage>;

// A modeless dialog whose pre-translation step is given by the test (nothing consumed by
// default); every key message offered is written down as "key <message> <virtual key>".
class RecordingModeless : public Recording<ui::LModelessDialog> {
  public:
    std::function<bool(QWidget*, uint32_t, uintptr_t)> preTranslate;
    std::vector<QWidget*> keyTargets;

    bool PreTranslateMessage(QWidget* window, uint32_t message, uintptr_t wParam,
                             intptr_t /*lParam*/) override {
        calls.push_back("key " + std::to_string(message) + " " + std::to_string(wParam));
        keyTargets.push_back(window);
        return preTranslate && preTranslate(window, message, wParam);
    }
};

// Control ids of TestTemplate().
inline constexpr int kButtonId = 100;
inline constexpr int kEditId = 101;
inline constexpr int kComboId = 102;
inline constexpr int kListViewId = 103;
inline constexpr int kListBoxId = 104;
inline constexpr int kCheckId = 105;

// A dialog with one control of each common kind, OK (the default button), Cancel and Help.
inline const ui::DialogTemplate& TestTemplate() {
    using ui::ControlKind;
    static const ui::DialogTemplate dialogTemplate{
        .id = 77,
        .caption = "Test Dialog",
        .rect = {0, 0, 240, 160},
        .controls =
            {
                {.kind = ControlKind::kEdit, .id = kEditId, .rect = {4, 4, 100, 12}},
                {.kind = ControlKind::kPushButton,
                 .id = kButtonId,
                 .rect = {110, 4, 40, 14},
                 .text = "&Button"},
                {.kind = ControlKind::kComboBox, .id = kComboId, .rect = {4, 20, 100, 80}},
                {.kind = ControlKind::kListView,
                 .id = kListViewId,
                 .rect = {4, 36, 150, 60},
                 .style = ui::kSortAscending | ui::kEditLabels},
                {.kind = ControlKind::kListBox, .id = kListBoxId, .rect = {160, 36, 70, 60}},
                {.kind = ControlKind::kCheckBox,
                 .id = kCheckId,
                 .rect = {4, 100, 80, 10},
                 .text = "Check"},
                {.kind = ControlKind::kPushButton,
                 .id = ui::kIdOk,
                 .rect = {70, 140, 50, 14},
                 .text = "OK",
                 .style = ui::kDefaultButton},
                {.kind = ControlKind::kPushButton,
                 .id = ui::kIdCancel,
                 .rect = {124, 140, 50, 14},
                 .text = "Cancel"},
                {.kind = ControlKind::kPushButton,
                 .id = ui::kIdHelp,
                 .rect = {178, 140, 50, 14},
                 .text = "Help"},
            },
    };
    return dialogTemplate;
}

// Widget tests start and end without windows waiting to be deleted.
class UiTest : public ::testing::Test {
  protected:
    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

}  // namespace ui_test
