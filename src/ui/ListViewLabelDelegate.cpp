#include "ui/ListViewLabelDelegate.h"

#include <QLineEdit>
#include <QMetaObject>
#include <QPersistentModelIndex>

#include <memory>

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
    // The dialog hears of the new text once the view has closed the editor: storing it may move
    // or replace the row, which must not happen under an editor that is still being closed.
    // That is right after the view's own handling of closeEditor (connected before this), or
    // from the event loop when the view closed the editor without the signal.
    const QPersistentModelIndex place(index);
    const auto pending = std::make_shared<bool>(true);
    auto* self = const_cast<ListViewLabelDelegate*>(this);
    const auto deliver = [self, model, place, pending, row = index.row(), text = line->text()] {
        if (!*pending || !self->m_window) return;
        *pending = false;
        ListViewNotify notify;
        notify.from = self->m_window->Control(self->m_id);
        notify.id = self->m_id;
        notify.code = kListEndLabelEdit;
        notify.row = place.isValid() ? place.row() : row;
        notify.hasText = true;
        notify.text = text.toStdString();
        if (self->m_window->Send(kNotifyMessage, static_cast<uintptr_t>(self->m_id),
                                 reinterpret_cast<intptr_t>(&notify)) != 0 &&
            place.isValid())
            model->setData(place, text, Qt::EditRole);
    };
    connect(self, &QAbstractItemDelegate::closeEditor, self, deliver, Qt::SingleShotConnection);
    QMetaObject::invokeMethod(self, deliver, Qt::QueuedConnection);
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
