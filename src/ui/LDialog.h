#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Dispatcher.h"
#include "ui/DialogProcedure.h"
#include "ui/MenuTemplate.h"

class QIcon;
class QWidget;

namespace ui {

class DialogWindow;

// The base of every dialog, the main window included: an object bound to at most one dialog
// window at a time, which routes the window's messages to the virtual operations below. The
// object may outlive its window and open a new one later. Run it modally (RunModal,
// ModalDialogs.h), modelessly (RunModeless, or CreateModeless without a loop of its own), or
// as a property page (LPropertyPage). Main thread only.
//
// Default routing (HandleMessage): kDestroyMessage calls OnDestroy and clears the window;
// kHelpMessage calls OnHelp; a command with id 1 (OK) ends the dialog with result 1 when OnOK
// agrees, id 2 (Cancel) with result 2 when OnCancel agrees, id 9 (Help) calls OnHelp, any other
// id calls OnCommand and then UpdateControls. Messages that arrive before initialisation, or
// for a window that is not (or no longer) this object's, are not routed.
class LDialog : public DialogProcedure {
  public:
    LDialog() = default;
    // A window still open is removed without calling OnDestroy (the object is half gone).
    virtual ~LDialog();
    LDialog(const LDialog&) = delete;
    LDialog& operator=(const LDialog&) = delete;

    virtual void OnInitDialog() {}
    virtual bool OnOK() { return true; }  // true: close
    virtual bool OnCancel() { return true; }
    virtual void OnHelp() {}
    virtual void UpdateControls() {}
    virtual void OnCommand(int /*id*/, int /*code*/) {}
    virtual void OnDestroy() {}
    virtual intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

    // The window handle: null while no window exists.
    QWidget* Window() const;
    DialogWindow* WindowObject() const { return m_window; }

    // Ends a modal run with `result` (the window goes at once).
    void EndDialog(int result);
    // The result the last modal run ended with (0 before any).
    int Result() const { return m_result; }
    void DestroyWindow();

    // Messages to this dialog's window: Send delivers at once (0 without a window); Post
    // queues (any thread may post through Endpoint() and platform::MainDispatcher()).
    intptr_t SendMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    bool PostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    platform::EndpointId Endpoint() const;
    // The message result of a notification (a property page's answer to its sheet).
    void SetMessageResult(intptr_t result) { m_messageResult = result; }
    intptr_t MessageResult() const { return m_messageResult; }

    // One-shot timers by id, delivered as kTimerMessage with the id in wParam. A timer handler
    // that wants to run again starts its timer again. TimerInterval: ms of a running timer, −1
    // when it is not running. ElapseTimer: deliver a running timer now (false if not running).
    void SetTimer(int id, int milliseconds);
    void KillTimer(int id);
    int TimerInterval(int id) const;
    bool ElapseTimer(int id);

    // --- Controls, by id; all do nothing without a window or without such a control ---
    QWidget* Control(int id) const;
    void EnableControl(int id, bool enable);
    void HideControl(int id, bool hide);
    // Dialog units, converted with this dialog's own units.
    void MoveControl(int id, int x, int y, int width, int height);
    void EnableMenuItem(int id, bool enable);
    void CheckMenuItem(int id, bool check);
    // At most 259 bytes of the control's text (cut at a character boundary).
    std::string GetControlText(int id) const;
    void SetControlText(int id, std::string_view text);
    bool IsChecked(int id) const;
    void SetChecked(int id, bool checked);
    // The selected position of a combo box, list box or list view (−1: none). Setting it
    // does not notify, except for list views (SelectListItem).
    int Selection(int id) const;
    void SetSelection(int id, int index);
    // Empties a combo box or list box and adds the strings in order.
    void FillCombo(int id, const std::vector<std::string>& items);
    // Device lists of the current audio backend, at most 127 names, then selects `selection`.
    void FillWaveOutDevices(int id, int selection);
    // Input devices; selects the low byte of `packedSelection`, then fills the channel list
    // (FillInputChannels) and selects its high byte (signed) + 1. See PackDeviceSelection.
    void FillWaveInDevices(int deviceId, int channelId, int packedSelection);
    // The default input (channel −1) and then each mixer input line of the device selected in
    // `deviceId`; keeps the position selected before (0 if none).
    void FillInputChannels(int deviceId, int channelId);
    // Sets bitmap resource `bitmapId` as the button's image (false when there is none; the
    // button then shows no image).
    bool SetButtonBitmap(int id, int bitmapId);
    // The list view's small icons (16 × 16), by icon resource; rows use them by position.
    void SetListIcons(int id, const std::vector<int>& iconIds);
    // Icon `index` of those set with SetListIcons (a null icon outside them).
    QIcon ListIcon(int id, int index) const;
    void InsertColumnsByPercentage(int id, const std::vector<std::string>& names,
                                   const std::vector<int>& percents);
    void InsertColumnsByWidth(int id, const std::vector<std::string>& names,
                              const std::vector<int>& widths);
    // Rows of a list view (texts by column) or lines of a list box, each with a value of the
    // dialog's own; AddListRow returns the new row's position (a sorted list view sorts it in
    // at once), −1 without such a control. `icon` is a position in SetListIcons' icons.
    int AddListRow(int id, const std::vector<std::string>& texts, intptr_t data = 0, int icon = -1);
    intptr_t ListRowData(int id, int row) const;
    int FindListRow(int id, intptr_t data) const;
    int ListRowCount(int id) const;
    void DeleteListRow(int id, int row);
    void ClearList(int id);
    // Selects and focuses row `index` of a list view or list box and clears every other row.
    void SelectListItem(int id, int index);
    // Tooltips of controls, shown even while the window is inactive.
    void AddTooltip(int id, std::string_view text);
    void UpdateTooltip(int id, std::string_view text);
    // Makes a push button report the left button going down (command code kHoldPress) and up
    // (kHoldRelease) before its own handling.
    void MakeHoldButton(int id);
    // Presses or releases a button with the left mouse button, as the user would.
    void PressButton(int id, bool down);
    // Shows a popup menu at screen position (x, y); the chosen item arrives as a command.
    void TrackPopupMenu(const MenuTemplate& menu, int x, int y);

    intptr_t DialogMessage(DialogWindow& window, uint32_t message, uintptr_t wParam,
                           intptr_t lParam) override;

  private:
    DialogWindow* m_window = nullptr;
    int m_result = 0;
    intptr_t m_messageResult = 0;
};

// The packed selection of FillWaveInDevices: the device position in the low byte, the input
// channel (−1 the default input) in the high byte.
constexpr int PackDeviceSelection(int device, int channel) {
    return (device & 0xFF) | ((channel & 0xFF) << 8);
}

}  // namespace ui
