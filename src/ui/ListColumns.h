#pragma once

#include <optional>
#include <string>
#include <vector>

class QWidget;

// Columns of a list view that fill its client width.
namespace ui {

// Each column takes its percentage of the width still free divided by the percentage still
// unassigned (integer division), so the columns fill `clientWidth` exactly: 20/30/50 of 301
// gives 60, 90, 151. A column met when the unassigned percentage is no longer above 0 gets no
// width (nothing): it is left out, but still counts as a position.
std::vector<std::optional<int>> ColumnWidthsByPercentage(int clientWidth,
                                                         const std::vector<int>& percents);
// The given widths, except that the last column takes whatever is left (never below 0).
std::vector<int> ColumnWidthsByWidth(int clientWidth, const std::vector<int>& widths);

// Appends columns `names` to a list view with those widths, measured on its client width.
void InsertColumnsByPercentage(QWidget* listView, const std::vector<std::string>& names,
                               const std::vector<int>& percents);
void InsertColumnsByWidth(QWidget* listView, const std::vector<std::string>& names,
                          const std::vector<int>& widths);

}  // namespace ui
