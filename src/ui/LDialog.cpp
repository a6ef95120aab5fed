#include "ui/LDialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTreeWidget>

#include "ui/ControlMouseFilter.h"
#include "ui/ControlText.h"
#include "ui/DeviceLists.h"
#include "ui/DialogMessages.h"
#include "ui/DialogWindow.h"
#include "ui/ListColumns.h"
#include "ui/ListRows.h"
#include "ui/ResourceImages.h"

namespace ui {

LDialog::~LDialog() {
    if (m_window) {
        m_window->Unbind();
        m_window->Destroy();
    }
}

intptr_t LDialog::DialogMessage(DialogWindow& window, uint32_t message, uintptr_t wParam,
                                intptr_t lParam) {
    if (message == kInitDialogMessage) {
        m_window = &window;
        m_result = 0;
        OnInitDialog();
        if (m_window == &window) UpdateControls();
        return 1;
    }
    if (m_window != &window) return 0;
    const intptr_t result = HandleMessage(message, wParam, lParam);
    // The window is gone after this message even for a dialog that keeps it to itself.
    if (message == kDestroyMessage && m_window == &window) m_window = nullptr;
    return result;
}

intptr_t LDialog::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t /*lParam*/) {
    switch (message) {
        case kDestroyMessage:
            OnDestroy();
            m_window = nullptr;
            return 0;
        case kHelpMessage:
            OnHelp();
            return 1;
        case kCommandMessage: {
            const int id = CommandId(wParam);
            if (id == kIdOk) {
                if (OnOK()) EndDialog(kResultOk);
            } else if (id == kIdCancel) {
                if (OnCancel()) EndDialog(kResultCancel);
            } else if (id == kIdHelp) {
                OnHelp();
            } else {
                OnCommand(id, CommandCode(wParam));
                if (m_window) UpdateControls();
            }
            return 1;
        }
        default:
            return 0;
    }
}

QWidget* LDialog::Window() const {
    return m_window;
}

void LDialog::EndDialog(int result) {
    m_result = result;
    DestroyWindow();
}

void LDialog::DestroyWindow() {
    if (m_window) m_window->Destroy();
}

intptr_t LDialog::SendMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return m_window ? m_window->Send(message, wParam, lParam) : 0;
}

bool LDialog::PostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return m_window && m_window->Post(message, wParam, lParam);
}

platform::EndpointId LDialog::Endpoint() const {
    return m_window ? m_window->Endpoint() : platform::kNoEndpoint;
}

void LDialog::SetTimer(int id, int milliseconds) {
    if (m_window) m_window->SetTimer(id, milliseconds);
}

void LDialog::KillTimer(int id) {
    if (m_window) m_window->KillTimer(id);
}

int LDialog::TimerInterval(int id) const {
    return m_window ? m_window->TimerInterval(id) : -1;
}

bool LDialog::ElapseTimer(int id) {
    return m_window && m_window->ElapseTimer(id);
}

QWidget* LDialog::Control(int id) const {
    return m_window ? m_window->Control(id) : nullptr;
}

void LDialog::EnableControl(int id, bool enable) {
    if (QWidget* control = Control(id)) control->setEnabled(enable);
}

void LDialog::HideControl(int id, bool hide) {
    if (QWidget* control = Control(id)) control->setVisible(!hide);
}

void LDialog::MoveControl(int id, int x, int y, int width, int height) {
    QWidget* control = Control(id);
    if (!control) return;
    const DialogUnits& units = m_window->Units();
    control->setGeometry(units.ToPixelsX(x), units.ToPixelsY(y), units.ToPixelsX(width),
                         units.ToPixelsY(height));
    control->update();
}

void LDialog::EnableMenuItem(int id, bool enable) {
    if (QAction* action = m_window ? m_window->MenuAction(id) : nullptr) action->setEnabled(enable);
}

void LDialog::CheckMenuItem(int id, bool check) {
    QAction* action = m_window ? m_window->MenuAction(id) : nullptr;
    if (!action) return;
    action->setCheckable(true);
    action->setChecked(check);
}

std::string LDialog::GetControlText(int id) const {
    return ControlText(Control(id));
}

void LDialog::SetControlText(int id, std::string_view text) {
    ui::SetControlText(Control(id), text);
}

bool LDialog::IsChecked(int id) const {
    return ControlChecked(Control(id));
}

void LDialog::SetChecked(int id, bool checked) {
    SetControlChecked(Control(id), checked);
}

int LDialog::Selection(int id) const {
    return ControlSelection(Control(id));
}

void LDialog::SetSelection(int id, int index) {
    SetControlSelection(Control(id), index);
}

void LDialog::FillCombo(int id, const std::vector<std::string>& items) {
    SetControlLines(Control(id), items);
}

void LDialog::FillWaveOutDevices(int id, int selection) {
    FillPlaybackDeviceList(Control(id), selection);
}

void LDialog::FillWaveInDevices(int deviceId, int channelId, int packedSelection) {
    FillCaptureDeviceList(Control(deviceId), packedSelection & 0xFF);
    FillInputChannels(deviceId, channelId);
    SetSelection(channelId, static_cast<int8_t>((packedSelection >> 8) & 0xFF) + 1);
}

void LDialog::FillInputChannels(int deviceId, int channelId) {
    FillInputChannelList(Control(channelId), Selection(deviceId));
}

bool LDialog::SetButtonBitmap(int id, int bitmapId) {
    auto* button = qobject_cast<QAbstractButton*>(Control(id));
    if (!button) return false;
    // The image fills the button inside its bevel.
    const QSize size = button->size() - QSize(6, 6);
    const QPixmap image = LoadBitmapResource(bitmapId, size);
    button->setIcon(QIcon(image));
    button->setIconSize(size);
    return !image.isNull();
}

void LDialog::SetListIcons(int id, const std::vector<int>& iconIds) {
    auto* list = qobject_cast<QTreeWidget*>(Control(id));
    if (!list) return;
    QList<QVariant> icons;
    for (const int iconId : iconIds) icons.append(QIcon(LoadIconResource(iconId, QSize(16, 16))));
    list->setIconSize(QSize(16, 16));
    list->setProperty("orvaneListIcons", icons);
}

QIcon LDialog::ListIcon(int id, int index) const {
    const QWidget* list = Control(id);
    if (!list) return {};
    const QList<QVariant> icons = list->property("orvaneListIcons").toList();
    return index >= 0 && index < icons.size() ? icons[index].value<QIcon>() : QIcon();
}

void LDialog::InsertColumnsByPercentage(int id, const std::vector<std::string>& names,
                                        const std::vector<int>& percents) {
    ui::InsertColumnsByPercentage(Control(id), names, percents);
}

void LDialog::InsertColumnsByWidth(int id, const std::vector<std::string>& names,
                                   const std::vector<int>& widths) {
    ui::InsertColumnsByWidth(Control(id), names, widths);
}

int LDialog::AddListRow(int id, const std::vector<std::string>& texts, intptr_t data, int icon) {
    return ui::AddListRow(Control(id), texts, data, ListIcon(id, icon));
}

intptr_t LDialog::ListRowData(int id, int row) const {
    return ui::ListRowData(Control(id), row);
}

int LDialog::FindListRow(int id, intptr_t data) const {
    return ui::FindListRow(Control(id), data);
}

int LDialog::ListRowCount(int id) const {
    return ui::ListRowCount(Control(id));
}

void LDialog::DeleteListRow(int id, int row) {
    ui::DeleteListRow(Control(id), row);
}

void LDialog::ClearList(int id) {
    ui::ClearList(Control(id));
}

void LDialog::SelectListItem(int id, int index) {
    SelectRow(Control(id), index);
}

void LDialog::AddTooltip(int id, std::string_view text) {
    QWidget* control = Control(id);
    if (!control) return;
    m_window->setAttribute(Qt::WA_AlwaysShowToolTips);
    control->setToolTip(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void LDialog::UpdateTooltip(int id, std::string_view text) {
    AddTooltip(id, text);
}

void LDialog::MakeHoldButton(int id) {
    if (auto* button = qobject_cast<QAbstractButton*>(Control(id)))
        new ControlMouseFilter(button, m_window, id, ControlMouseFilter::Mode::kHoldButton);
}

void LDialog::PressButton(int id, bool down) {
    auto* button = qobject_cast<QAbstractButton*>(Control(id));
    if (!button) return;
    const QPointF centre = QRectF(button->rect()).center();
    QMouseEvent event(down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, centre,
                      button->mapToGlobal(centre), Qt::LeftButton,
                      down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &event);
}

void LDialog::TrackPopupMenu(const MenuTemplate& menu, int x, int y) {
    if (m_window) m_window->TrackPopupMenu(menu, QPoint(x, y));
}

}  // namespace ui
