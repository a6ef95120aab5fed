#include "setup/WelcomeWizard.h"

#include <QFile>

#include <array>
#include <vector>

#include "audio/SoundPlayer.h"
#include "audio/WaveFile.h"
#include "platform/Dispatcher.h"
#include "platform/ProgramFiles.h"
#include "platform/audio/AudioDevice.h"
#include "setup/SetupResources.h"
#include "setup/WelcomePage.h"
#include "ui/DialogHost.h"
#include "ui/DialogMessages.h"
#include "ui/DialogTemplate.h"
#include "ui/ModalDialogs.h"
#include "ui/PropertySheetTemplate.h"
#include "ui/PropertySheetWindow.h"

namespace setup {

namespace {

constexpr const char* kTitle = "Welcome to Orvane";

constexpr std::array<std::string_view, WelcomeWizard::kPageCount> kButtonCaptions{
    "", "Hardware &Settings...", "Recipient &Settings...", "&User Settings...", "View Manual..."};

// The picture down the left, the program's name under it, a blank panel beside them, and the
// text; `withButton` narrows the text to make room for the button under it.
ui::DialogTemplate PageTemplate(int id, bool withButton) {
    using ui::ControlKind;
    ui::DialogTemplate page{
        .id = id,
        .caption = kTitle,
        .rect = {0, 0, 276, 140},
        .style = ui::kDialogChild,
        .controls =
            {
                {.kind = ControlKind::kBitmap,
                 .rect = {0, 0, 80, 116},
                 .resource = WelcomeWizard::kPictureId},
                {.kind = ControlKind::kStatic,
                 .rect = {0, 120, 80, 18},
                 .text = "Orvane\nDigital Dictation",
                 .style = ui::kAlignCenter},
                {.kind = ControlKind::kFrame, .rect = {84, 0, 3, 140}},
                {.kind = ControlKind::kMultiLineEdit,
                 .id = WelcomeWizard::kTextId,
                 .rect = {92, 0, withButton ? 180 : 184, withButton ? 122 : 140},
                 .style = ui::kReadOnly | ui::kVScroll},
            },
    };
    if (withButton)
        page.controls.push_back({.kind = ControlKind::kPushButton,
                                 .id = WelcomeWizard::kButtonId,
                                 .rect = {194, 126, 78, 14}});
    return page;
}

}  // namespace

WelcomeWizard::WelcomeWizard(WelcomeActions actions, PlayerFactory makePlayer,
                             NarrationFiles narrations)
    : m_actions(std::move(actions)),
      m_makePlayer(std::move(makePlayer)),
      m_narrations(std::move(narrations)) {}

WelcomeWizard::~WelcomeWizard() = default;

const ui::DialogTemplate& WelcomeWizard::Template(int index) {
    static const ui::DialogTemplate first = PageTemplate(14, false);
    static const ui::DialogTemplate others = PageTemplate(15, true);
    return index == 0 ? first : others;
}

std::string WelcomeWizard::PageText(int index) {
    InitSetupResources();
    QFile file(QStringLiteral(":/orvane/welcome/Intro%1.txt").arg(index + 1));
    if (!file.open(QIODevice::ReadOnly)) return {};
    // The text box shows line breaks as the desktop writes them.
    return file.readAll().replace("\r\n", "\n").toStdString();
}

std::string_view WelcomeWizard::ButtonCaption(int index) {
    return index >= 0 && index < kPageCount ? kButtonCaptions[static_cast<size_t>(index)] : "";
}

int WelcomeWizard::Run(QWidget* owner) {
    InitSetupResources();
    if (!m_player && m_makePlayer) m_player = m_makePlayer();
    std::vector<std::unique_ptr<WelcomePage>> pages;
    ui::PropertySheetTemplate sheet{.caption = kTitle, .iconId = 1, .flags = ui::kSheetWizard};
    for (int index = 0; index < kPageCount; ++index) {
        pages.push_back(std::make_unique<WelcomePage>(*this, index));
        sheet.pages.push_back({pages.back().get(), &Template(index), false});
    }
    const int result = ui::RunPropertySheet(sheet, owner);
    m_player.reset();  // stops the narration
    return result;
}

bool WelcomeWizard::HasAction(int index) const {
    switch (index) {
        case 1:
            return static_cast<bool>(m_actions.hardwareSettings);
        case 2:
            return static_cast<bool>(m_actions.recipientSettings);
        case 3:
            return static_cast<bool>(m_actions.userSettings);
        case 4:
            return static_cast<bool>(m_actions.manual);
        default:
            return false;
    }
}

void WelcomeWizard::PageActivated(WelcomePage& page) {
    const int index = page.Index();
    if (ui::PropertySheetWindow* sheet = ui::PropertySheetWindow::ForPage(page)) {
        uint32_t buttons = 0;
        if (index > 0) buttons |= ui::kWizardBack;
        buttons |= index < kPageCount - 1 ? ui::kWizardNext : ui::kWizardFinish;
        sheet->SetWizardButtons(buttons);
    }
    if (!m_player) return;
    // A page without its narration is silent: the one before does not go on over it.
    audio::AudioSourcePtr narration =
        m_narrations ? audio::OpenWaveSource(m_narrations(index)) : nullptr;
    if (!narration || !narration->IsValid() || !m_player->Start(std::move(narration)))
        m_player->Close();
}

void WelcomeWizard::ButtonPressed(const WelcomePage& page) {
    QWidget* owner = page.Window();
    switch (page.Index()) {
        case 1:
            if (m_actions.hardwareSettings) m_actions.hardwareSettings(owner);
            break;
        case 2:
            if (m_actions.recipientSettings) m_actions.recipientSettings(owner);
            break;
        case 3:
            if (m_actions.userSettings) m_actions.userSettings(owner);
            break;
        case 4:
            if (m_actions.manual) m_actions.manual(owner);
            break;
        default:
            break;
    }
}

void RunWelcomeWizard(QWidget* owner, WelcomeActions actions, int outputDevice) {
    WelcomeWizard wizard(
        std::move(actions),
        [outputDevice] {
            auto player = std::make_unique<audio::SoundPlayer>(
                platform::audio::CurrentAudioBackend(), platform::MainDispatcher());
            player->SetDevice(outputDevice);
            return player;
        },
        [](int index) {
            return platform::ProgramFilePath("Intro" + std::to_string(index + 1) + ".wav");
        });
    (void)wizard.Run(owner);
}

}  // namespace setup
