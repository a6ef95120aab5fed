#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QIcon;
class QWidget;

// Rows of list views and lines of list boxes, each carrying a value of the dialog's own (item
// data, for example a dictation number). Rows are numbered by their current position.
namespace ui {

// Adds a row (one text per column; a list box takes the first) and returns its position. A
// sorted list view puts it in its place at once, ordering texts without regard to case. −1
// when `list` is neither kind.
int AddListRow(QWidget* list, const std::vector<std::string>& texts, intptr_t data,
               const QIcon& icon);
// 0 outside the rows.
intptr_t ListRowData(const QWidget* list, int row);
// The position of the first row with `data`, −1 when none has it.
int FindListRow(const QWidget* list, intptr_t data);
int ListRowCount(const QWidget* list);
void DeleteListRow(QWidget* list, int row);
void ClearList(QWidget* list);

}  // namespace ui
