#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include "Scenes.h"
#include "audio/LevelRecord.h"
#include "ui/DialogTemplate.h"
#include "ui/LDBDisplay.h"
#include "ui/LDBEdit.h"
#include "ui/LDialog.h"
#include "ui/ModalDialogs.h"

namespace screenshots {
namespace {

// dB edits at several values (one framed, one disabled) and meters with one, two and no
// channels, each with its label.
const ui::DialogTemplate& LevelsTemplate() {
    using ui::ControlKind;
    auto label = [](int y, const char* text) {
        return ui::ControlTemplate{
            .kind = ControlKind::kStatic, .rect = {6, y + 1, 70, 8}, .text = text};
    };
    auto edit = [](int id, int y, uint32_t style) {
        return ui::ControlTemplate{.kind = ControlKind::kCustom,
                                   .id = id,
                                   .rect = {80, y, 110, 10},
                                   .style = style,
                                   .className = ui::LDBEdit::kClassName};
    };
    auto meter = [](int id, int y, uint32_t style) {
        return ui::ControlTemplate{.kind = ControlKind::kCustom,
                                   .id = id,
                                   .rect = {80, y, 110, 8},
                                   .style = style,
                                   .className = ui::LDBDisplay::kClassName};
    };
    static const ui::DialogTemplate dialogTemplate{
        .caption = "Levels",
        .rect = {0, 0, 200, 152},
        .controls =
            {
                {.kind = ControlKind::kGroupBox, .rect = {2, 2, 196, 78}, .text = " dB Edit "},
                label(14, "Record volume"),
                edit(101, 14, ui::LDBEdit::kFramed),
                label(28, "Voice activate"),
                edit(102, 28, ui::kNoStyle),
                label(42, "Play volume"),
                edit(103, 42, ui::kNoStyle),
                label(56, "Disabled"),
                edit(104, 56, ui::kNoStyle),
                {.kind = ControlKind::kGroupBox, .rect = {2, 84, 196, 64}, .text = " Level Meter "},
                label(96, "Stereo input"),
                meter(201, 96, ui::kNoStyle),
                label(110, "Mono, framed"),
                meter(202, 110, ui::LDBDisplay::kFramed),
                label(124, "Loud stereo"),
                meter(203, 124, ui::kNoStyle),
                label(136, "No channels"),
                meter(204, 136, ui::kNoStyle),
            },
    };
    return dialogTemplate;
}

audio::LevelRecord Levels(std::initializer_list<int> levels) {
    audio::LevelRecord record;
    record.channels = static_cast<uint8_t>(levels.size());
    size_t k = 0;
    for (const int level : levels) record.levels[k++] = static_cast<int8_t>(level);
    return record;
}

}  // namespace

QPixmap DBControlsScene() {
    ui::LDBEdit::Register();
    ui::LDBDisplay::Register();
    ui::LDialog dialog;
    if (!ui::CreateModeless(dialog, nullptr, LevelsTemplate())) return {};
    const std::pair<int, int> values[] = {{101, 0}, {102, -15}, {103, 6}, {104, -6}};
    for (const auto& [id, value] : values)
        if (auto* edit = qobject_cast<ui::LDBEdit*>(dialog.Control(id))) edit->SetValue(value);
    dialog.EnableControl(104, false);
    const std::pair<int, audio::LevelRecord> meters[] = {
        {201, Levels({-12, -20})}, {202, Levels({-3})}, {203, Levels({4, 9})}, {204, Levels({})}};
    for (const auto& [id, levels] : meters)
        if (auto* meter = qobject_cast<ui::LDBDisplay*>(dialog.Control(id)))
            meter->UpdateMeter(levels);
    // No control shows the focus, so every value reads plainly.
    dialog.Window()->setFocus();
    QApplication::processEvents();
    QPixmap picture = dialog.Window()->grab();
    dialog.DestroyWindow();
    return picture;
}

}  // namespace screenshots
