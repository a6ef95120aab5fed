/*
 * Tests RunModeless, which creates a modeless dialog and runs its own event loop until the
 * dialog's window ends. It also covers PostQuitMessage ending only the innermost loop and keys
 * passing the dialog's pre-translation step. Further tests cover timers set, inspected, elapsed
 * and killed by id, and messages posted from another thread. Actions that must happen while a loop
 * runs are scheduled from onInit through WhenRunning, because onInit runs before the loop starts.
 */
#include <QAbstractButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <thread>

#include <gtest/gtest.h>

#include "RecordingDialogs.h"
#include "platform/Dispatcher.h"
#include "ui/ModalDialogs.h"
#include "ui/RunModeless.h"
#include "ui/ScopedDialogHost.h"
#include "ui/ScriptedDialogHost.h"
#include "ui/VirtualKeys.h"

namespace ui_test {
namespace {

using ui::kIdCancel;
using ui::kIdOk;

void Click(const ui::LDialog& dialog, int id) {
    auto* button = qobject_cast<QAbstractButton*>(dialog.Control(id));
    // ASSERT in a void helper only returns from the helper, so a missing button fails the test
    // without a click.
    ASSERT_NE(button, nullptr);
    button->click();
}

// Runs `action` from the dialog's own message loop, once it is running.
void WhenRunning(ui::LDialog& dialog, std::function<void()> action) {
    // A zero-delay single shot runs once the running loop handles timers. With the window as
    // context, Qt drops the call if the window is destroyed first.
    QTimer::singleShot(0, dialog.Window(), std::move(action));
}

using RunModelessTest = UiTest;

TEST_F(RunModelessTest, ReturnsTrueHoweverTheDialogEnds) {
    for (const int id : {kIdOk, kIdCancel}) {
        SCOPED_TRACE(id);
        RecordingModeless dialog;
        // Scheduled, not clicked directly, because onInit runs while the window is still being
        // created.
        dialog.onInit = [&] { WhenRunning(dialog, [&] { Click(dialog, id); }); };
        // True for both OK and Cancel, and the window is destroyed exactly once.
        EXPECT_TRUE(ui::RunModeless(dialog, nullptr, TestTemplate()));
        EXPECT_EQ(dialog.Window(), nullptr);
        EXPECT_EQ(dialog.Count("destroy"), 1u);
    }
}

TEST_F(RunModelessTest, ObjectWithAWindowIsNotRunAgain) {
    RecordingModeless dialog;
    ASSERT_TRUE(ui::CreateModeless(dialog, nullptr, TestTemplate()));
    QWidget* window = dialog.Window();
    // A dialog that already has a window is refused: false is returned, the window is kept and
    // init is not repeated.
    EXPECT_FALSE(ui::RunModeless(dialog, nullptr, TestTemplate()));
    EXPECT_EQ(dialog.Window(), window);
    EXPECT_EQ(dialog.Count("init"), 1u);
    dialog.DestroyWindow();
}

TEST_F(RunModelessTest, QuitEndsTheInnermostLoopOnly) {
    RecordingModeless outer;
    RecordingModeless inner;
    bool innerReturned = false;
    bool ownerDisabledDuringInner = false;
    bool ownerEnabledAfterInner = false;
    bool outerStillRunning = false;
    inner.onInit = [&] {
        WhenRunning(inner, [&] {
            ownerDisabledDuringInner = !outer.Window()->isEnabled();
            // Ends only the inner loop. The inner dialog is destroyed without OnCancel, and its
            // owner is enabled again.
            ui::PostQuitMessage();
        });
    };
    outer.onInit = [&] {
        WhenRunning(outer, [&] {
            innerReturned = ui::RunModeless(inner, outer.Window(), TestTemplate());
            ownerEnabledAfterInner = outer.Window() && outer.Window()->isEnabled();
            // Only a loop that is still running delivers this.
            WhenRunning(outer, [&] {
                outerStillRunning = true;
                Click(outer, kIdCancel);
            });
        });
    };
    EXPECT_TRUE(ui::RunModeless(outer, nullptr, TestTemplate()));
    EXPECT_TRUE(innerReturned);
    EXPECT_TRUE(ownerDisabledDuringInner);
    EXPECT_TRUE(ownerEnabledAfterInner);
    EXPECT_TRUE(outerStillRunning);
    // The inner dialog's window does not outlive its run.
    EXPECT_EQ(inner.Window(), nullptr);
    EXPECT_TRUE(inner.Called("destroy"));
    EXPECT_FALSE(inner.Called("cancel"));
}

TEST_F(RunModelessTest, QuitBeforeAnyLoopEndsTheNextOneAtOnce) {
    // The quit survives processEvents with no loop running. The next RunModeless initialises the
    // dialog, ends at once, returns true and destroys the window.
    ui::PostQuitMessage();
    QCoreApplication::processEvents();
    RecordingModeless dialog;
    EXPECT_TRUE(ui::RunModeless(dialog, nullptr, TestTemplate()));
    EXPECT_EQ(dialog.Window(), nullptr);
    EXPECT_EQ(dialog.Count("init"), 1u);
}

TEST_F(RunModelessTest, KeysPassThePreTranslationStepBeforeAnyWidget) {
    RecordingModeless dialog;
    // Consumes both key-down and key-up for X, so only y reaches the edit and typed ends up "y".
    dialog.preTranslate = [](QWidget*, uint32_t message, uintptr_t key) {
        return (message == ui::kKeyDownMessage || message == ui::kKeyUpMessage) && key == 'X';
    };
    std::string typed;
    QWidget* edit = nullptr;
    dialog.onInit = [&] {
        edit = dialog.Control(kEditId);
        edit->setFocus();
        WhenRunning(dialog, [&] {
            QWindow* window = dialog.Window()->windowHandle();
            QTest::keyClick(window, 'x');
            QTest::keyClick(window, 'y');
            typed = dialog.GetControlText(kEditId);
            // Not consumed: Escape reaches the dialog and cancels it.
            QTest::keyClick(window, Qt::Key_Escape);
        });
    };
    EXPECT_TRUE(ui::RunModeless(dialog, nullptr, TestTemplate()));
    EXPECT_EQ(typed, "y");
    // Every key message offered is recorded in order, consumed or not. The list must match
    // exactly.
    const std::vector<std::string> keys{"key 256 88", "key 257 88", "key 256 89", "key 257 89",
                                        "key 256 27"};
    std::vector<std::string> seen;
    for (const std::string& call : dialog.calls)
        if (call.rfind("key ", 0) == 0) seen.push_back(call);
    EXPECT_EQ(seen, keys);
    // The focused edit is the target handed to the pre-translation step for every key.
    for (QWidget* target : dialog.keyTargets) EXPECT_EQ(target, edit);
    EXPECT_TRUE(dialog.Called("cancel"));
}

// While a modal dialog runs above the modeless one, its keys reach the modal's edit directly. The
// outer dialog's pre-translation step is never offered them, so keyTargets stays empty.
TEST_F(RunModelessTest, KeysOfAModalDialogAboveDoNotReachThePreTranslation) {
    ui::ScriptedDialogHost host;
    ui::ScopedDialogHost scoped(host);
    RecordingModeless outer;
    RecordingDialog modal;
    std::string typed;
    host.AnswerModalRun([&](ui::ScriptedDialogHost::ModalRun&) {
        modal.Control(kEditId)->setFocus();
        QTest::keyClick(modal.Window()->windowHandle(), 'z');
        typed = modal.GetControlText(kEditId);
    });
    outer.onInit = [&] {
        WhenRunning(outer, [&] {
            ui::RunModal(modal, outer.Window(), TestTemplate());
            Click(outer, kIdCancel);
        });
    };
    EXPECT_TRUE(ui::RunModeless(outer, nullptr, TestTemplate()));
    EXPECT_EQ(typed, "z");
    EXPECT_TRUE(outer.keyTargets.empty());
}

// --- Timers and posted messages ---

class TimerTest : public UiTest {
  protected:
    // Each timer test gets a live modeless window. TearDown destroys it before the base class
    // flushes deferred deletes.
    void SetUp() override { ASSERT_TRUE(ui::CreateModeless(m_dialog, nullptr, TestTemplate())); }
    void TearDown() override {
        m_dialog.DestroyWindow();
        UiTest::TearDown();
    }
    // Counts recorded HandleMessage entries for the given timer id, which Recording writes with
    // the id as wParam.
    size_t Fired(int id) const { return m_dialog.Count("message 275 " + std::to_string(id)); }

    RecordingModeless m_dialog;
};

TEST_F(TimerTest, TimerFiresOnceThroughHandleMessage) {
    // With interval 0 the timer fires once. qWaitFor processes events for up to five seconds, and
    // TimerInterval -1 means the timer is no longer running.
    m_dialog.SetTimer(1, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Fired(1) > 0; }, 5000));
    EXPECT_EQ(m_dialog.TimerInterval(1), -1) << "one-shot: not running after it fired";
    EXPECT_EQ(Fired(1), 1u);
}

TEST_F(TimerTest, TimersCanBeInspectedElapsedAndKilledById) {
    m_dialog.SetTimer(2, 7000);
    m_dialog.SetTimer(3, 500);
    EXPECT_EQ(m_dialog.TimerInterval(2), 7000);
    EXPECT_EQ(m_dialog.TimerInterval(3), 500);
    // Setting an existing id again restarts it with the new interval.
    m_dialog.SetTimer(2, 250);  // restarting changes the interval
    EXPECT_EQ(m_dialog.TimerInterval(2), 250);

    // ElapseTimer fires the timer synchronously, once, and stops it. A second call then finds
    // nothing running and returns false.
    EXPECT_TRUE(m_dialog.ElapseTimer(2));
    EXPECT_EQ(Fired(2), 1u);
    EXPECT_EQ(m_dialog.TimerInterval(2), -1);
    EXPECT_FALSE(m_dialog.ElapseTimer(2));

    // A killed timer cannot be elapsed and never fires.
    m_dialog.KillTimer(3);
    EXPECT_EQ(m_dialog.TimerInterval(3), -1);
    EXPECT_FALSE(m_dialog.ElapseTimer(3));
    EXPECT_EQ(Fired(3), 0u);
}

TEST_F(TimerTest, TimersStopWithTheWindow) {
    m_dialog.SetTimer(4, 0);
    // Destroying the window drops its pending timer, so processing events afterwards fires
    // nothing.
    m_dialog.DestroyWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(Fired(4), 0u);
    EXPECT_EQ(m_dialog.TimerInterval(4), -1);
}

TEST_F(TimerTest, MessagesPostedFromAnotherThreadArriveInHandleMessage) {
    const platform::EndpointId endpoint = m_dialog.Endpoint();
    ASSERT_NE(endpoint, platform::kNoEndpoint);
    // Posts through the main dispatcher from another thread to the window's endpoint. It arrives
    // in HandleMessage with 0x411 written in decimal.
    std::thread worker([endpoint] {
        platform::MainDispatcher().Post(endpoint, platform::Message{0x411, 5, 0});
    });
    worker.join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_dialog.Called("message 1041 5"); }, 5000));

    m_dialog.DestroyWindow();
    // Once the window is destroyed, its endpoint refuses posts and Post returns false.
    EXPECT_FALSE(platform::MainDispatcher().Post(endpoint, platform::Message{0x411, 6, 0}))
        << "a destroyed window takes no more messages";
}

}  // namespace
}  // namespace ui_test
