/*
 * Tests the percent helpers and LProgressDialog. Run shows a "Please Wait" window, disables the
 * owner, calls DoWork and returns its result. Job stands in for a real job: it runs a function the
 * test gives it and records what its window passes to HandleMessage. Inside the job, SetProgress
 * and SetText update the bar and two text lines. Cancelling removes the window at once, and the
 * job learns of it from PumpMessages.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "RecordingDialogs.h"
#include "ui/DialogWindow.h"
#include "ui/LProgressDialog.h"
#include "ui/ProgressPercent.h"

namespace ui_test {
namespace {

TEST(ProgressPercentTest, ProgressDialogRoundsToTheNearestPercent) {
    // Rounds half up and clamps: 0.005 gives 0.5, which becomes 1, and 0.999 gives 99.9, which
    // becomes 100. Values below zero give 0, values above one give 100, and NaN gives 0.
    const std::pair<double, int> cases[] = {
        {0.25, 25}, {0.004, 0}, {0.005, 1},
        {1.0, 100}, {0.0, 0},   {0.999, 100},
        {-0.2, 0},  {1.7, 100}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& [fraction, percent] : cases) {
        SCOPED_TRACE(fraction);
        EXPECT_EQ(ui::RoundedPercent(fraction), percent);
    }
}

TEST(ProgressPercentTest, SendProgressIsCutDownSoItNeverLooksFinishedEarly) {
    // Truncates instead: 0.999 gives 99, so only 1.0 shows 100, and 0.0449 gives 4.49, which
    // becomes 4. Out-of-range values still clamp to 0 and 100.
    const std::pair<double, int> cases[] = {{0.5, 50},   {0.999, 99}, {1.0, 100}, {0.0, 0},
                                            {0.0449, 4}, {-1.0, 0},   {3.0, 100}};
    for (const auto& [fraction, percent] : cases) {
        SCOPED_TRACE(fraction);
        EXPECT_EQ(ui::TruncatedPercent(fraction), percent);
    }
}

// A job given by the test; the messages its window hands to HandleMessage are written down.
class Job final : public ui::LProgressDialog {
  public:
    // The caption passed to the base class becomes the window title, as the first test checks.
    explicit Job(std::function<uint32_t(Job&)> work)
        : LProgressDialog("Please Wait"), m_work(std::move(work)) {}

    uint32_t DoWork() override { return m_work(*this); }
    intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t /*lParam*/) override {
        messages.emplace_back(message, wParam);
        return 0;
    }

    // Returns nullptr once the job has no window, for example after a cancel.
    QWidget* Control(int id) const {
        auto* window = qobject_cast<ui::DialogWindow*>(Window());
        return window ? window->Control(id) : nullptr;
    }
    // Bar and Line cast and read without a null check, so they are only used while the window
    // exists.
    int Bar() const { return qobject_cast<QProgressBar*>(Control(kProgressBarId))->value(); }
    QString Line(int id) const { return qobject_cast<QLabel*>(Control(id))->text(); }

    std::vector<std::pair<uint32_t, uintptr_t>> messages;

  private:
    std::function<uint32_t(Job&)> m_work;
};

using ProgressDialogTest = UiTest;

TEST_F(ProgressDialogTest, BarShowsTheRoundedPercentage) {
    Job job([](Job& self) {
        EXPECT_EQ(self.Window()->windowTitle(), "Please Wait");
        EXPECT_EQ(self.Bar(), 0);
        // SetProgress uses the rounded percent: 0.004 gives 0.4, which becomes 0.
        for (const auto& [fraction, percent] :
             {std::pair{0.25, 25}, std::pair{0.004, 0}, std::pair{1.0, 100}}) {
            SCOPED_TRACE(fraction);
            self.SetProgress(fraction);
            EXPECT_EQ(self.Bar(), percent);
        }
        return 1u;
    });
    EXPECT_EQ(job.Run(nullptr), 1u);
}

TEST_F(ProgressDialogTest, TextGoesToLineZeroOrOneOnly) {
    Job job([](Job& self) {
        self.SetText("Copying files", 0);
        self.SetText("orvane.html", 1);
        self.SetText("ignored", 2);
        self.SetText("ignored", -1);
        EXPECT_EQ(self.Line(ui::LProgressDialog::kLine0Id), "Copying files");
        EXPECT_EQ(self.Line(ui::LProgressDialog::kLine1Id), "orvane.html");
        return 2u;
    });
    EXPECT_EQ(job.Run(nullptr), 2u);
}

TEST_F(ProgressDialogTest, RunInsideItsOwnJobReturnsZeroAtOnce) {
    int windows = 0;
    Job job([&](Job& self) {
        QWidget* window = self.Window();
        // A nested Run on a job that is already running returns 0 at once. It creates no second
        // window, so one visible dialog window is counted.
        EXPECT_EQ(self.Run(nullptr), 0u);
        EXPECT_EQ(self.Window(), window) << "the running job's window is untouched";
        const QWidgetList all = QApplication::topLevelWidgets();
        windows = static_cast<int>(std::count_if(all.begin(), all.end(), [](QWidget* w) {
            return w->isVisible() && qobject_cast<ui::DialogWindow*>(w);
        }));
        return 42u;
    });
    EXPECT_EQ(job.Run(nullptr), 42u);
    EXPECT_EQ(windows, 1);
    // The running flag is cleared when the outer Run returns.
    EXPECT_FALSE(job.IsRunning());
}

TEST_F(ProgressDialogTest, CancelRemovesTheWindowAtOnceAndTheJobSeesItWhenPumping) {
    struct Case {
        const char* name;
        std::function<void(Job&)> cancel;
    };
    // Three routes to cancel: the Cancel button, the Escape key, and closing the window.
    const Case cases[] = {
        {"Cancel button",
         [](Job& job) { qobject_cast<QAbstractButton*>(job.Control(ui::kIdCancel))->click(); }},
        {"Escape", [](Job& job) { QTest::keyClick(job.Window(), Qt::Key_Escape); }},
        {"close box", [](Job& job) { job.Window()->close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool goneAtOnce = false;
        bool hidden = false;
        bool pumpSawIt = false;
        Job job([&](Job& self) {
            // Nothing has cancelled yet, so pumping reports false.
            EXPECT_FALSE(self.PumpMessages());
            // QPointer becomes null if the cancel deletes the window, so the hidden check below
            // does not touch freed memory.
            QPointer<QWidget> window = self.Window();
            c.cancel(self);
            // Window() is already null straight after the cancel, before any pumping. The next
            // pump then reports the cancel.
            goneAtOnce = self.Window() == nullptr;
            hidden = !window || window->isHidden();
            pumpSawIt = self.PumpMessages();
            // Harmless once the window is gone.
            self.SetText("late", 0);
            self.SetProgress(0.5);
            return 7u;
        });
        // The job's own return value comes back even when the job was cancelled.
        EXPECT_EQ(job.Run(nullptr), 7u) << "the job's own result, even when cancelled";
        EXPECT_TRUE(goneAtOnce);
        EXPECT_TRUE(hidden);
        EXPECT_TRUE(pumpSawIt);
    }
}

TEST_F(ProgressDialogTest, OkIsSwallowedAndOtherMessagesReachHandleMessage) {
    Job job([](Job& self) {
        auto* window = qobject_cast<ui::DialogWindow*>(self.Window());
        // A command from OK does not close the dialog. It is passed to HandleMessage as a command
        // message packed by MakeCommand(1, 0).
        window->SendCommand(ui::kIdOk, ui::kButtonClicked);
        EXPECT_NE(self.Window(), nullptr);
        EXPECT_FALSE(self.PumpMessages());
        // Posted messages arrive only when pumped, so the loop pumps up to 1000 times until two
        // messages have been recorded.
        window->Post(ui::kUserMessage + 5, 9, 0);
        for (int i = 0; i < 1000 && self.messages.size() < 2; ++i) self.PumpMessages();
        return 3u;
    });
    EXPECT_EQ(job.Run(nullptr), 3u);
    ASSERT_GE(job.messages.size(), 2u);
    // The command was sent synchronously, so it is recorded before the posted user message.
    EXPECT_EQ(job.messages[0],
              (std::pair<uint32_t, uintptr_t>{ui::kCommandMessage, ui::MakeCommand(1, 0)}));
    EXPECT_EQ(job.messages[1], (std::pair<uint32_t, uintptr_t>{ui::kUserMessage + 5, 9}));
}

TEST_F(ProgressDialogTest, OwnerIsDisabledWhileTheJobRuns) {
    QWidget owner;
    owner.show();
    bool disabledDuringJob = false;
    Job job([&](Job&) {
        // Read inside DoWork, so it shows the state during the job. The checks after Run show the
        // owner enabled again and the window gone.
        disabledDuringJob = !owner.isEnabled();
        return 5u;
    });
    EXPECT_EQ(job.Run(&owner), 5u);
    EXPECT_TRUE(disabledDuringJob);
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_EQ(job.Window(), nullptr);
}

}  // namespace
}  // namespace ui_test
