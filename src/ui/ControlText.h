#pragma once

#include <string>
#include <string_view>
#include <vector>

class QWidget;

// Reading and setting what a control shows, whatever its kind: text, check state, selection,
// lines. Controls of other kinds are left alone (and read as empty, unchecked, −1).
namespace ui {

inline constexpr size_t kMaxControlText = 259;

std::string ControlText(const QWidget* control);
void SetControlText(QWidget* control, std::string_view text);
bool ControlChecked(const QWidget* control);
void SetControlChecked(QWidget* control, bool checked);
int ControlSelection(const QWidget* control);
// Combo and list boxes only; no notification. List views: SelectRow.
void SetControlSelection(QWidget* control, int index);
// Combo and list boxes: replaces the lines.
void SetControlLines(QWidget* control, const std::vector<std::string>& lines);
// List views and list boxes: selects and focuses `row`, clears every other row.
void SelectRow(QWidget* control, int row);

// `text` cut to at most `maxBytes` bytes without splitting a UTF-8 character.
std::string CutUtf8(std::string text, size_t maxBytes);

}  // namespace ui
