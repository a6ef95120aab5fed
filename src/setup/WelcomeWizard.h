#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QWidget;

namespace audio {
class SoundPlayer;
}
namespace ui {
struct DialogTemplate;
}

namespace setup {

class WelcomePage;

// The windows the welcome pages' buttons open, each modal over the page. An empty one leaves
// its button greyed.
struct WelcomeActions {
    std::function<void(QWidget* owner)> hardwareSettings;  // the Settings sheet
    std::function<void(QWidget* owner)> recipientSettings;
    std::function<void(QWidget* owner)> userSettings;
    std::function<void(QWidget* owner)> manual;
};

// The five pages titled "Welcome to Orvane" shown after installation: what the program does,
// the hardware, typist recipients, the user's details and the basic keys, each with a picture,
// its text and (pages 1 to 4) a button. Back is offered from the second page on, Next up to the
// fourth, Finish on the fifth. Each page, whenever it becomes current, plays its narration
// from the beginning, replacing the one before; a page whose narration cannot be opened stays
// silent. The wizard has one sound player of its own while it is shown. Main thread.
class WelcomeWizard {
  public:
    static constexpr int kPageCount = 5;
    static constexpr int kTextId = 100;
    static constexpr int kButtonId = 101;
    static constexpr int kPictureId = 27;  // bitmap resource

    using PlayerFactory = std::function<std::unique_ptr<audio::SoundPlayer>()>;
    // The narration file of page `index` (0 … 4).
    using NarrationFiles = std::function<std::string(int index)>;

    WelcomeWizard(WelcomeActions actions, PlayerFactory makePlayer, NarrationFiles narrations);
    ~WelcomeWizard();
    WelcomeWizard(const WelcomeWizard&) = delete;
    WelcomeWizard& operator=(const WelcomeWizard&) = delete;

    // Shows the pages modally over `owner`; kResultOk after Finish, kResultCancel otherwise.
    int Run(QWidget* owner);
    // The player while the pages are shown.
    audio::SoundPlayer* Player() const { return m_player.get(); }

    // Template 14 (the first page: text only) or 15 (text and button).
    static const ui::DialogTemplate& Template(int index);
    static std::string PageText(int index);
    // The button's caption; empty for the first page, which has none.
    static std::string_view ButtonCaption(int index);

  private:
    friend class WelcomePage;
    // From the pages:
    void PageActivated(WelcomePage& page);
    void ButtonPressed(const WelcomePage& page);
    bool HasAction(int index) const;

    WelcomeActions m_actions;
    PlayerFactory m_makePlayer;
    NarrationFiles m_narrations;
    std::unique_ptr<audio::SoundPlayer> m_player;
};

// The wizard with the program's own sound output (a device number of the playback list) and
// the narrations that came with the program ("Intro1.wav" … "Intro5.wav").
void RunWelcomeWizard(QWidget* owner, WelcomeActions actions, int outputDevice);

}  // namespace setup
