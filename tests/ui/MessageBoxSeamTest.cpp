/*
 * Checks that message boxes and modal runs go to whichever dialog host is installed. Each fixture
 * test installs a ScriptedDialogHost, which answers them from queued answers or fixed defaults and
 * records every call. A separate test checks that the scoped installer puts the real Qt host back.
 */
#include <QAbstractButton>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "RecordingDialogs.h"
#include "ui/DialogHost.h"
#include "ui/ModalDialogs.h"
#include "ui/QtDialogHost.h"
#include "ui/ScopedDialogHost.h"
#include "ui/ScriptedDialogHost.h"

namespace ui_test {
namespace {

class DialogHostTest : public UiTest {
  protected:
    ui::ScriptedDialogHost m_host;
    // Members are built in declaration order and destroyed in reverse, so m_host exists before
    // m_scoped installs it and outlives its removal.
    ui::ScopedDialogHost m_scoped{m_host};
};

TEST_F(DialogHostTest, MessageBoxesAreAnsweredInOrderThenWithTheirFirstButton) {
    // A queued answer is used by the next message box, whatever the box's buttons are.
    m_host.AnswerMessageBox(ui::kResultNo);
    EXPECT_EQ(
        ui::ShowMessageBox(nullptr, "Are you sure you want to remove this user?",
                           "Confirm Remove User", ui::kMbYesNoCancel | ui::kMbIconExclamation),
        ui::kResultNo);
    // With no queued answers left, each box returns its first button: OK for both OK styles, Yes
    // for both Yes styles.
    const std::pair<uint32_t, int> unanswered[] = {{ui::kMbOk, ui::kResultOk},
                                                   {ui::kMbOkCancel, ui::kResultOk},
                                                   {ui::kMbYesNo, ui::kResultYes},
                                                   {ui::kMbYesNoCancel, ui::kResultYes}};
    for (const auto& [style, answer] : unanswered) {
        SCOPED_TRACE(style);
        EXPECT_EQ(ui::ShowMessageBox(nullptr, "text", "title", style), answer);
    }
    // Five records: the one answered box plus the four in the table. The record keeps the whole
    // style, including the icon bits.
    ASSERT_EQ(m_host.MessageBoxes().size(), 5u);
    EXPECT_EQ(m_host.MessageBoxes()[0].title, "Confirm Remove User");
    EXPECT_EQ(m_host.MessageBoxes()[0].style, ui::kMbYesNoCancel | ui::kMbIconExclamation);
}

// A dialog that keeps what was typed into its edit when OK closes it.
class NameDialog final : public RecordingDialog {
  public:
    std::string name;
    bool OnOK() override {
        name = GetControlText(kEditId);
        return RecordingDialog::OnOK();
    }
};

TEST_F(DialogHostTest, ModalRunsAreDrivenByControlId) {
    NameDialog dialog;
    QWidget owner;
    owner.show();
    bool ownerDisabled = false;
    // The scripted host calls this in place of a real event loop. Clicking OK reaches
    // NameDialog::OnOK, which copies the edit text before the run ends.
    m_host.AnswerModalRun([&](ui::ScriptedDialogHost::ModalRun& run) {
        ASSERT_EQ(run.dialog, &dialog);
        ownerDisabled = !owner.isEnabled();
        dialog.SetControlText(kEditId, "Typist One");
        qobject_cast<QAbstractButton*>(dialog.Control(ui::kIdOk))->click();
    });
    // ownerDisabled is set inside the run and checked after it, so it shows the owner was disabled
    // during the run. The next check shows the owner was enabled again afterwards.
    EXPECT_EQ(ui::RunModal(dialog, &owner, TestTemplate()), ui::kResultOk);
    EXPECT_EQ(dialog.name, "Typist One");
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(owner.isEnabled());
    ASSERT_EQ(m_host.ModalRuns().size(), 1u);
    // 77 is the id given by TestTemplate. UnusedAnswers being zero shows the queued callback was
    // used up by this one run.
    EXPECT_EQ(m_host.ModalRuns()[0].templateId, 77);
    EXPECT_EQ(m_host.UnusedAnswers(), 0u);
}

TEST_F(DialogHostTest, UndrivenRunsAreCancelledAndRefusalsCannotKeepThemOpen) {
    NameDialog plain;
    // With nothing queued, the scripted host cancels the run through OnCancel.
    EXPECT_EQ(ui::RunModal(plain, nullptr, TestTemplate()), ui::kResultCancel);
    EXPECT_TRUE(plain.Called("cancel"));

    NameDialog stubborn;
    // Even when OnCancel refuses, the run ends and returns 0, and the window is destroyed rather
    // than left open.
    stubborn.cancelAnswer = false;
    EXPECT_EQ(ui::RunModal(stubborn, nullptr, TestTemplate()), 0);
    EXPECT_EQ(stubborn.Window(), nullptr);
    EXPECT_TRUE(stubborn.Called("destroy"));
}

TEST_F(DialogHostTest, DialogWithAWindowCannotRunModally) {
    RecordingModeless open;
    // CreateModeless gives the object a window first, so RunModal fails without initialising it a
    // second time.
    ASSERT_TRUE(ui::CreateModeless(open, nullptr, TestTemplate()));
    EXPECT_EQ(ui::RunModal(open, nullptr, TestTemplate()), ui::kResultFailed);
    EXPECT_EQ(open.Count("init"), 1u);
    open.DestroyWindow();
}

TEST(DialogHostInstallTest, RealHostIsBackAfterAScopedOne) {
    ui::DialogHost& real = ui::CurrentDialogHost();
    // Outside the fixture no scripted host is installed, so the current host is the Qt one. It is
    // back again once the inner scope ends.
    EXPECT_NE(dynamic_cast<ui::QtDialogHost*>(&real), nullptr);
    {
        ui::ScriptedDialogHost host;
        ui::ScopedDialogHost scoped(host);
        EXPECT_EQ(&ui::CurrentDialogHost(), &host);
    }
    EXPECT_EQ(&ui::CurrentDialogHost(), &real);
}

}  // namespace
}  // namespace ui_test
