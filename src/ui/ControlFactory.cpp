#include "ui/ControlFactory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTreeWidget>

#include "ui/ControlClasses.h"
#include "ui/ControlMouseFilter.h"
#include "ui/ControlTemplate.h"
#include "ui/DialogMessages.h"
#include "ui/DialogWindow.h"
#include "ui/ElidedLabel.h"
#include "ui/ListViewLabelDelegate.h"
#include "ui/NotifyHeader.h"
#include "ui/ResourceImages.h"

namespace ui {
namespace {

QString Text(const ControlTemplate& control) {
    return QString::fromStdString(control.text);
}

Qt::Alignment HorizontalAlignment(uint32_t style) {
    if (style & kAlignRight) return Qt::AlignRight;
    if (style & kAlignCenter) return Qt::AlignHCenter;
    return Qt::AlignLeft;
}

QWidget* CreateStatic(const ControlTemplate& control, DialogWindow& window, QWidget* parent) {
    const bool elided = control.style & kEndEllipsis;
    QLabel* label =
        elided ? new ElidedLabel(Text(control), parent) : new QLabel(Text(control), parent);
    label->setAlignment(HorizontalAlignment(control.style) | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(!elided);
    if (control.style & kNotify)
        new ControlMouseFilter(label, &window, control.id, ControlMouseFilter::Mode::kStaticClick);
    return label;
}

QWidget* CreateFrame(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setLineWidth(1);
    return frame;
}

QWidget* CreatePicture(const ControlTemplate& control, QWidget* parent, const QSize& size) {
    auto* label = new QLabel(parent);
    const QPixmap picture = control.kind == ControlKind::kIcon
                                ? LoadIconResource(control.resource, QSize(32, 32))
                                : LoadBitmapResource(control.resource, size);
    label->setPixmap(picture);
    return label;
}

QWidget* CreateButton(const ControlTemplate& control, DialogWindow& window, QWidget* parent) {
    QAbstractButton* button = nullptr;
    if (control.kind == ControlKind::kPushButton || (control.style & kPushLike)) {
        auto* push =
            new QPushButton(control.style & kBitmapButton ? QString() : Text(control), parent);
        push->setAutoDefault(false);
        push->setDefault(control.style & kDefaultButton);
        push->setCheckable(control.kind == ControlKind::kCheckBox);
        button = push;
    } else if (control.kind == ControlKind::kCheckBox) {
        button = new QCheckBox(Text(control), parent);
    } else {
        button = new QRadioButton(Text(control), parent);
    }
    const int id = control.id;
    QObject::connect(button, &QAbstractButton::clicked, &window,
                     [&window, id] { window.SendCommand(id, kButtonClicked); });
    return button;
}

QWidget* CreateEdit(const ControlTemplate& control, DialogWindow& window, QWidget* parent) {
    auto* edit = new QLineEdit(Text(control), parent);
    edit->setReadOnly(control.style & kReadOnly);
    edit->setAlignment(HorizontalAlignment(control.style) | Qt::AlignVCenter);
    if (control.style & kPassword) edit->setEchoMode(QLineEdit::Password);
    if (control.style & kNumber)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    const int id = control.id;
    // Changes made by the program notify too, as the dialogs expect of an edit.
    QObject::connect(edit, &QLineEdit::textChanged, &window,
                     [&window, id] { window.SendCommand(id, kEditChange); });
    return edit;
}

QWidget* CreateMultiLineEdit(const ControlTemplate& control, DialogWindow& window,
                             QWidget* parent) {
    auto* edit = new QPlainTextEdit(Text(control), parent);
    edit->setReadOnly(control.style & kReadOnly);
    edit->setVerticalScrollBarPolicy(control.style & kVScroll ? Qt::ScrollBarAsNeeded
                                                              : Qt::ScrollBarAlwaysOff);
    edit->setTabChangesFocus(true);
    const int id = control.id;
    QObject::connect(edit, &QPlainTextEdit::textChanged, &window,
                     [&window, id] { window.SendCommand(id, kEditChange); });
    return edit;
}

QWidget* CreateComboBox(const ControlTemplate& control, DialogWindow& window, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(control.style & kEditable);
    const int id = control.id;
    QObject::connect(combo, &QComboBox::activated, &window,
                     [&window, id] { window.SendCommand(id, kSelectionChange); });
    return combo;
}

QWidget* CreateListBox(const ControlTemplate& control, DialogWindow& window, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setUniformItemSizes(true);
    const int id = control.id;
    QObject::connect(list, &QListWidget::itemSelectionChanged, &window,
                     [&window, id] { window.SendCommand(id, kSelectionChange); });
    QObject::connect(list, &QListWidget::itemDoubleClicked, &window,
                     [&window, id] { window.SendCommand(id, kDoubleClick); });
    return list;
}

void SendListNotify(DialogWindow& window, QTreeWidget* list, int id, ListViewNotify notify) {
    notify.from = list;
    notify.id = id;
    window.Send(kNotifyMessage, static_cast<uintptr_t>(id), reinterpret_cast<intptr_t>(&notify));
}

void NotifySelectionChanges(DialogWindow& window, QTreeWidget* list, int id,
                            const QItemSelection& selected, const QItemSelection& deselected) {
    for (const QModelIndex& index : deselected.indexes()) {
        if (index.column() != 0) continue;
        ListViewNotify notify;
        notify.code = kListItemChanged;
        notify.row = index.row();
        notify.wasSelected = true;
        SendListNotify(window, list, id, notify);
    }
    for (const QModelIndex& index : selected.indexes()) {
        if (index.column() != 0) continue;
        ListViewNotify notify;
        notify.code = kListItemChanged;
        notify.row = index.row();
        notify.isSelected = true;
        SendListNotify(window, list, id, notify);
    }
}

void ConnectListView(QTreeWidget* list, DialogWindow& window, int id) {
    QObject::connect(
        list->selectionModel(), &QItemSelectionModel::selectionChanged, &window,
        [&window, list, id](const QItemSelection& selected, const QItemSelection& deselected) {
            NotifySelectionChanges(window, list, id, selected, deselected);
        });
    auto rowNotify = [&window, list, id](int code) {
        return [&window, list, id, code](QTreeWidgetItem* item) {
            ListViewNotify notify;
            notify.code = code;
            notify.row = item ? list->indexOfTopLevelItem(item) : -1;
            SendListNotify(window, list, id, notify);
        };
    };
    QObject::connect(list, &QTreeWidget::itemClicked, &window, rowNotify(kNotifyClick));
    QObject::connect(list, &QTreeWidget::itemDoubleClicked, &window, rowNotify(kNotifyDoubleClick));
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(list, &QWidget::customContextMenuRequested, &window,
                     [list, notify = rowNotify(kNotifyRightClick)](const QPoint& position) {
                         notify(list->itemAt(position));
                     });
}

QWidget* CreateListView(const ControlTemplate& control, DialogWindow& window, QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setItemsExpandable(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAllColumnsShowFocus(true);
    // One column from the start, which the first inserted column takes over (ListColumns.h):
    // rows need a column to show, and sorting needs one to sort by.
    list->setColumnCount(1);
    list->headerItem()->setText(0, QString());
    list->header()->setStretchLastSection(false);
    list->header()->setSectionsMovable(false);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (control.style & kSortAscending) {
        list->setSortingEnabled(true);
        list->sortByColumn(0, Qt::AscendingOrder);
        // Rows stay in name order; the header buttons do nothing.
        list->header()->setSortIndicatorShown(false);
        list->header()->setSectionsClickable(false);
    }
    if (control.style & kEditLabels) {
        list->setItemDelegateForColumn(0, new ListViewLabelDelegate(&window, control.id, list));
        list->setEditTriggers(QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::SelectedClicked);
    } else {
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    ConnectListView(list, window, control.id);
    return list;
}

QWidget* CreateProgressBar(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

int ScrollCode(int action) {
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            return kScrollLineLeft;
        case QAbstractSlider::SliderSingleStepAdd:
            return kScrollLineRight;
        case QAbstractSlider::SliderPageStepSub:
            return kScrollPageLeft;
        case QAbstractSlider::SliderPageStepAdd:
            return kScrollPageRight;
        case QAbstractSlider::SliderToMinimum:
            return kScrollLeft;
        case QAbstractSlider::SliderToMaximum:
            return kScrollRight;
        default:
            return kScrollThumbTrack;
    }
}

QWidget* CreateScrollBar(const ControlTemplate& control, DialogWindow& window, QWidget* parent) {
    auto* bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setRange(0, 100);
    const int id = control.id;
    auto send = [&window, id](int code, int position) {
        window.Send(kHScrollMessage,
                    static_cast<uintptr_t>(code) | (static_cast<uintptr_t>(position) << 16), id);
    };
    QObject::connect(bar, &QAbstractSlider::actionTriggered, &window, [bar, send](int action) {
        if (action != QAbstractSlider::SliderNoAction)
            send(ScrollCode(action), bar->sliderPosition());
    });
    QObject::connect(bar, &QAbstractSlider::sliderReleased, &window, [bar, send] {
        send(kScrollThumbPosition, bar->sliderPosition());
        send(kScrollEnd, bar->sliderPosition());
    });
    return bar;
}

QWidget* CreateCustom(const ControlTemplate& control, DialogWindow& window, QWidget* parent) {
    const ControlFactory* factory = FindControlClass(control.className);
    if (!factory) return nullptr;
    QPointer<DialogWindow> target(&window);
    const int id = control.id;
    return (*factory)(parent, control.style & 0xFFFF, [target, id](int code) {
        if (target) target->Post(kCommandMessage, MakeCommand(id, code), 0);
    });
}

QWidget* CreateWidget(const ControlTemplate& control, DialogWindow& window, QWidget* parent,
                      const QSize& size) {
    switch (control.kind) {
        case ControlKind::kStatic:
            return CreateStatic(control, window, parent);
        case ControlKind::kFrame:
            return CreateFrame(parent);
        case ControlKind::kGroupBox:
            return new QGroupBox(Text(control), parent);
        case ControlKind::kIcon:
        case ControlKind::kBitmap:
            return CreatePicture(control, parent, size);
        case ControlKind::kPushButton:
        case ControlKind::kCheckBox:
        case ControlKind::kRadioButton:
            return CreateButton(control, window, parent);
        case ControlKind::kEdit:
            return CreateEdit(control, window, parent);
        case ControlKind::kMultiLineEdit:
            return CreateMultiLineEdit(control, window, parent);
        case ControlKind::kComboBox:
            return CreateComboBox(control, window, parent);
        case ControlKind::kListBox:
            return CreateListBox(control, window, parent);
        case ControlKind::kListView:
            return CreateListView(control, window, parent);
        case ControlKind::kProgressBar:
            return CreateProgressBar(parent);
        case ControlKind::kHScrollBar:
            return CreateScrollBar(control, window, parent);
        case ControlKind::kCustom:
            return CreateCustom(control, window, parent);
    }
    return nullptr;
}

}  // namespace

QWidget* CreateControl(const ControlTemplate& control, DialogWindow& window, QWidget* parent) {
    const DialogUnits& units = window.Units();
    const QRect rect(units.ToPixelsX(control.rect.x), units.ToPixelsY(control.rect.y),
                     units.ToPixelsX(control.rect.width), units.ToPixelsY(control.rect.height));
    QWidget* widget = CreateWidget(control, window, parent, rect.size());
    if (!widget) return nullptr;
    QRect geometry = rect;
    // A combo box's template height includes its dropped-down list.
    if (control.kind == ControlKind::kComboBox)
        geometry.setHeight(std::min(rect.height(), widget->sizeHint().height()));
    widget->setGeometry(geometry);
    if (control.style & kDisabled) widget->setEnabled(false);
    if (control.style & kHidden) widget->setVisible(false);
    return widget;
}

}  // namespace ui
