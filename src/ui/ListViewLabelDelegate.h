#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

namespace ui {

class DialogWindow;

// In-place editing of a list view's first column, decided by the dialog: starting an edit
// sends kListBeginLabelEdit (a true result refuses it); ending it sends kListEndLabelEdit with
// the text once the editor has closed (from the event loop), or at once without one when the
// edit was cancelled (Escape). The row keeps the new text only when the dialog returns true,
// so a dialog that stores the name elsewhere and refreshes the row returns false.
class ListViewLabelDelegate final : public QStyledItemDelegate {
    Q_OBJECT
  public:
    ListViewLabelDelegate(DialogWindow* window, int id, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

  private:
    void OnCloseEditor();

    QPointer<DialogWindow> m_window;
    int m_id;
    mutable bool m_committed = false;
    mutable int m_row = -1;
};

}  // namespace ui
