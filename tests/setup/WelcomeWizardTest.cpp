#include "setup/WelcomeWizard.h"

#include <QAbstractButton>
#include <QWidget>

#include <filesystem>

#include <gtest/gtest.h>

#include "audio/ClockPlaybackWait.h"
#include "audio/SoundPlayer.h"
#include "audio/WaveBytes.h"
#include "platform/Dispatcher.h"
#include "platform/audio/virtual/VirtualAudioBackend.h"
#include "support/TestFolder.h"
#include "ui/DialogMessages.h"
#include "ui/DialogTemplate.h"
#include "ui/LDialog.h"
#include "ui/PropertySheetTemplate.h"
#include "ui/PropertySheetWindow.h"
#include "ui/ScopedDialogHost.h"
#include "ui/ScriptedDialogHost.h"

namespace {

using setup::WelcomeWizard;
using testing_support::TestFolder;
using testing_support::WriteFile;
using ModalRun = ui::ScriptedDialogHost::ModalRun;

// The narration of page i: a second of the constant sample 1000 × (i + 1), so what the sound
// card plays tells which narration it is and where in it.
std::string Narration(int page) {
    return wave_bytes::PcmWave(1, 8000, 16,
                               wave_bytes::Pcm16(std::vector<int>(8000, 1000 * (page + 1))));
}

// The wizard on a virtual sound card whose clock the test moves, with narrations in a
// temporary folder, and buttons that write down which window they opened over which page.
class WelcomeWizardTest : public ::testing::Test {
  protected:
    WelcomeWizardTest() {
        for (int page = 0; page < WelcomeWizard::kPageCount; ++page)
            if (page != kSilentPage) WriteFile(NarrationFile(page), Narration(page));
    }

    std::string NarrationFile(int page) const {
        return folder.Path("Intro" + std::to_string(page + 1) + ".wav");
    }
    setup::WelcomeActions Actions() {
        auto note = [this](const char* what) {
            return [this, what](QWidget* owner) { opened.emplace_back(what, owner); };
        };
        return {note("hardware"), note("recipients"), note("user"), note("manual")};
    }
    WelcomeWizard Wizard(setup::WelcomeActions actions) {
        return WelcomeWizard(
            std::move(actions),
            [this] { return std::make_unique<audio::SoundPlayer>(backend, dispatcher, wait); },
            [this](int page) { return NarrationFile(page); });
    }
    // Lets the narration play for `ms` and returns what the card played meanwhile.
    std::vector<int16_t> Play(int ms) {
        backend.Playback(0)->ClearPlayed();
        for (int step = 0; step < ms; step += 100) {
            EXPECT_TRUE(backend.Clock().WaitUntilIdle());
            backend.Advance(100);
            dispatcher.Pump();
        }
        EXPECT_TRUE(backend.Clock().WaitUntilIdle());
        return backend.Playback(0)->Played();
    }
    // True when the card played only the narration of `page`, and at least `frames` of it.
    ::testing::AssertionResult Hears(int page, size_t frames) {
        const std::vector<int16_t> played = Play(400);
        if (played.size() < frames)
            return ::testing::AssertionFailure() << "played " << played.size() << " frames";
        for (const int16_t sample : played)
            if (sample != 1000 * (page + 1))
                return ::testing::AssertionFailure() << "heard " << sample;
        return ::testing::AssertionSuccess();
    }

    static constexpr int kSilentPage = 2;
    TestFolder folder;
    platform::audio::VirtualAudioBackend backend;
    platform::Dispatcher dispatcher;
    testing_support::ClockPlaybackWait wait{backend.Clock()};
    ui::ScriptedDialogHost host;
    ui::ScopedDialogHost scopedHost{host};
    std::vector<std::pair<std::string, QWidget*>> opened;
};

TEST_F(WelcomeWizardTest, BackNextAndFinishFollowThePage) {
    WelcomeWizard wizard = Wizard(Actions());
    host.AnswerModalRun([&](ModalRun& run) {
        ui::PropertySheetWindow& sheet = *run.sheet;
        EXPECT_EQ(sheet.windowTitle(), "Welcome to Orvane");
        const uint32_t expected[] = {
            ui::kWizardNext, ui::kWizardBack | ui::kWizardNext, ui::kWizardBack | ui::kWizardNext,
            ui::kWizardBack | ui::kWizardNext, ui::kWizardBack | ui::kWizardFinish};
        for (int page = 0; page < WelcomeWizard::kPageCount; ++page) {
            SCOPED_TRACE(page);
            ASSERT_EQ(sheet.CurrentPage(), page);
            EXPECT_EQ(sheet.WizardButtons(), expected[page]);
            ui::LDialog& dialog = *sheet.Page(page);
            EXPECT_EQ(dialog.GetControlText(WelcomeWizard::kTextId),
                      WelcomeWizard::PageText(page).substr(0, 259));
            EXPECT_EQ(dialog.Control(WelcomeWizard::kButtonId) != nullptr, page != 0);
            if (page > 0) {
                EXPECT_EQ(dialog.GetControlText(WelcomeWizard::kButtonId),
                          WelcomeWizard::ButtonCaption(page));
            }
            if (page < WelcomeWizard::kPageCount - 1) sheet.PressNext();
        }
        sheet.PressBack();
        EXPECT_EQ(sheet.CurrentPage(), 3);
        EXPECT_EQ(sheet.WizardButtons(), ui::kWizardBack | ui::kWizardNext);
        sheet.PressNext();
        sheet.PressFinish();
    });
    EXPECT_EQ(wizard.Run(nullptr), ui::kResultOk);
    EXPECT_EQ(wizard.Player(), nullptr);  // the player goes with the pages
    EXPECT_TRUE(host.MessageBoxes().empty());
    // The topics the pages must cover.
    EXPECT_NE(WelcomeWizard::PageText(1).find("Orvane Hardware"), std::string::npos);
    EXPECT_NE(WelcomeWizard::PageText(2).find("Typist Recipients"), std::string::npos);
    EXPECT_NE(WelcomeWizard::PageText(4).find("Basic Operation (Summary)"), std::string::npos);
    for (const char* key : {"Ctrl+N", "F5", "F9", "Home", "End", "Ctrl+S", "Ctrl+D"})
        EXPECT_NE(WelcomeWizard::PageText(4).find(key), std::string::npos) << key;
}

TEST_F(WelcomeWizardTest, EachPageNarratesFromTheStartAndAMissingNarrationIsSilent) {
    WelcomeWizard wizard = Wizard(Actions());
    host.AnswerModalRun([&](ModalRun& run) {
        ui::PropertySheetWindow& sheet = *run.sheet;
        EXPECT_TRUE(Hears(0, 3000));
        run.sheet->PressNext();
        EXPECT_TRUE(Hears(1, 3000));
        // Back again: the first page's narration starts over, so a second of it plays whole
        // after the 400 ms heard before.
        sheet.PressBack();
        EXPECT_TRUE(Hears(0, 3000));
        EXPECT_TRUE(Hears(0, 3000));
        sheet.PressNext();
        (void)Play(300);
        // The page without its narration stops the one before and says nothing about it.
        sheet.PressNext();
        EXPECT_TRUE(Play(400).empty());
        EXPECT_FALSE(wizard.Player()->IsOpen());
        sheet.PressNext();
        EXPECT_TRUE(Hears(3, 3000));
        sheet.PressCancel();
    });
    EXPECT_EQ(wizard.Run(nullptr), ui::kResultCancel);
    EXPECT_TRUE(host.MessageBoxes().empty());
    EXPECT_FALSE(backend.Playback(0)->IsOpen());
}

TEST_F(WelcomeWizardTest, ButtonsOpenTheirWindowsOverThePage) {
    setup::WelcomeActions actions = Actions();
    actions.hardwareSettings = nullptr;  // a window the program does not have yet
    WelcomeWizard wizard = Wizard(std::move(actions));
    host.AnswerModalRun([&](ModalRun& run) {
        ui::PropertySheetWindow& sheet = *run.sheet;
        for (int page = 1; page < WelcomeWizard::kPageCount; ++page) {
            sheet.PressNext();
            ui::LDialog& dialog = *sheet.Page(page);
            auto* button = qobject_cast<QAbstractButton*>(dialog.Control(WelcomeWizard::kButtonId));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->isEnabled(), page != 1);
            if (button->isEnabled()) button->click();
        }
        const std::vector<std::pair<std::string, QWidget*>> expected{
            {"recipients", sheet.Page(2)->Window()},
            {"user", sheet.Page(3)->Window()},
            {"manual", sheet.Page(4)->Window()}};
        EXPECT_EQ(opened, expected);
        sheet.PressFinish();
    });
    EXPECT_EQ(wizard.Run(nullptr), ui::kResultOk);
}

}  // namespace
