// The main window's dictation list, notes editor and position display.
#include <QCursor>
#include <QFont>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>
#include <climits>

#include "app/MainWindow.h"
#include "app/MainWindowIds.h"
#include "app/MainWindowTemplate.h"
#include "audio/SoundPlayer.h"
#include "audio/TimeFormat.h"
#include "audio/WaveRepair.h"
#include "store/DictationFiles.h"
#include "store/DictationList.h"
#include "store/DictationRecord.h"
#include "store/Installation.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"
#include "store/StorageError.h"
#include "ui/DialogHost.h"
#include "ui/ModalDialogs.h"
#include "ui/NotifyHeader.h"

namespace app {
namespace {

constexpr const char* kNotesFailureTitle = "Dictation Notes";

// Whether the in-place editor of a row's name is open (the list allows one at a time).
bool RenameEditorOpen(const QTreeWidget& list) {
    for (const QLineEdit* editor : list.viewport()->findChildren<QLineEdit*>())
        if (!editor->isHidden()) return true;
    return false;
}

// Menu commands that act on the current dictation, greyed while there is none.
constexpr int kDictationCommands[] = {
    kCmdSendDefault,    kCmdSendChosen,  kCmdRename,     kCmdDelete,    kCmdHighPriority,
    kCmdNormalPriority, kCmdLowPriority, kCmdRecord,     kCmdPlay,      kCmdStop,
    kCmdSlowSpeed,      kCmdNormalSpeed, kCmdFastSpeed,  kCmdGoToStart, kCmdRewind,
    kCmdFastForward,    kCmdGoToEnd,     kCmdInsertMode,
};
constexpr int kDictationControls[] = {kNotesLabelId, kNotesEditId, kControlFrameId, kPositionTextId,
                                      kPositionBarId};

struct ButtonImages {
    int id;
    ImageId whenCurrent;
    ImageId whenNone;
};
constexpr ButtonImages kSelectionImages[] = {
    {kSendButtonId, ImageId::kSend, ImageId::kSendNoDictation},
    {kPlayButtonId, ImageId::kPlay, ImageId::kPlayNoDictation},
    {kStopButtonId, ImageId::kStop, ImageId::kStop},
    {kGoToStartButtonId, ImageId::kGoToStart, ImageId::kGoToStartNoDictation},
    {kRewindButtonId, ImageId::kRewind, ImageId::kRewindNoDictation},
    {kFastForwardButtonId, ImageId::kFastForward, ImageId::kFastForwardNoDictation},
    {kGoToEndButtonId, ImageId::kGoToEnd, ImageId::kGoToEndNoDictation},
};

}  // namespace

void MainWindow::ShowLoggedOn() {
    const std::string name = store::ReadText(m_installation.user.userFile, store::user_dat::kName);
    SetControlText(kLoggedOnId, "Logged on as [" + name + "]");
}

void MainWindow::RefillList() {
    auto* list = qobject_cast<QTreeWidget*>(Control(kDictationListId));
    if (!list) return;
    m_listQuiet = true;
    ClearList(kDictationListId);
    // Sorting once after the last row keeps a large folder quick to list.
    list->setSortingEnabled(false);
    for (const store::DictationListing& listing :
         store::ListDictations(m_installation.user.currentFolder, m_dateOrder))
        AddListing(listing);
    list->setSortingEnabled(true);
    list->sortByColumn(0, Qt::AscendingOrder);
    // Turning sorting on makes the header clickable again; its buttons do nothing here.
    list->header()->setSortIndicatorShown(false);
    list->header()->setSectionsClickable(false);
    SelectListItem(kDictationListId, ListRowCount(kDictationListId) - 1);
    m_listQuiet = false;
    LoadSelection();
}

int MainWindow::AddListing(const store::DictationListing& listing) {
    return AddListRow(kDictationListId,
                      {listing.name, listing.dateText, listing.timeText, listing.lengthText,
                       listing.priority, listing.notesPreview},
                      listing.number, 0);
}

int MainWindow::AddRow(const std::string& infoFile) {
    const store::DictationListing listing = store::ReadDictationListing(infoFile, m_dateOrder);
    const int existing = FindListRow(kDictationListId, listing.number);
    return existing >= 0 ? existing : AddListing(listing);
}

void MainWindow::RefreshRow(const std::string& infoFile) {
    const store::DictationListing listing = store::ReadDictationListing(infoFile, m_dateOrder);
    const int row = FindListRow(kDictationListId, listing.number);
    if (row < 0) return;
    const bool wasSelected = Selection(kDictationListId) == row;
    auto* list = qobject_cast<QTreeWidget*>(Control(kDictationListId));
    if (wasSelected && list && !m_committingRename && RenameEditorOpen(*list)) {
        // The author is typing the row's new name: removing the row would throw the editor and
        // the typing away, so the other columns change in place and the name stays.
        const std::string texts[] = {listing.dateText, listing.timeText, listing.lengthText,
                                     listing.priority, listing.notesPreview};
        for (int column = 1; column <= 5; ++column)
            list->topLevelItem(row)->setText(column, QString::fromStdString(texts[column - 1]));
        return;
    }
    m_listQuiet = true;
    DeleteListRow(kDictationListId, row);
    const int newRow = AddListing(listing);
    if (wasSelected) SelectListItem(kDictationListId, newRow);
    m_listQuiet = false;
}

void MainWindow::LoadSelection() {
    const int row = Selection(kDictationListId);
    const auto number = row >= 0 ? static_cast<int32_t>(ListRowData(kDictationListId, row)) : 0;
    const std::string path =
        row >= 0 ? store::DictationPathsIn(m_installation.user.currentFolder, number).audio
                 : std::string();
    // Checked before stopping anything, so that re-selecting the current dictation (after a
    // refresh, say) does not interrupt its playback.
    if (row >= 0 && path == CurrentDictation()) return;

    // Moving on to another dictation while listening goes on listening, to that one.
    const bool wasPlaying = m_transport->IsPlaying() && !m_transport->IsWinding();
    m_transport->Stop();
    // The row left behind shows its saved notes at once rather than after the next refill.
    if (SaveNotesIfChanged()) RefreshRow(CurrentInfoFile());
    m_currentNumber = number;
    m_notesFailureShown = false;
    SetNotesText(row < 0 ? std::string() : store::LoadNotes(m_installation.user, number));
    // A recording cut short by a crash is read by its frames, not its header's claim.
    if (row >= 0) audio::RepairWaveLength(path);
    // The transport shows the new dictation's length and its start.
    m_transport->SetDictation(path);
    SetButtonImages(row >= 0);
    EnableDictationControls(row >= 0);
    if (QWidget* list = Control(kDictationListId)) list->setFocus();
    if (row >= 0 && wasPlaying) m_transport->Play(true);
}

bool MainWindow::SaveNotesIfChanged(NotesFailure failure) {
    auto* editor = qobject_cast<QPlainTextEdit*>(Control(kNotesEditId));
    if (m_currentNumber == 0 || !editor || !editor->document()->isModified()) return false;
    // A notes file that could not be written keeps the modified mark, so the next save tries
    // again; one that was written is up to date until the author types again.
    int error = 0;
    if (store::SaveNotes(m_installation.user, m_currentNumber, editor->toPlainText().toStdString(),
                         &error)) {
        editor->document()->setModified(false);
        m_notesFailureShown = false;
        return true;
    }
    if (failure == NotesFailure::kQuiet ||
        (failure == NotesFailure::kTellOnce && m_notesFailureShown))
        return false;
    m_notesFailureShown = true;
    ShowStorageFailure("The notes of this dictation could not be saved.", error,
                       kNotesFailureTitle);
    return false;
}

bool MainWindow::MayCloseWithNotes() {
    auto* editor = qobject_cast<QPlainTextEdit*>(Control(kNotesEditId));
    if (m_currentNumber == 0 || !editor || !editor->document()->isModified()) return true;
    int error = 0;
    if (store::SaveNotes(m_installation.user, m_currentNumber, editor->toPlainText().toStdString(),
                         &error)) {
        editor->document()->setModified(false);
        return true;
    }
    const int answer = ui::ShowMessageBox(
        Window(),
        "The notes of this dictation could not be saved.\n\n" + store::StorageErrorText(error) +
            "\n\nClose Orvane all the same? The notes typed since they were last saved will be "
            "lost.",
        kNotesFailureTitle, ui::kMbYesNo | ui::kMbIconExclamation);
    return answer == ui::kResultYes;
}

void MainWindow::ShowStorageFailure(const std::string& what, int error, const char* title,
                                    std::string_view folder) {
    ui::ShowMessageBox(Window(), what + "\n\n" + store::StorageErrorText(error, folder), title,
                       ui::kMbOk | ui::kMbIconExclamation);
}

void MainWindow::SetNotesText(const std::string& text) {
    auto* editor = qobject_cast<QPlainTextEdit*>(Control(kNotesEditId));
    if (!editor) return;
    // Loading is not typing: no change notification, no modified mark.
    const QSignalBlocker blocker(editor);
    editor->setPlainText(QString::fromStdString(text));
    editor->document()->setModified(false);
}

void MainWindow::StartRename() {
    auto* list = qobject_cast<QTreeWidget*>(Control(kDictationListId));
    const int row = Selection(kDictationListId);
    if (!list || row < 0) return;
    // An edit already open keeps its text.
    if (list->indexWidget(list->model()->index(row, 0))) return;
    list->setFocus();
    list->editItem(list->topLevelItem(row), 0);
}

intptr_t MainWindow::OnListNotify(const ui::ListViewNotify& notify) {
    switch (notify.code) {
        case ui::kListItemChanged:
            if (!m_listQuiet && notify.isSelected && !notify.wasSelected) LoadSelection();
            return 0;
        case ui::kListBeginLabelEdit:
            return 0;  // allowed
        case ui::kListEndLabelEdit:
            if (notify.hasText) RenameRow(notify.row, notify.text);
            // The row shows the stored name once refreshed, not the editor's text.
            return 0;
        case ui::kNotifyRightClick:
            ShowPopupMenu(ListPopupMenuTemplate(), QCursor::pos());
            return 1;
        default:
            return 0;
    }
}

void MainWindow::RenameRow(int row, const std::string& name) {
    const auto number = static_cast<int32_t>(ListRowData(kDictationListId, row));
    if (number <= 0) return;
    int error = 0;
    if (!store::RenameDictation(m_installation.user, number, name, &error)) {
        ShowStorageFailure("The dictation could not be renamed.", error, "Rename Dictation");
        return;
    }
    // The editor is still open while its text is committed; the row takes its new place.
    m_committingRename = true;
    RefreshRow(store::DictationPathsIn(m_installation.user.currentFolder, number).info);
    m_committingRename = false;
}

void MainWindow::SetButtonImages(bool dictationCurrent) {
    for (const ButtonImages& images : kSelectionImages)
        SetImage(images.id, dictationCurrent ? images.whenCurrent : images.whenNone);
}

void MainWindow::EnableDictationControls(bool enable) {
    for (const int id : kDictationControls) EnableControl(id, enable);
    for (const int id : kDictationCommands) EnableMenuItem(id, enable);
}

void MainWindow::SetImage(int id, ImageId image) {
    SetButtonBitmap(id, static_cast<int>(image));
    m_buttonImages[id] = image;
}

ImageId MainWindow::ButtonImage(int id) const {
    const auto found = m_buttonImages.find(id);
    return found != m_buttonImages.end() ? found->second : ImageId::kNone;
}

std::string MainWindow::CurrentInfoFile() const {
    return store::DictationPathsIn(m_installation.user.currentFolder, m_currentNumber).info;
}

}  // namespace app
