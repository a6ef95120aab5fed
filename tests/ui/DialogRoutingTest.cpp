/*
 * Tests how dialog messages are routed for modal, modeless and property-sheet dialogs, using
 * recording dialogs that log each handler call and a scripted dialog host. During RunModal or
 * RunPropertySheet, the callback handed to AnswerModalRun drives the open dialog by clicking
 * buttons, sending keys or pressing sheet buttons, and the run's result is then checked. The tests
 * cover refused and agreed OK, the ways a modal run can end, default command routing, window
 * lifetime and ownership, and page and wizard behaviour in sheets.
 */
#include <QAbstractButton>
#include <QPointer>
#include <QTest>

#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "RecordingDialogs.h"
#include "ui/DialogWindow.h"
#include "ui/ModalDialogs.h"
#include "ui/PropertySheetTemplate.h"
#include "ui/PropertySheetWindow.h"
#include "ui/ScopedDialogHost.h"
#include "ui/ScriptedDialogHost.h"

namespace ui_test {
namespace {

using ui::kIdCancel;
using ui::kIdOk;

// Fails the calling test if the control is missing or is not a button. ASSERT_NE returns only from
// this helper, so the caller carries on.
void Click(const ui::LDialog& dialog, int id) {
    auto* button = qobject_cast<QAbstractButton*>(dialog.Control(id));
    ASSERT_NE(button, nullptr) << "no button " << id;
    button->click();
}

// Keeps one template per caption, made from TestTemplate with the child style the pages use and
// kept across tests. std::map keeps element addresses stable, so a returned reference stays valid
// as more captions are added.
const ui::DialogTemplate& PageTemplate(const char* caption) {
    static std::map<std::string, ui::DialogTemplate> templates;
    auto [it, added] = templates.try_emplace(caption);
    if (added) {
        it->second = TestTemplate();
        it->second.caption = caption;
        it->second.style = ui::kDialogChild;
    }
    return it->second;
}

class DialogRoutingTest : public UiTest {
  protected:
    ui::ScriptedDialogHost m_host;
    // Members are built in declaration order and destroyed in reverse, so m_scoped never outlives
    // the host it is given.
    ui::ScopedDialogHost m_scoped{m_host};
};

// --- OnOK refusing keeps every kind of dialog open ---

enum class Routing { kModal, kModeless, kPropertyPage };

// Filled in from inside the run, since the dialog or sheet is open only there.
struct OkOutcome {
    bool openAfterRefusal = false;
    bool closedAfterAgreement = false;
};

class OkRefusalTest : public DialogRoutingTest, public ::testing::WithParamInterface<Routing> {
  protected:
    // Runs the routing chosen by the test parameter. OK is pressed once while the dialog refuses
    // and once after it agrees, recording whether the window survived the first press and went
    // away after the second.
    OkOutcome PressOkTwice() {
        OkOutcome outcome;
        switch (GetParam()) {
            case Routing::kModal: {
                RecordingDialog dialog;
                dialog.okAnswer = false;
                // Setting okAnswer between the two clicks changes the answer of the same dialog
                // object while it is still open.
                m_host.AnswerModalRun([&](ui::ScriptedDialogHost::ModalRun& run) {
                    Click(*run.dialog, kIdOk);
                    outcome.openAfterRefusal = run.dialog->Window() != nullptr;
                    dialog.okAnswer = true;
                    Click(*run.dialog, kIdOk);
                    outcome.closedAfterAgreement = run.dialog->Window() == nullptr;
                });
                EXPECT_EQ(ui::RunModal(dialog, nullptr, TestTemplate()), ui::kResultOk);
                // Both presses reached the dialog's OK handler.
                EXPECT_EQ(dialog.Count("ok"), 2u);
                break;
            }
            case Routing::kModeless: {
                RecordingModeless dialog;
                dialog.okAnswer = false;
                // A modeless dialog is not run through the host, so the clicks happen right after
                // creation, and closing must also have called the destroy handler.
                EXPECT_TRUE(ui::CreateModeless(dialog, nullptr, TestTemplate()));
                Click(dialog, kIdOk);
                outcome.openAfterRefusal = dialog.Window() != nullptr;
                dialog.okAnswer = true;
                Click(dialog, kIdOk);
                outcome.closedAfterAgreement =
                    dialog.Window() == nullptr && dialog.Called("destroy");
                break;
            }
            case Routing::kPropertyPage: {
                RecordingPage first;
                RecordingPage second;
                first.okAnswer = false;
                const ui::PropertySheetTemplate sheet{
                    .caption = "Settings",
                    .flags = ui::kSheetNoApplyButton,
                    .pages = {{&first, &PageTemplate("First")}, {&second, &PageTemplate("Second")}},
                };
                m_host.AnswerModalRun([&](ui::ScriptedDialogHost::ModalRun& run) {
                    // The refusing page is not the current one: OK brings it to the front.
                    ASSERT_TRUE(run.sheet->SelectPage(1));
                    // Pressing OK while page 1 is current must switch back to page 0, whose
                    // refusal keeps the sheet open.
                    run.sheet->PressOk();
                    outcome.openAfterRefusal = !run.sheet->IsClosed() &&
                                               run.sheet->CurrentPage() == 0 &&
                                               first.Window() != nullptr;
                    first.okAnswer = true;
                    run.sheet->PressOk();
                    // Agreement closes the sheet and destroys both pages, including the one that
                    // never refused.
                    outcome.closedAfterAgreement =
                        run.sheet->IsClosed() && first.Window() == nullptr &&
                        first.Called("destroy") && second.Called("destroy");
                });
                EXPECT_EQ(ui::RunPropertySheet(sheet, nullptr), ui::kResultOk);
                EXPECT_EQ(first.Count("ok"), 2u);
                break;
            }
        }
        return outcome;
    }
};

TEST_P(OkRefusalTest, RefusedOkKeepsTheDialogOpenAndAnAgreedOneClosesIt) {
    const OkOutcome outcome = PressOkTwice();
    EXPECT_TRUE(outcome.openAfterRefusal);
    EXPECT_TRUE(outcome.closedAfterAgreement);
}

// The name generator gives each instance a readable suffix; the trailing return only covers values
// outside the listed enumerators.
INSTANTIATE_TEST_SUITE_P(AllRoutings, OkRefusalTest,
                         ::testing::Values(Routing::kModal, Routing::kModeless,
                                           Routing::kPropertyPage),
                         [](const ::testing::TestParamInfo<Routing>& routing) -> std::string {
                             switch (routing.param) {
                                 case Routing::kModal:
                                     return "Modal";
                                 case Routing::kModeless:
                                     return "Modeless";
                                 case Routing::kPropertyPage:
                                     return "PropertyPage";
                             }
                             return "Unknown";
                         });

// --- How a modal run ends ---

struct EndCase {
    // Each case ends a modal run its own way and gives the result RunModal must return for it.
    const char* name;
    std::function<void(RecordingDialog&)> end;
    int result;
};

TEST_F(DialogRoutingTest, ModalRunsEndWithOkOrCancel) {
    const EndCase cases[] = {
        {"OK button", [](RecordingDialog& d) { Click(d, kIdOk); }, ui::kResultOk},
        {"Cancel button", [](RecordingDialog& d) { Click(d, kIdCancel); }, ui::kResultCancel},
        {"Escape in an edit",
         [](RecordingDialog& d) { QTest::keyClick(d.Control(kEditId), Qt::Key_Escape); },
         ui::kResultCancel},
        {"Enter in an edit presses the default button",
         [](RecordingDialog& d) { QTest::keyClick(d.Control(kEditId), Qt::Key_Return); },
         ui::kResultOk},
        {"close box", [](RecordingDialog& d) { d.Window()->close(); }, ui::kResultCancel},
    };
    // Each case uses a fresh dialog, and every way of ending must leave Window null and call the
    // destroy handler.
    for (const EndCase& endCase : cases) {
        SCOPED_TRACE(endCase.name);
        RecordingDialog dialog;
        m_host.AnswerModalRun([&](ui::ScriptedDialogHost::ModalRun&) { endCase.end(dialog); });
        EXPECT_EQ(ui::RunModal(dialog, nullptr, TestTemplate()), endCase.result);
        EXPECT_EQ(dialog.Window(), nullptr);
        EXPECT_TRUE(dialog.Called("destroy"));
    }
}

TEST_F(DialogRoutingTest, CancelRefusedByTheDialogKeepsItOpen) {
    RecordingDialog dialog;
    // A refused Cancel leaves the run going, so the callback must end it with OK, and OK then sets
    // the result.
    dialog.cancelAnswer = false;
    bool open = false;
    m_host.AnswerModalRun([&](ui::ScriptedDialogHost::ModalRun&) {
        Click(dialog, kIdCancel);
        open = dialog.Window() != nullptr;
        Click(dialog, kIdOk);
    });
    EXPECT_EQ(ui::RunModal(dialog, nullptr, TestTemplate()), ui::kResultOk);
    EXPECT_TRUE(open);
}

// --- The default routing of other messages ---

TEST_F(DialogRoutingTest, OtherCommandsReachOnCommandThenUpdateControls) {
    struct Case {
        const char* name;
        uint32_t message;
        uintptr_t wParam;
        std::vector<std::string> calls;
    };
    // Commands other than OK and Cancel reach the command handler, followed by an update. Help,
    // whether from the button command or the F1 message, reaches the help handler with no update.
    const Case cases[] = {
        {"control command",
         ui::kCommandMessage,
         ui::MakeCommand(kButtonId, ui::kButtonClicked),
         {"command 100 0", "update"}},
        {"notification code",
         ui::kCommandMessage,
         ui::MakeCommand(kEditId, ui::kEditChange),
         {"command 101 768", "update"}},
        {"Help button", ui::kCommandMessage, ui::MakeCommand(ui::kIdHelp, 0), {"help"}},
        {"F1", ui::kHelpMessage, 0, {"help"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDialog dialog;
        ASSERT_TRUE(ui::CreateModeless(dialog, nullptr, TestTemplate()));
        // Clear what creation recorded so that only the calls made for the sent message are
        // compared.
        dialog.calls.clear();
        // SendMessage returns 1 for a handled message, and none of these messages closes the
        // window.
        EXPECT_EQ(dialog.SendMessage(c.message, c.wParam, 0), 1);
        EXPECT_EQ(dialog.calls, c.calls);
        EXPECT_NE(dialog.Window(), nullptr);
        dialog.DestroyWindow();
    }
}

// A real click and a real F1 key press produce the same records as sending the messages directly.
TEST_F(DialogRoutingTest, ClickingAButtonAndF1TakeTheSameRoads) {
    RecordingDialog dialog;
    ASSERT_TRUE(ui::CreateModeless(dialog, nullptr, TestTemplate()));
    dialog.calls.clear();
    Click(dialog, kButtonId);
    QTest::keyClick(dialog.Control(kEditId), Qt::Key_F1);
    EXPECT_EQ(dialog.calls, (std::vector<std::string>{"command 100 0", "update", "help"}));
}

TEST_F(DialogRoutingTest, ObjectOpensANewWindowAfterTheOldOneIsGone) {
    RecordingModeless dialog;
    ASSERT_TRUE(ui::CreateModeless(dialog, nullptr, TestTemplate()));
    // A second create while the first window still exists is refused.
    EXPECT_FALSE(ui::CreateModeless(dialog, nullptr, TestTemplate()));
    QPointer<QWidget> first = dialog.Window();
    // Cancel hides the old window and detaches it from the object; the QPointer shows that the
    // widget itself still exists.
    Click(dialog, kIdCancel);
    EXPECT_EQ(dialog.Window(), nullptr);
    EXPECT_TRUE(first && first->isHidden());
    ASSERT_TRUE(ui::CreateModeless(dialog, nullptr, TestTemplate()));
    EXPECT_NE(dialog.Window(), first.data());
    // init ran for both windows but destroy ran only for the first; the second window is destroyed
    // at the end of the test.
    EXPECT_EQ(dialog.Count("init"), 2u);
    EXPECT_EQ(dialog.Count("destroy"), 1u);
    dialog.DestroyWindow();
}

TEST_F(DialogRoutingTest, MessagesForAWindowNoLongerTheObjectsAreDropped) {
    RecordingModeless dialog;
    ASSERT_TRUE(ui::CreateModeless(dialog, nullptr, TestTemplate()));
    ui::DialogWindow* window = dialog.WindowObject();
    dialog.DestroyWindow();
    dialog.calls.clear();
    // After DestroyWindow the window no longer belongs to dialog, so a command sent to it returns
    // 0 and records nothing.
    EXPECT_EQ(window->SendCommand(kButtonId, 0), 0);
    EXPECT_TRUE(dialog.calls.empty());
}

// Deleting the dialog object hides its window at once, but the widget itself goes away later: only
// after deferred-delete events are flushed does the QPointer become null.
TEST_F(DialogRoutingTest, DestroyingTheObjectRemovesItsWindowWithoutCallingIt) {
    auto dialog = std::make_unique<RecordingModeless>();
    ASSERT_TRUE(ui::CreateModeless(*dialog, nullptr, TestTemplate()));
    QPointer<QWidget> window = dialog->Window();
    dialog.reset();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
}

TEST_F(DialogRoutingTest, ClosingAnOwnerDestroysTheWindowsItOwnsFirst) {
    RecordingModeless owner;
    RecordingModeless owned;
    ASSERT_TRUE(ui::CreateModeless(owner, nullptr, TestTemplate()));
    // owned is created with owner's window as its owner. The hooks are set after creation, so only
    // destruction is logged, and owned's destruction must come first.
    ASSERT_TRUE(ui::CreateModeless(owned, owner.Window(), TestTemplate()));
    std::vector<std::string> order;
    owner.onDestroy = [&] { order.push_back("owner"); };
    owned.onDestroy = [&] { order.push_back("owned"); };
    owner.DestroyWindow();
    EXPECT_EQ(owned.Window(), nullptr);
    EXPECT_EQ(order, (std::vector<std::string>{"owned", "owner"}));
}

// --- Property pages ---

TEST_F(DialogRoutingTest, PropertyPagesSwallowOkAndCancelCommands) {
    RecordingPage page;
    const ui::PropertySheetTemplate sheet{.caption = "Settings",
                                          .pages = {{&page, &PageTemplate("Only")}}};
    m_host.AnswerModalRun([&](ui::ScriptedDialogHost::ModalRun& run) {
        // OK and Cancel commands sent to the page itself are handled (returning 1) without closing
        // the page or the sheet and without calling the page's ok or cancel handlers.
        for (const int id : {kIdOk, kIdCancel}) {
            SCOPED_TRACE(id);
            EXPECT_EQ(page.SendMessage(ui::kCommandMessage, ui::MakeCommand(id, 0), 0), 1);
            EXPECT_NE(page.Window(), nullptr);
            EXPECT_FALSE(run.sheet->IsClosed());
        }
        EXPECT_FALSE(page.Called("ok"));
        EXPECT_FALSE(page.Called("cancel"));
        // Escape and Enter inside a page belong to the sheet.
        QTest::keyClick(page.Control(kEditId), Qt::Key_Escape);
        EXPECT_TRUE(run.sheet->IsClosed());
    });
    // Escape closed the sheet, so the run reports cancel.
    EXPECT_EQ(ui::RunPropertySheet(sheet, nullptr), ui::kResultCancel);
}

// With startPage set to 1, only the second page exists at first. Help goes to the current page,
// selecting page 0 creates the first page, and OK then reaches each page once.
TEST_F(DialogRoutingTest, SheetHelpAndPageChangesReachThePages) {
    RecordingPage first;
    RecordingPage second;
    const ui::PropertySheetTemplate sheet{
        .caption = "Settings",
        .pages = {{&first, &PageTemplate("First")}, {&second, &PageTemplate("Second")}},
        .startPage = 1,
    };
    m_host.AnswerModalRun([&](ui::ScriptedDialogHost::ModalRun& run) {
        EXPECT_EQ(first.Window(), nullptr) << "pages are made when first shown";
        run.sheet->PressHelp();
        EXPECT_TRUE(second.Called("help"));
        EXPECT_TRUE(run.sheet->SelectPage(0));
        EXPECT_NE(first.Window(), nullptr);
        run.sheet->PressOk();
    });
    EXPECT_EQ(ui::RunPropertySheet(sheet, nullptr), ui::kResultOk);
    EXPECT_EQ(first.Count("ok"), 1u);
    EXPECT_EQ(second.Count("ok"), 1u);
}

// RecordingDialog objects serve as the wizard pages. Only buttons enabled through SetWizardButtons
// act: Finish does nothing while only Next is enabled, Next moves to page 1, and Finish, once
// enabled, closes the wizard with kResultOk.
TEST_F(DialogRoutingTest, WizardMovesOnlyWhereItsButtonsAllow) {
    RecordingDialog first;
    RecordingDialog last;
    const ui::PropertySheetTemplate wizard{
        .flags = ui::kSheetWizard,
        .pages = {{&first, &PageTemplate("Welcome")}, {&last, &PageTemplate("Done")}},
    };
    m_host.AnswerModalRun([&](ui::ScriptedDialogHost::ModalRun& run) {
        run.sheet->SetWizardButtons(ui::kWizardNext);
        run.sheet->PressFinish();
        EXPECT_FALSE(run.sheet->IsClosed()) << "Finish is not offered on the first page";
        run.sheet->PressNext();
        EXPECT_EQ(run.sheet->CurrentPage(), 1);
        run.sheet->SetWizardButtons(ui::kWizardBack | ui::kWizardFinish);
        run.sheet->PressFinish();
        EXPECT_TRUE(run.sheet->IsClosed());
    });
    EXPECT_EQ(ui::RunPropertySheet(wizard, nullptr), ui::kResultOk);
    // Both pages had been shown by the time Finish was pressed, and both are destroyed when the
    // wizard closes.
    EXPECT_TRUE(first.Called("destroy"));
    EXPECT_TRUE(last.Called("destroy"));
}

}  // namespace
}  // namespace ui_test
