#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <QTreeWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/InfoTexts.h"
#include "app/MainWindow.h"
#include "app/MainWindowGround.h"
#include "app/MainWindowIds.h"
#include "app/MainWindowTemplate.h"
#include "audio/SoundPlayer.h"
#include "audio/SoundRecorder.h"
#include "audio/TimeFormat.h"
#include "audio/WaveFile.h"
#include "platform/Dispatcher.h"
#include "platform/audio/virtual/VirtualAudioBackend.h"
#include "send/SendQueue.h"
#include "store/DictationFiles.h"
#include "store/DictationRecord.h"
#include "store/Installation.h"
#include "store/ProfileValues.h"
#include "store/SentFolder.h"
#include "store/SettingsKeys.h"
#include "support/TestFolder.h"
#include "ui/DialogHost.h"
#include "ui/DialogWindow.h"
#include "ui/ElidedLabel.h"
#include "ui/LDBDisplay.h"
#include "ui/MessageLoopFrame.h"
#include "ui/ModalDialogs.h"
#include "ui/ScopedDialogHost.h"
#include "ui/ScriptedDialogHost.h"

namespace {

using testing_support::ReadFile;
using testing_support::TestFolder;
using testing_support::WriteFile;

// A send worker seen from the window: progress and error set by the test, calls counted.
class FakeSendSource final : public app::SendProgressSource {
  public:
    void Start(platform::EndpointId window, uint32_t message,
               const std::string& queueFile) override {
        startedWindow = window;
        startedMessage = message;
        startedQueueFile = queueFile;
    }
    void Stop(int waitMs) override { stopWaits.push_back(waitMs); }
    void ClearQueue() override { ++clearCount; }
    double Progress() const override { return progress; }
    std::string TakeError() override { return std::exchange(error, std::string()); }

    platform::EndpointId startedWindow = platform::kNoEndpoint;
    uint32_t startedMessage = 0;
    std::string startedQueueFile;
    std::vector<int> stopWaits;
    int clearCount = 0;
    double progress = 0.0;
    std::string error;
};

// The main window with its popup menus and web pages written down instead of shown.
class TestMainWindow final : public app::MainWindow {
  public:
    using MainWindow::MainWindow;
    std::vector<ui::MenuTemplate> popups;
    std::vector<std::string> webAddresses;

  protected:
    void ShowPopupMenu(const ui::MenuTemplate& menu, QPoint) override { popups.push_back(menu); }
    void OpenWebAddress(std::string_view address) override { webAddresses.emplace_back(address); }
};

// A 16-bit mono PCM WAV file of `frames` silent frames at `rate`.
void WriteSilentWave(const std::string& path, uint32_t rate, uint32_t frames) {
    std::string bytes;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&](uint16_t v) {
        bytes.push_back(static_cast<char>(v & 0xFF));
        bytes.push_back(static_cast<char>(v >> 8));
    };
    const uint32_t dataSize = frames * 2;
    bytes += "RIFF";
    put32(36 + dataSize);
    bytes += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    bytes += "data";
    put32(dataSize);
    bytes.append(dataSize, '\0');
    WriteFile(path, bytes);
}

class MainWindowTest : public testing_support::MainWindowGround<TestMainWindow, FakeSendSource> {
  protected:
    MainWindowTest() {
        EXPECT_TRUE(store::WriteText(installation.user.userFile, "user", "name", "Ann Author"));
    }

    // A dictation named `name` with optional notes and audio; its number.
    int32_t AddDictation(const std::string& name, const std::string& notes = {},
                         uint32_t audioFrames = 0) {
        const int32_t number = store::CreateDictation(installation.user);
        EXPECT_GT(number, 0);
        EXPECT_TRUE(store::RenameDictation(installation.user, number, name));
        if (!notes.empty()) {
            EXPECT_TRUE(store::SaveNotes(installation.user, number, notes));
        }
        if (audioFrames > 0) WriteSilentWave(Paths(number).audio, 8000, audioFrames);
        return number;
    }
    store::DictationPaths Paths(int32_t number) const {
        return store::DictationPathsIn(installation.user.currentFolder, number);
    }

    QPlainTextEdit* Notes() const {
        return qobject_cast<QPlainTextEdit*>(window->Control(app::kNotesEditId));
    }
    std::vector<std::string> ColumnTexts(int column) const {
        std::vector<std::string> texts;
        for (int row = 0; row < List()->topLevelItemCount(); ++row)
            texts.push_back(List()->topLevelItem(row)->text(column).toStdString());
        return texts;
    }
    int SelectedRow() const { return window->Selection(app::kDictationListId); }
};

// --- Opening and the list ---

TEST_F(MainWindowTest, EmptyCurrentFolderLeavesNothingCurrentButRecordUsable) {
    Open();
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    EXPECT_EQ(SelectedRow(), -1);
    EXPECT_EQ(window->CurrentDictation(), "");
    EXPECT_TRUE(Notes()->toPlainText().isEmpty());
    EXPECT_FALSE(Notes()->isEnabled());
    EXPECT_FALSE(window->Control(app::kPositionBarId)->isEnabled());
    // The transport buttons show their "nothing to act on" images but stay usable.
    EXPECT_EQ(window->ButtonImage(app::kPlayButtonId), app::ImageId::kPlayNoDictation);
    EXPECT_EQ(window->ButtonImage(app::kSendButtonId), app::ImageId::kSendNoDictation);
    EXPECT_EQ(window->ButtonImage(app::kGoToEndButtonId), app::ImageId::kGoToEndNoDictation);
    EXPECT_EQ(window->ButtonImage(app::kRecordButtonId), app::ImageId::kRecord);
    EXPECT_TRUE(window->Control(app::kRecordButtonId)->isEnabled());
    EXPECT_TRUE(window->Control(app::kPlayButtonId)->isEnabled());
    EXPECT_EQ(window->GetControlText(app::kPositionTextId), audio::FormatTicksShort(0));
    EXPECT_EQ(window->GetControlText(app::kLoggedOnId), "Logged on as [Ann Author]");
}

// A name longer than its line ends in an ellipsis there, and in the info line, instead of
// being cut off; the line's text stays whole.
TEST_F(MainWindowTest, ALongUserNameEndsInAnEllipsis) {
    struct Case {
        const char* label;
        std::string name;
        bool cut;
    };
    const Case cases[] = {{"short", "Ann Author", false},
                          {"long", "Annabel " + std::string(120, 'x') + " Author", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(store::WriteText(installation.user.userFile, "user", "name", c.name));
        Open();
        window->Window()->show();
        const std::string text = "Logged on as [" + c.name + "]";
        EXPECT_EQ(window->GetControlText(app::kLoggedOnId), text);
        for (const int id : {app::kLoggedOnId, app::kInfoLineId}) {
            SCOPED_TRACE(id);
            if (id == app::kInfoLineId) {
                for (size_t i = 0; i <= app::kInfoTexts.size(); ++i)
                    ASSERT_TRUE(window->ElapseTimer(app::kInfoTimerId));
                ASSERT_EQ(window->GetControlText(id), c.name);
            }
            auto* label = qobject_cast<ui::ElidedLabel*>(window->Control(id));
            ASSERT_NE(label, nullptr);
            const QString shown = label->ShownText();
            EXPECT_EQ(shown.endsWith(QChar(0x2026)), c.cut) << shown.toStdString();
            EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
            if (!c.cut) {
                EXPECT_EQ(shown, label->text());
            }
        }
        window->DestroyWindow();
        window.reset();
    }
}

TEST_F(MainWindowTest, OpensWithTheLastRowInNameOrderCurrent) {
    AddDictation("Charlie");
    const int32_t zulu = AddDictation("Zulu", "call the client back", 12000);  // 1.5 s
    AddDictation("Alpha");
    Open();

    EXPECT_EQ(ColumnTexts(0), (std::vector<std::string>{"Alpha", "Charlie", "Zulu"}));
    EXPECT_EQ(SelectedRow(), 2);
    EXPECT_EQ(window->CurrentNumber(), zulu);
    EXPECT_EQ(window->CurrentDictation(), Paths(zulu).audio);
    EXPECT_EQ(Notes()->toPlainText().toStdString(), "call the client back");
    EXPECT_FALSE(Notes()->document()->isModified());
    EXPECT_EQ(window->Transport().Length(), 15000);
    EXPECT_EQ(window->Transport().Position(), 0);
    EXPECT_EQ(window->ButtonImage(app::kPlayButtonId), app::ImageId::kPlay);
    EXPECT_EQ(window->ButtonImage(app::kSendButtonId), app::ImageId::kSend);
    EXPECT_TRUE(Notes()->isEnabled());
    // Loading notes is not typing.
    EXPECT_EQ(window->TimerInterval(app::kNotesTimerId), -1);
    EXPECT_EQ(window->TimerInterval(app::kInfoTimerId), 1000);
    EXPECT_EQ(send.startedMessage, 0x411u);
    EXPECT_EQ(send.startedWindow, window->Endpoint());
    EXPECT_EQ(send.startedQueueFile, installation.dataFolder + "bgsend.dat");
}

// Names sort as the author reads them, whatever their case; the same name in two cases keeps
// one order.
TEST_F(MainWindowTest, NamesSortIgnoringCase) {
    for (const char* name : {"Brief to Smith", "apple notes", "Zebra", "brief to jones", "Apple"})
        AddDictation(name);
    Open();
    EXPECT_EQ(ColumnTexts(0), (std::vector<std::string>{"Apple", "apple notes", "brief to jones",
                                                        "Brief to Smith", "Zebra"}));
    // A row added later takes its place by the same rule.
    const int32_t later = AddDictation("aardvark");
    window->AddRow(Paths(later).info);
    EXPECT_EQ(ColumnTexts(0).front(), "aardvark");
}

TEST_F(MainWindowTest, SelectingWhilePlayingPlaysTheSelectedDictation) {
    struct Case {
        const char* label;
        int selectRow;
        bool sameDictation;  // playback goes on undisturbed, else it starts on the other one
    };
    const Case cases[] = {{"same row again", 1, true}, {"other row", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestFolder userFolder;
        installation.user = store::UserRecordFor(userFolder.Path(), 1);
        ASSERT_TRUE(store::CreateUserFolders(installation.user));
        AddDictation("A", {}, 8000);
        const int32_t b = AddDictation("B", {}, 16000);
        Open();
        ASSERT_EQ(window->CurrentNumber(), b);
        ASSERT_TRUE(player.Start(audio::OpenWaveSource(Paths(b).audio)));
        ASSERT_EQ(window->ButtonImage(app::kPlayButtonId), app::ImageId::kPlaying);

        window->SelectListItem(app::kDictationListId, c.selectRow);
        window->LoadSelection();
        EXPECT_TRUE(player.IsOpen());
        EXPECT_EQ(window->ButtonImage(app::kPlayButtonId), app::ImageId::kPlaying);
        EXPECT_EQ(window->Transport().Length(), c.sameDictation ? 20000 : 10000);
        if (!c.sameDictation) {
            EXPECT_EQ(window->Transport().Position(), 0);  // from its start
        }
        player.Close();
        window->DestroyWindow();
    }
}

// The main window is a normal window of the desktop that the author may make larger, never
// smaller than its template: the list and the notes take the room, the controls keep to the
// bottom and right edges, nothing touches the window's edge, and the next opening comes back at
// the size the window was left at.
TEST_F(MainWindowTest, TheWindowGrowsWithItsListAndNotesAndRemembersItsSize) {
    AddDictation("One");
    Open();
    QWidget* frame = window->Window();
    EXPECT_EQ(frame->windowType(), Qt::Window);
    EXPECT_TRUE(frame->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    const QSize smallest = frame->minimumSize();
    EXPECT_GT(frame->maximumWidth(), smallest.width());
    EXPECT_EQ(frame->size(), smallest);
    frame->show();
    const auto place = [this, frame](int id) {
        QWidget* control = window->Control(id);
        return QRect(control->mapTo(frame, QPoint(0, 0)), control->size());
    };
    const QRect list = place(app::kDictationListId);
    EXPECT_GT(list.left(), 0);
    EXPECT_LT(list.right(), frame->width() - 1);
    const QRect progress = place(app::kProgressBarId);
    EXPECT_LT(progress.bottom(), frame->height() - 1);

    const int ids[] = {app::kDictationListId, app::kNotesEditId,    app::kPlayButtonId,
                       app::kPositionBarId,   app::kPositionTextId, app::kDockButtonId,
                       app::kInfoLineId,      app::kProgressBarId,  app::kNewButtonId};
    std::map<int, QRect> before;
    for (const int id : ids) before[id] = place(id);
    frame->resize(smallest + QSize(200, 100));
    QCoreApplication::processEvents();
    struct Change {
        int id;
        QRect moved;  // left, top, width and height gained
    };
    const Change changes[] = {
        {app::kDictationListId, {0, 0, 200, 65}}, {app::kNotesEditId, {0, 65, 200, 35}},
        {app::kPlayButtonId, {0, 100, 0, 0}},     {app::kPositionBarId, {0, 100, 200, 0}},
        {app::kPositionTextId, {200, 100, 0, 0}}, {app::kDockButtonId, {200, 100, 0, 0}},
        {app::kInfoLineId, {0, 100, 200, 0}},     {app::kProgressBarId, {200, 100, 0, 0}},
        {app::kNewButtonId, {0, 0, 0, 0}},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.id);
        const QRect now = place(c.id);
        const QRect& was = before[c.id];
        EXPECT_EQ(now.left() - was.left(), c.moved.left());
        EXPECT_EQ(now.top() - was.top(), c.moved.top());
        EXPECT_EQ(now.width() - was.width(), c.moved.width());
        EXPECT_EQ(now.height() - was.height(), c.moved.height());
    }
    // Smaller than the template it does not go.
    frame->resize(smallest - QSize(50, 50));
    EXPECT_EQ(frame->size(), smallest);

    frame->resize(smallest + QSize(120, 80));
    window->DestroyWindow();
    Open();
    EXPECT_EQ(window->Window()->size(), smallest + QSize(120, 80));
}

// The position readout's line fits its control, so no digit is cut off.
TEST_F(MainWindowTest, ThePositionFitsItsLine) {
    Open();
    auto* position = qobject_cast<QLabel*>(window->Control(app::kPositionTextId));
    ASSERT_NE(position, nullptr);
    EXPECT_LE(position->fontMetrics().height(), position->contentsRect().height());
    EXPECT_TRUE(position->font().fixedPitch() || QFontInfo(position->font()).fixedPitch());
}

TEST_F(MainWindowTest, ColumnsHaveTheirNamesAndWidths) {
    Open();
    QTreeWidget* list = List();
    ASSERT_EQ(list->columnCount(), 6);
    const std::vector<std::pair<std::string, int>> fixed = {
        {"Dictation", 120}, {"Date", 70}, {"Time", 70}, {"Dur", 60}, {"Priority", 70}};
    for (int column = 0; column < 5; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(list->headerItem()->text(column).toStdString(), fixed[column].first);
        EXPECT_EQ(list->columnWidth(column), fixed[column].second);
    }
    EXPECT_EQ(list->headerItem()->text(5).toStdString(), "Notes");
    // Rows stay in name order whatever is clicked.
    EXPECT_FALSE(list->header()->sectionsClickable());
    EXPECT_EQ(list->columnWidth(5), std::max(0, list->viewport()->width() - 390));
}

TEST_F(MainWindowTest, ControlsCarryTheirTooltips) {
    Open();
    const std::vector<std::pair<int, std::string>> tips = {
        {100, "List of current dictations"},
        {101, "Start a new dictation (Ctrl+N)"},
        {102, "Send dictation for transcription (Ctrl+S)"},
        {151, "Notes about the current dictation"},
        {201, "Play (F9)"},
        {202, "Record (F5)"},
        {203, "Stop (Escape)"},
        {211, "Go to Start (Home)"},
        {212, "Rewind (F7)"},
        {213, "Fast Forward (F8)"},
        {214, "Go to End (End)"},
        {300, "Transfer dictation from Portable Recorder (Ctrl+D)"},
        {800, "Click for more information"},
        {801, "Current send progress"},
    };
    for (const auto& [id, text] : tips) {
        SCOPED_TRACE(id);
        ASSERT_NE(window->Control(id), nullptr);
        EXPECT_EQ(window->Control(id)->toolTip().toStdString(), text);
    }
}

// --- Notes ---

TEST_F(MainWindowTest, TypedNotesAreSavedOnARowChangeAndSevenSecondsAfterTyping) {
    enum class Trigger { kRowChange, kTimer };
    for (const Trigger trigger : {Trigger::kRowChange, Trigger::kTimer}) {
        SCOPED_TRACE(trigger == Trigger::kRowChange ? "row change" : "timer");
        TestFolder userFolder;
        installation.user = store::UserRecordFor(userFolder.Path(), 1);
        ASSERT_TRUE(store::CreateUserFolders(installation.user));
        const int32_t first = AddDictation("First", "old");
        const int32_t second = AddDictation("Second");
        Open();
        ASSERT_EQ(window->CurrentNumber(), second);
        window->SelectListItem(app::kDictationListId, 0);
        ASSERT_EQ(window->CurrentNumber(), first);

        Notes()->moveCursor(QTextCursor::End);
        Notes()->insertPlainText(" and new");
        EXPECT_EQ(window->TimerInterval(app::kNotesTimerId), 7000);
        EXPECT_EQ(store::LoadNotes(installation.user, first), "old");

        if (trigger == Trigger::kRowChange) {
            window->SelectListItem(app::kDictationListId, 1);
            EXPECT_EQ(window->CurrentNumber(), second);
            EXPECT_EQ(Notes()->toPlainText().toStdString(), "");
            EXPECT_EQ(SelectedRow(), 1);
        } else {
            ASSERT_TRUE(window->ElapseTimer(app::kNotesTimerId));
            EXPECT_EQ(window->TimerInterval(app::kNotesTimerId), -1);
            EXPECT_EQ(SelectedRow(), 0);
            EXPECT_EQ(window->CurrentNumber(), first);
        }
        EXPECT_EQ(ColumnTexts(5)[0], "old and new");
        EXPECT_EQ(store::LoadNotes(installation.user, first), "old and new");
        EXPECT_EQ(store::LoadNotes(installation.user, second), "");
        window->DestroyWindow();
    }
}

TEST_F(MainWindowTest, UntouchedNotesAreNotWritten) {
    const int32_t only = AddDictation("Only");
    Open();
    ASSERT_EQ(window->CurrentNumber(), only);
    window->DestroyWindow();
    EXPECT_FALSE(std::filesystem::exists(Paths(only).notes));
}

// --- In-place rename ---

TEST_F(MainWindowTest, RenameStoresTheNameResortsAndKeepsTheSelection) {
    struct Case {
        const char* label;
        bool byKey;  // F2 through the key step, else the menu command
        Qt::Key endKey;
        std::vector<std::string> rows;
        int selectedRow;
        std::string storedName;
    };
    const Case cases[] = {
        {"F2, Enter", true, Qt::Key_Return, {"Aardvark", "Alpha", "Mike"}, 0, "Aardvark"},
        {"menu, Enter", false, Qt::Key_Return, {"Aardvark", "Alpha", "Mike"}, 0, "Aardvark"},
        {"F2, Escape", true, Qt::Key_Escape, {"Alpha", "Mike", "Zulu"}, 2, "Zulu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestFolder userFolder;
        installation.user = store::UserRecordFor(userFolder.Path(), 1);
        ASSERT_TRUE(store::CreateUserFolders(installation.user));
        AddDictation("Alpha");
        const int32_t zulu = AddDictation("Zulu");
        AddDictation("Mike");
        Open();
        ASSERT_EQ(window->CurrentNumber(), zulu);

        if (c.byKey) {
            EXPECT_TRUE(window->PreTranslateMessage(List(), ui::kKeyDownMessage, 113, 0));
        } else {
            window->SendMessage(ui::kCommandMessage, ui::MakeCommand(app::kCmdRename, 0), 0);
        }
        auto* editor = List()->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text().toStdString(), "Zulu");
        editor->setText("Aardvark");
        QTest::keyClick(editor, c.endKey);
        QCoreApplication::processEvents();  // the view commits an edit from its event loop

        EXPECT_EQ(ColumnTexts(0), c.rows);
        EXPECT_EQ(SelectedRow(), c.selectedRow);
        EXPECT_EQ(window->CurrentNumber(), zulu);
        EXPECT_EQ(
            store::ReadText(Paths(zulu).info, store::info_dat::kSection, store::info_dat::kName),
            c.storedName);
        window->DestroyWindow();
    }
}

// --- Messages and timers ---

TEST_F(MainWindowTest, NotesSavedWhileARenameIsTypedLeaveTheTypingAlone) {
    const int32_t number = AddDictation("Zulu");
    Open();
    Notes()->insertPlainText("call back");
    window->SendMessage(ui::kCommandMessage, ui::MakeCommand(app::kCmdRename, 0), 0);
    auto* editor = List()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    editor->setText("Half typ");
    // The notes are saved seven seconds after typing, while the name is still being typed.
    window->SendMessage(ui::kTimerMessage, app::kNotesTimerId, 0);
    EXPECT_EQ(store::LoadNotes(installation.user, number), "call back");
    EXPECT_EQ(ColumnTexts(5), std::vector<std::string>{"call back"});
    editor = List()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text().toStdString(), "Half typ");
    editor->setText("Half typed");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(
        store::ReadText(Paths(number).info, store::info_dat::kSection, store::info_dat::kName),
        "Half typed");
}

TEST_F(MainWindowTest, SendProgressShowsTheTruncatedPercentage) {
    Open();
    auto* bar = qobject_cast<QProgressBar*>(window->Control(app::kProgressBarId));
    ASSERT_NE(bar, nullptr);
    const std::pair<double, int> cases[] = {
        {0.5, 50}, {0.999, 99}, {0.0, 0}, {1.0, 100}, {0.041, 4}};
    for (const auto& [fraction, shown] : cases) {
        SCOPED_TRACE(fraction);
        send.progress = fraction;
        window->SendMessage(app::kSendProgressMessage, 0, 0);
        EXPECT_EQ(bar->value(), shown);
    }
}

TEST_F(MainWindowTest, CloseWaitsUntilAnInnerLoopHasEnded) {
    Open();
    {
        // A message box or progress window of the window runs its own loop.
        const ui::MessageLoopFrame inner;
        window->SendMessage(ui::kCloseMessage, 0, 0);
        QTest::qWait(300);
        platform::MainDispatcher().Pump();
        EXPECT_NE(window->Window(), nullptr);
    }
    for (int i = 0; i < 100 && window->Window(); ++i) {
        QTest::qWait(10);
        platform::MainDispatcher().Pump();
    }
    EXPECT_EQ(window->Window(), nullptr);
}

TEST_F(MainWindowTest, OkAndCancelAreSwallowedButTheCloseBoxCloses) {
    Open();
    for (const int id : {ui::kIdOk, ui::kIdCancel}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(window->SendMessage(ui::kCommandMessage, ui::MakeCommand(id, 0), 0), 1);
        EXPECT_NE(window->Window(), nullptr);
    }
    EXPECT_TRUE(send.stopWaits.empty());
    window->SendMessage(ui::kCloseMessage, 0, 0);
    EXPECT_EQ(window->Window(), nullptr);
    EXPECT_EQ(send.stopWaits, std::vector<int>{5000});
}

TEST_F(MainWindowTest, InfoLineCyclesThroughTheTextsAndTheUserName) {
    Open();
    std::vector<std::string> shown;
    for (size_t i = 0; i < app::kInfoTexts.size() + 2; ++i) {
        ASSERT_TRUE(window->ElapseTimer(app::kInfoTimerId));
        EXPECT_EQ(window->TimerInterval(app::kInfoTimerId), 5000);
        shown.push_back(window->GetControlText(app::kInfoLineId));
    }
    for (size_t i = 0; i < app::kInfoTexts.size(); ++i) EXPECT_EQ(shown[i], app::kInfoTexts[i]);
    EXPECT_EQ(shown[app::kInfoTexts.size()], "Ann Author");
    EXPECT_EQ(shown[app::kInfoTexts.size() + 1], app::kInfoTexts[0]);
    EXPECT_TRUE(host.MessageBoxes().empty());
}

TEST_F(MainWindowTest, BackgroundErrorIsShownOnceAndCancelStopsTheWorker) {
    struct Case {
        int answer;
        std::vector<int> stopWaits;
        int clearCount;
    };
    const Case cases[] = {{ui::kResultOk, {}, 0}, {ui::kResultCancel, {5000}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Open();
        send = FakeSendSource();
        send.error = "The mail server did not answer.";
        host.AnswerMessageBox(c.answer);
        const size_t boxesBefore = host.MessageBoxes().size();
        ASSERT_TRUE(window->ElapseTimer(app::kInfoTimerId));

        ASSERT_EQ(host.MessageBoxes().size(), boxesBefore + 1);
        const auto& box = host.MessageBoxes().back();
        EXPECT_EQ(box.text, "The mail server did not answer.");
        EXPECT_EQ(box.title, "Background Task Error");
        EXPECT_EQ(box.style, ui::kMbOkCancel | ui::kMbIconExclamation);
        EXPECT_EQ(send.stopWaits, c.stopWaits);
        EXPECT_EQ(send.clearCount, c.clearCount);
        EXPECT_EQ(window->TimerInterval(app::kInfoTimerId), 5000);

        ASSERT_TRUE(window->ElapseTimer(app::kInfoTimerId));
        EXPECT_EQ(host.MessageBoxes().size(), boxesBefore + 1);
        window->DestroyWindow();
    }
}

// --- Menus ---

// The texts of a menu's items in order, "-" for a separator, submenus as "text>".
std::vector<std::string> MenuTexts(const QList<QAction*>& actions) {
    std::vector<std::string> texts;
    for (const QAction* action : actions)
        texts.push_back(action->isSeparator() ? "-"
                        : action->menu()      ? action->text().toStdString() + ">"
                                              : action->text().toStdString());
    return texts;
}

TEST_F(MainWindowTest, MenuBarHasTheCommandsInOrder) {
    Open();
    auto* bar = window->Window()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(MenuTexts(bar->actions()),
              (std::vector<std::string>{"&Dictation>", "&Control>", "&Settings>", "&Help>"}));
    const std::vector<std::vector<std::string>> menus = {
        {"&New\tCtrl+N",
         "&Send (Default Recipient)\tCtrl+S",
         "Send... (Select Recipient)\tCtrl+R",
         "&Rename...\tF2",
         "&Delete\tCtrl+Del",
         "-",
         "Set High Priority",
         "Set Normal Priority",
         "Set Low Priority",
         "-",
         "Transfer from Portable (Dock)...\tCtrl+D",
         "-",
         "Load wav/mp3...",
         "Load And Send wav/mp3...",
         "-",
         "View Sent Work Progress...\tCtrl+W",
         "Rec&over Sent Dictations...\tCtrl+O",
         "-",
         "Log On As Other User...",
         "-",
         "E&xit\tAlt+F4"},
        {"&Record\tF5", "&Play\tF9", "&Stop\tEsc", "-", "Play Normal Speed\tF10",
         "Play Slow Speed\tF11", "Play Fast Speed\tF12", "-", "Go To Start\tHome", "Rewind\tF7",
         "Fast Forward\tF8", "Go To End\tEnd", "-", "&Insert Mode\tIns"},
        {"Hardware Settings...", "Recipient Send Settings...", "User Settings...", "-",
         "Log On As Other User..."},
        {"&Help Contents\tF1", "&Internet Resources>", "-", "&About..."},
    };
    for (size_t i = 0; i < menus.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(bar->actions()[static_cast<qsizetype>(i)]->menu(), nullptr);
        EXPECT_EQ(MenuTexts(bar->actions()[static_cast<qsizetype>(i)]->menu()->actions()),
                  menus[i]);
    }
    // The speed read from the settings (normal by default) is ticked.
    EXPECT_TRUE(window->WindowObject()->MenuAction(app::kCmdNormalSpeed)->isChecked());
    EXPECT_FALSE(window->WindowObject()->MenuAction(app::kCmdSlowSpeed)->isChecked());
}

// The speeds are one choice shown with radio marks (an exclusive group is what makes the menu
// draw them so); insert mode is a check mark of its own.
TEST_F(MainWindowTest, SpeedItemsAreOneChoiceWithRadioMarks) {
    Open();
    const QAction* normal = window->WindowObject()->MenuAction(app::kCmdNormalSpeed);
    ASSERT_NE(normal->actionGroup(), nullptr);
    EXPECT_TRUE(normal->actionGroup()->isExclusive());
    for (const int id : {app::kCmdSlowSpeed, app::kCmdFastSpeed})
        EXPECT_EQ(window->WindowObject()->MenuAction(id)->actionGroup(), normal->actionGroup());
    EXPECT_EQ(normal->actionGroup()->actions().size(), 3);
    const QAction* insert = window->WindowObject()->MenuAction(app::kCmdInsertMode);
    EXPECT_TRUE(insert->isCheckable());
    EXPECT_EQ(insert->actionGroup(), nullptr);

    window->OnCommand(app::kCmdFastSpeed, ui::kButtonClicked);
    EXPECT_TRUE(window->WindowObject()->MenuAction(app::kCmdFastSpeed)->isChecked());
    EXPECT_FALSE(normal->isChecked());
}

TEST_F(MainWindowTest, RightClickInTheListOpensMenuTwo) {
    AddDictation("One");
    Open();
    emit List()->customContextMenuRequested(QPoint(1, 1));
    ASSERT_EQ(window->popups.size(), 1u);
    std::vector<std::string> texts;
    for (const ui::MenuItem& item : window->popups[0])
        texts.push_back(item.flags & ui::kMenuSeparator ? "-" : item.text);
    EXPECT_EQ(texts,
              (std::vector<std::string>{"&New\tCtrl+N", "&Send (Default Recipient)\tCtrl+S",
                                        "Send... (Select Recipient)\tCtrl+R", "&Rename...\tF2",
                                        "&Delete\tCtrl+Del", "-", "Set High Priority",
                                        "Set Normal Priority", "Set Low Priority"}));
}

TEST_F(MainWindowTest, DictationCommandsAreGreyedWithoutACurrentDictation) {
    const int ids[] = {1002, 1003, 1004, 1005, 1041, 1042, 1043, 2001, 2002,
                       2003, 2011, 2012, 2013, 2021, 2022, 2023, 2024, 2030};
    for (const bool withDictation : {false, true}) {
        SCOPED_TRACE(withDictation);
        if (withDictation) AddDictation("One");
        Open();
        for (const int id : ids) {
            SCOPED_TRACE(id);
            EXPECT_EQ(window->WindowObject()->MenuAction(id)->isEnabled(), withDictation);
        }
        // Commands that need no dictation stay available.
        EXPECT_TRUE(window->WindowObject()->MenuAction(app::kCmdNew)->isEnabled());
        EXPECT_TRUE(window->WindowObject()->MenuAction(app::kCmdLoadAudio)->isEnabled());
        // Windows the program has not wired up are greyed.
        for (const int id : {1011, 1021, 1022, 3001, 3002})
            EXPECT_FALSE(window->WindowObject()->MenuAction(id)->isEnabled()) << id;
        EXPECT_FALSE(window->Control(app::kDockButtonId)->isEnabled());
        window->DestroyWindow();
    }
}

TEST_F(MainWindowTest, WindowsOfOtherPartsAreReachedThroughTheirHooks) {
    std::vector<std::string> calls;
    app::MainWindowHooks hooks;
    auto record = [&calls, this](const char* name) {
        return [&calls, this, name](QWidget* owner) {
            EXPECT_EQ(owner, window->Window());
            calls.emplace_back(name);
        };
    };
    hooks.runUserSettings = record("user settings");
    hooks.runAbout = record("about");
    hooks.openHelpContents = record("help");
    hooks.showSplash = record("splash");
    hooks.runWelcomeWizard = record("welcome");
    hooks.openDock = record("dock");
    hooks.runHardwareSettings = record("hardware");
    hooks.runRecipientSettings = record("recipients");
    hooks.runSentWork = [&calls, this](QWidget* owner, bool recover) {
        EXPECT_EQ(owner, window->Window());
        calls.emplace_back(recover ? "recover sent" : "view sent");
        return true;
    };
    struct Case {
        bool firstRun;
        int command;  // 0: only opening
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {false, 0, {"splash"}},
        {true, 0, {"welcome"}},
        {false, app::kCmdUserSettings, {"splash", "user settings"}},
        {false, app::kCmdAbout, {"splash", "about"}},
        {false, app::kCmdHelpContents, {"splash", "help"}},
        {false, app::kCmdOpenDock, {"splash", "dock"}},
        {false, app::kDockButtonId, {"splash", "dock"}},
        {false, app::kCmdViewSentWork, {"splash", "view sent"}},
        {false, app::kCmdRecoverSent, {"splash", "recover sent"}},
        {false, app::kCmdHardwareSettings, {"splash", "hardware"}},
        {false, app::kCmdRecipientSettings, {"splash", "recipients"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        calls.clear();
        hooks.firstRunAfterInstall = c.firstRun;
        window = std::make_unique<TestMainWindow>(installation, player, recorder, send, sendQueue,
                                                  hooks);
        ASSERT_TRUE(ui::CreateModeless(*window, nullptr, app::MainWindowTemplate()));
        // The splash or the welcome pages come once the window is up, from the event loop.
        EXPECT_TRUE(calls.empty());
        QCoreApplication::processEvents();
        if (c.command != 0)
            window->SendMessage(ui::kCommandMessage, ui::MakeCommand(c.command, 0), 0);
        EXPECT_EQ(calls, c.calls);
        window->DestroyWindow();
    }
}

TEST_F(MainWindowTest, InfoLineClickOffersTheWebLinks) {
    Open();
    window->SendMessage(ui::kCommandMessage, ui::MakeCommand(app::kInfoLineId, 0), 0);
    ASSERT_EQ(window->popups.size(), 1u);
    const ui::MenuTemplate& links = window->popups[0];
    ASSERT_FALSE(links.empty());
    EXPECT_EQ(links.front().id, app::kCmdFirstWebLink);
    EXPECT_EQ(links.back().id, app::kCmdLastWebLink);
    window->SendMessage(ui::kCommandMessage, ui::MakeCommand(app::kCmdFirstWebLink, 0), 0);
    ASSERT_EQ(window->webAddresses.size(), 1u);
    EXPECT_EQ(window->webAddresses[0].rfind("https://", 0), 0u);
}

TEST_F(MainWindowTest, LogOnRefreshesTheUserLineAndTheList) {
    const int32_t mine = AddDictation("Kept by the first user", "first");
    const store::CurrentUserRecord firstUser = installation.user;
    // The other user has a dictation of the same number with notes of its own.
    const store::CurrentUserRecord otherUser = store::UserRecordFor(folder.Path(), 2);
    ASSERT_TRUE(store::CreateUserFolders(otherUser));
    ASSERT_EQ(store::CreateDictation(otherUser), mine);
    ASSERT_TRUE(store::SaveNotes(otherUser, mine, "theirs"));
    app::MainWindowHooks hooks;
    hooks.runLogOn = [this](QWidget*) {
        store::SelectUser(installation, 2);
        ASSERT_TRUE(store::WriteText(installation.user.userFile, "user", "name", "Bo"));
    };
    window =
        std::make_unique<TestMainWindow>(installation, player, recorder, send, sendQueue, hooks);
    ASSERT_TRUE(ui::CreateModeless(*window, nullptr, app::MainWindowTemplate()));
    ASSERT_EQ(List()->topLevelItemCount(), 1);
    Notes()->moveCursor(QTextCursor::End);
    Notes()->insertPlainText(" and more");
    window->SendMessage(ui::kCommandMessage, ui::MakeCommand(app::kCmdLogOn, 0), 0);
    EXPECT_EQ(window->GetControlText(app::kLoggedOnId), "Logged on as [Bo]");
    EXPECT_EQ(List()->topLevelItemCount(), 1);
    EXPECT_EQ(window->CurrentNumber(), mine);
    // The typed notes went to the first user's dictation, not to the new user's.
    EXPECT_EQ(store::LoadNotes(firstUser, mine), "first and more");
    EXPECT_EQ(store::LoadNotes(otherUser, mine), "theirs");
    EXPECT_EQ(Notes()->toPlainText().toStdString(), "theirs");
}

TEST_F(MainWindowTest, RecoveringSentDictationsRefillsTheListOnlyAfterOk) {
    const int32_t kept = AddDictation("Kept");
    const int32_t sentAway = AddDictation("Sent away");
    ASSERT_TRUE(
        store::MoveToSent(installation.user, sentAway, 0, "Pat (pat@example.org)", sendQueue)
            .Queued());
    bool answer = false;
    app::MainWindowHooks hooks;
    hooks.runSentWork = [&](QWidget*, bool recover) {
        EXPECT_TRUE(recover);
        store::RecoverFromSent(installation.user, sentAway);
        return answer;
    };
    window =
        std::make_unique<TestMainWindow>(installation, player, recorder, send, sendQueue, hooks);
    ASSERT_TRUE(ui::CreateModeless(*window, nullptr, app::MainWindowTemplate()));
    ASSERT_EQ(List()->topLevelItemCount(), 1);
    // Cancelled: the list is not touched.
    window->SendMessage(ui::kCommandMessage, ui::MakeCommand(app::kCmdRecoverSent, 0), 0);
    EXPECT_EQ(List()->topLevelItemCount(), 1);
    EXPECT_EQ(window->CurrentNumber(), kept);
    answer = true;
    window->SendMessage(ui::kCommandMessage, ui::MakeCommand(app::kCmdRecoverSent, 0), 0);
    EXPECT_EQ(List()->topLevelItemCount(), 2);
    EXPECT_EQ(window->CurrentNumber(), sentAway);  // the last row in name order
}

}  // namespace
