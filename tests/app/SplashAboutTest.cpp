#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

#include <gtest/gtest.h>

#include "app/AboutDialog.h"
#include "app/LSplashScreen.h"
#include "app/ProductTexts.h"
#include "ui/DialogMessages.h"
#include "ui/ModalDialogs.h"
#include "ui/ScopedDialogHost.h"
#include "ui/ScriptedDialogHost.h"

namespace {

// Runs the deletions a closed window asked for.
void DeleteClosedWindows() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void Press(QWidget& widget, Qt::MouseButton button) {
    const QPointF at(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), button, button,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
}

TEST(SplashScreen, FramesBitmapOneWithRoomForTheTextsBelow) {
    QPointer<app::LSplashScreen> splash = new app::LSplashScreen(nullptr);
    EXPECT_TRUE(splash->isVisible());
    // Bitmap 1 is drawn for 360 × 120 pixels.
    EXPECT_EQ(splash->size(), QSize(360 + 4, 120 + 88));
    // The bitmap sits inside the frame, and the text area below it is not empty.
    const QImage shown = splash->grab().toImage();
    const QRgb background = shown.pixel(shown.width() - 3, shown.height() - 3);
    EXPECT_NE(shown.pixel(2 + 180, 2 + 60), background);
    bool textDrawn = false;
    for (int y = 2 + 120 + 6; y < 2 + 120 + 28 && !textDrawn; ++y)
        for (int x = 2; x < shown.width() - 2 && !textDrawn; ++x)
            textDrawn = shown.pixel(x, y) != background;
    EXPECT_TRUE(textDrawn);
    delete splash.data();
}

TEST(SplashScreen, ClosesItselfOnceWhenItsTimerFires) {
    QPointer<app::LSplashScreen> splash = new app::LSplashScreen(nullptr);
    EXPECT_EQ(splash->TimerInterval(), app::LSplashScreen::kCloseAfterMs);
    EXPECT_EQ(app::LSplashScreen::kCloseAfterMs, 7000);
    ASSERT_TRUE(splash->ElapseTimer());
    EXPECT_EQ(splash->TimerInterval(), -1);
    EXPECT_FALSE(splash->ElapseTimer());
    DeleteClosedWindows();
    EXPECT_TRUE(splash.isNull());
}

TEST(SplashScreen, ClosesAtALeftClickOnly) {
    const std::pair<Qt::MouseButton, bool> clicks[] = {
        {Qt::LeftButton, true}, {Qt::RightButton, false}, {Qt::MiddleButton, false}};
    for (const auto& [button, closes] : clicks) {
        SCOPED_TRACE(static_cast<int>(button));
        QWidget owner;
        QPointer<app::LSplashScreen> splash = new app::LSplashScreen(&owner);
        Press(*splash, button);
        DeleteClosedWindows();
        EXPECT_EQ(splash.isNull(), closes);
        if (!closes) {
            EXPECT_EQ(splash->TimerInterval(), app::LSplashScreen::kCloseAfterMs);
        }
    }
}

TEST(SplashScreen, GoesWithItsOwner) {
    auto* owner = new QWidget;
    QPointer<app::LSplashScreen> splash = new app::LSplashScreen(owner);
    delete owner;
    EXPECT_TRUE(splash.isNull());
}

TEST(AboutDialog, ShowsNameVersionAndCreditsAndClosesWithOk) {
    ui::ScriptedDialogHost host;
    ui::ScopedDialogHost scoped(host);
    app::AboutDialog dialog;
    bool bold = false;
    bool iconShown = false;
    host.AnswerModalRun([&](ui::ScriptedDialogHost::ModalRun&) {
        EXPECT_EQ(dialog.GetControlText(app::AboutDialog::kNameId), app::kProductName);
        EXPECT_EQ(dialog.GetControlText(app::AboutDialog::kVersionId), "Orvane v 3.00");
        EXPECT_EQ(dialog.GetControlText(app::AboutDialog::kCreditsId), app::kCreditsLine);
        bold = dialog.Control(app::AboutDialog::kNameId)->font().bold();
        // The program icon is drawn in the box.
        const auto* icon = qobject_cast<QLabel*>(dialog.Control(app::AboutDialog::kIconId));
        iconShown = icon && !icon->pixmap().isNull();
        dialog.SendMessage(ui::kCommandMessage, ui::MakeCommand(ui::kIdOk, ui::kButtonClicked), 0);
    });
    dialog.Run(nullptr);
    EXPECT_EQ(dialog.Result(), ui::kResultOk);
    EXPECT_TRUE(bold);
    ASSERT_EQ(host.ModalRuns().size(), 1u);
    EXPECT_EQ(host.ModalRuns()[0].templateId, 4);
    EXPECT_TRUE(iconShown);
}

}  // namespace
