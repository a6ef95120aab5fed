#include "ui/ControlText.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace ui {

std::string CutUtf8(std::string text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    size_t end = maxBytes;
    // Step back over continuation bytes (10xxxxxx) to the start of the cut character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

std::string ControlText(const QWidget* control) {
    QString text;
    if (auto* edit = qobject_cast<const QLineEdit*>(control)) {
        text = edit->text();
    } else if (auto* multi = qobject_cast<const QPlainTextEdit*>(control)) {
        text = multi->toPlainText();
    } else if (auto* label = qobject_cast<const QLabel*>(control)) {
        text = label->text();
    } else if (auto* button = qobject_cast<const QAbstractButton*>(control)) {
        text = button->text();
    } else if (auto* combo = qobject_cast<const QComboBox*>(control)) {
        text = combo->currentText();
    } else if (auto* group = qobject_cast<const QGroupBox*>(control)) {
        text = group->title();
    }
    return CutUtf8(text.toStdString(), kMaxControlText);
}

void SetControlText(QWidget* control, std::string_view text) {
    const QString value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(value);
    } else if (auto* multi = qobject_cast<QPlainTextEdit*>(control)) {
        multi->setPlainText(value);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(value);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (combo->isEditable()) combo->setEditText(value);
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        group->setTitle(value);
    }
}

bool ControlChecked(const QWidget* control) {
    auto* button = qobject_cast<const QAbstractButton*>(control);
    return button && button->isChecked();
}

void SetControlChecked(QWidget* control, bool checked) {
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        if (!button->isCheckable()) button->setCheckable(true);
        button->setChecked(checked);
    }
}

int ControlSelection(const QWidget* control) {
    if (auto* combo = qobject_cast<const QComboBox*>(control)) return combo->currentIndex();
    if (auto* list = qobject_cast<const QListWidget*>(control)) {
        const auto selected = list->selectedItems();
        return selected.isEmpty() ? -1 : list->row(selected.first());
    }
    if (auto* view = qobject_cast<const QTreeWidget*>(control)) {
        const auto selected = view->selectedItems();
        return selected.isEmpty() ? -1 : view->indexOfTopLevelItem(selected.first());
    }
    return -1;
}

void SetControlSelection(QWidget* control, int index) {
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    } else if (auto* list = qobject_cast<QListWidget*>(control)) {
        const QSignalBlocker blocker(list);
        SelectRow(list, index);
    } else {
        SelectRow(control, index);
    }
}

void SetControlLines(QWidget* control, const std::vector<std::string>& lines) {
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        combo->clear();
        for (const std::string& line : lines) combo->addItem(QString::fromStdString(line));
        combo->setCurrentIndex(-1);
    } else if (auto* list = qobject_cast<QListWidget*>(control)) {
        const QSignalBlocker blocker(list);
        list->clear();
        for (const std::string& line : lines) list->addItem(QString::fromStdString(line));
    }
}

void SelectRow(QWidget* control, int row) {
    auto* view = qobject_cast<QAbstractItemView*>(control);
    if (!view || !view->model() || !view->selectionModel()) return;
    QItemSelectionModel* selection = view->selectionModel();
    const QModelIndex index = view->model()->index(row, 0);
    if (!index.isValid()) {
        selection->clearSelection();
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    selection->setCurrentIndex(index,
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

}  // namespace ui
