#include "ui/ListViewLabelDelegate.h"

#include <QLineEdit>

#include "ui/DialogMessages.h"
#include "ui/DialogWindow.h"
#include "ui/NotifyHeader.h"

namespace ui {

ListViewLabelDelegate::ListViewLabelDelegate(DialogWindow* window, int id, QObject* parent)
    : QStyledItemDelegate(parent), m_window(window), m_id(id) {
    connect(this, &QAbstractItemDelegate::closeEditor, this, [this] { OnCloseEditor(); });
}

QWidget* ListViewLabelDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const {
    if (!m_window) return nullptr;
    ListViewNotify notify;
    notify.from = m_window->Control(m_id);
    notify.id = m_id;
    notify.code = kListBeginLabelEdit;
    notify.row = index.row();
    if (m_window->Send(kNotifyMessage, static_cast<uintptr_t>(m_id),
                       reinterpret_cast<intptr_t>(&notify)) != 0)
        return nullptr;
    m_committed = false;
    m_row = index.row();
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void ListViewLabelDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                         const QModelIndex& index) const {
    m_committed = true;
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!m_window || !line) return;
    ListViewNotify notify;
    notify.from = m_window->Control(m_id);
    notify.id = m_id;
    notify.code = kListEndLabelEdit;
    notify.row = index.row();
    notify.hasText = true;
    notify.text = line->text().toStdString();
    if (m_window->Send(kNotifyMessage, static_cast<uintptr_t>(m_id),
                       reinterpret_cast<intptr_t>(&notify)) != 0)
        QStyledItemDelegate::setModelData(editor, model, index);
}

void ListViewLabelDelegate::OnCloseEditor() {
    if (m_committed || !m_window) return;
    m_committed = true;
    ListViewNotify notify;
    notify.from = m_window->Control(m_id);
    notify.id = m_id;
    notify.code = kListEndLabelEdit;
    notify.row = m_row;
    m_window->Send(kNotifyMessage, static_cast<uintptr_t>(m_id),
                   reinterpret_cast<intptr_t>(&notify));
}

}  // namespace ui
