#include "ui/ListColumns.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <numeric>

namespace ui {

std::vector<std::optional<int>> ColumnWidthsByPercentage(int clientWidth,
                                                         const std::vector<int>& percents) {
    std::vector<std::optional<int>> widths;
    widths.reserve(percents.size());
    int freeWidth = clientWidth;
    int unassigned = 100;
    for (const int percent : percents) {
        if (unassigned <= 0) {
            widths.emplace_back();
            continue;
        }
        const int width =
            static_cast<int>(static_cast<long long>(freeWidth) * percent / unassigned);
        widths.emplace_back(width);
        freeWidth -= width;
        unassigned -= percent;
    }
    return widths;
}

std::vector<int> ColumnWidthsByWidth(int clientWidth, const std::vector<int>& widths) {
    std::vector<int> result = widths;
    if (!result.empty()) {
        const int used = std::accumulate(result.begin(), result.end() - 1, 0);
        result.back() = std::max(0, clientWidth - used);
    }
    return result;
}

namespace {

// How many columns the helpers have inserted; a list view starts with one column that has
// not been inserted yet.
constexpr const char* kInsertedColumns = "orvaneInsertedColumns";

// The width rows can use: inside the frame and left of a vertical scroll bar that shows. It is
// measured from the geometry, which is right even before the window is first shown.
int ClientWidth(QTreeWidget* list) {
    list->ensurePolished();
    int width = list->contentsRect().width();
    if (list->verticalScrollBar()->isVisibleTo(list)) width -= list->verticalScrollBar()->width();
    return width;
}

void AppendColumns(QTreeWidget* list, const std::vector<std::string>& names,
                   const std::vector<std::optional<int>>& widths) {
    QTreeWidgetItem* header = list->headerItem();
    for (size_t i = 0; i < names.size() && i < widths.size(); ++i) {
        if (!widths[i]) continue;
        const int column = list->property(kInsertedColumns).toInt();
        list->setProperty(kInsertedColumns, column + 1);
        if (column >= list->columnCount()) list->setColumnCount(column + 1);
        header->setText(column, QString::fromStdString(names[i]));
        header->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
        list->header()->resizeSection(column, *widths[i]);
    }
}

}  // namespace

void InsertColumnsByPercentage(QWidget* listView, const std::vector<std::string>& names,
                               const std::vector<int>& percents) {
    auto* list = qobject_cast<QTreeWidget*>(listView);
    if (!list) return;
    AppendColumns(list, names, ColumnWidthsByPercentage(ClientWidth(list), percents));
}

void InsertColumnsByWidth(QWidget* listView, const std::vector<std::string>& names,
                          const std::vector<int>& widths) {
    auto* list = qobject_cast<QTreeWidget*>(listView);
    if (!list) return;
    const std::vector<int> pixels = ColumnWidthsByWidth(ClientWidth(list), widths);
    AppendColumns(list, names, std::vector<std::optional<int>>(pixels.begin(), pixels.end()));
}

}  // namespace ui
