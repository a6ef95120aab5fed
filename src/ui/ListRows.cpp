#include "ui/ListRows.h"

#include <QIcon>
#include <QListWidget>
#include <QTreeWidget>

namespace ui {
namespace {

constexpr int kDataRole = Qt::UserRole;

// A row of a list view, which sorts by text ignoring case ("apple" before "Brief"), as people
// read a list; texts that differ only in case keep one order between them.
class ListViewRow final : public QTreeWidgetItem {
  public:
    bool operator<(const QTreeWidgetItem& other) const override {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QString mine = text(column);
        const QString theirs = other.text(column);
        const int order = mine.compare(theirs, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : mine < theirs;
    }
};

}  // namespace

int AddListRow(QWidget* list, const std::vector<std::string>& texts, intptr_t data,
               const QIcon& icon) {
    if (auto* view = qobject_cast<QTreeWidget*>(list)) {
        auto* item = new ListViewRow;
        for (size_t column = 0; column < texts.size(); ++column)
            item->setText(static_cast<int>(column), QString::fromStdString(texts[column]));
        item->setData(0, kDataRole, QVariant::fromValue<qlonglong>(data));
        item->setIcon(0, icon);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        view->addTopLevelItem(item);
        // The view sorts new rows only later, from its event loop; the caller needs the row's
        // place now.
        if (view->isSortingEnabled()) view->sortItems(0, Qt::AscendingOrder);
        return view->indexOfTopLevelItem(item);
    }
    if (auto* box = qobject_cast<QListWidget*>(list)) {
        auto* item =
            new QListWidgetItem(texts.empty() ? QString() : QString::fromStdString(texts[0]));
        item->setData(kDataRole, QVariant::fromValue<qlonglong>(data));
        box->addItem(item);
        return box->row(item);
    }
    return -1;
}

intptr_t ListRowData(const QWidget* list, int row) {
    if (auto* view = qobject_cast<const QTreeWidget*>(list)) {
        const QTreeWidgetItem* item = view->topLevelItem(row);
        return item ? static_cast<intptr_t>(item->data(0, kDataRole).toLongLong()) : 0;
    }
    if (auto* box = qobject_cast<const QListWidget*>(list)) {
        const QListWidgetItem* item = box->item(row);
        return item ? static_cast<intptr_t>(item->data(kDataRole).toLongLong()) : 0;
    }
    return 0;
}

int FindListRow(const QWidget* list, intptr_t data) {
    const int count = ListRowCount(list);
    for (int row = 0; row < count; ++row)
        if (ListRowData(list, row) == data) return row;
    return -1;
}

int ListRowCount(const QWidget* list) {
    if (auto* view = qobject_cast<const QTreeWidget*>(list)) return view->topLevelItemCount();
    if (auto* box = qobject_cast<const QListWidget*>(list)) return box->count();
    return 0;
}

void DeleteListRow(QWidget* list, int row) {
    if (auto* view = qobject_cast<QTreeWidget*>(list)) {
        delete view->takeTopLevelItem(row);
    } else if (auto* box = qobject_cast<QListWidget*>(list)) {
        delete box->takeItem(row);
    }
}

void ClearList(QWidget* list) {
    if (auto* view = qobject_cast<QTreeWidget*>(list)) {
        view->clear();
    } else if (auto* box = qobject_cast<QListWidget*>(list)) {
        box->clear();
    }
}

}  // namespace ui
