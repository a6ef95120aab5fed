#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "RecordingDialogs.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/virtual/VirtualAudioBackend.h"
#include "support/QtWarnings.h"
#include "ui/ControlText.h"
#include "ui/DialogFont.h"
#include "ui/DialogUnits.h"
#include "ui/DialogWindow.h"
#include "ui/ListColumns.h"
#include "ui/ModalDialogs.h"
#include "ui/NotifyHeader.h"
#include "ui/ResourceImages.h"

namespace ui_test {
namespace {

// --- Pure computations ---

TEST(ColumnWidthsTest, PercentagesFillTheClientWidthExactly) {
    struct Case {
        int clientWidth;
        std::vector<int> percents;
        std::vector<std::optional<int>> widths;
    };
    const Case cases[] = {
        {301, {20, 30, 50}, {60, 90, 151}},
        {99, {33, 33, 34}, {32, 33, 34}},
        {400, {30, 0, 70}, {120, 0, 280}},
        // Nothing is left for a column after the percentages are used up; the following
        // columns still count their positions.
        {200, {100, 10, 20}, {200, std::nullopt, std::nullopt}},
        {0, {50, 50}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clientWidth);
        EXPECT_EQ(ui::ColumnWidthsByPercentage(c.clientWidth, c.percents), c.widths);
    }
}

TEST(ColumnWidthsTest, LastColumnTakesWhatIsLeft) {
    EXPECT_EQ(ui::ColumnWidthsByWidth(544, {120, 70, 70, 60, 70, 100}),
              (std::vector<int>{120, 70, 70, 60, 70, 154}));
    EXPECT_EQ(ui::ColumnWidthsByWidth(300, {120, 70, 70, 60, 70, 100}),
              (std::vector<int>{120, 70, 70, 60, 70, 0}));
    EXPECT_EQ(ui::ColumnWidthsByWidth(300, {}), std::vector<int>{});
}

TEST(DialogUnitsTest, ConvertWithTheFontsBaseUnitsRoundingToNearest) {
    struct Case {
        int a, b, c, expected;
    };
    const Case cases[] = {{1, 6, 4, 2},    {3, 6, 4, 5},   {2, 6, 4, 3}, {169, 7, 4, 296},
                          {48, 13, 8, 78}, {-1, 6, 4, -2}, {7, 0, 4, 0}, {5, 5, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + "×" + std::to_string(c.b) + "÷" + std::to_string(c.c));
        EXPECT_EQ(ui::DialogUnits::MulDivRounded(c.a, c.b, c.c), c.expected);
    }
    const ui::DialogUnits units(7, 15);
    EXPECT_EQ(units.ToPixelsX(4), 7);
    EXPECT_EQ(units.ToPixelsY(8), 15);
    EXPECT_EQ(units.ToPixelsX(169), 296);
    EXPECT_EQ(units.ToPixelsY(48), 90);
}

TEST(DialogUnitsTest, BaseUnitsComeFromTheFont) {
    const QFont font = ui::DialogFont("Verdana", 8);
    const ui::DialogUnits units = ui::DialogUnits::FromFont(font);
    const QFontMetrics metrics(font);
    EXPECT_EQ(units.BaseY(), metrics.height());
    // The average width of the letters, rounded.
    const double average =
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0;
    EXPECT_NEAR(units.BaseX(), average, 0.5 + 1e-9);
    const ui::DialogUnits larger = ui::DialogUnits::FromFont(ui::DialogFont("Verdana", 16));
    EXPECT_GT(larger.BaseX(), units.BaseX());
    EXPECT_GT(larger.BaseY(), units.BaseY());
}

TEST(DialogFontTest, VerdanaFallsBackToTheDesktopSansSerifFont) {
    const QFont font = ui::DialogFont("Verdana", 9);
    EXPECT_EQ(font.pointSize(), 9);
    if (QFontDatabase::families().contains("Verdana", Qt::CaseInsensitive)) {
        EXPECT_EQ(font.family(), "Verdana");
    } else {
        EXPECT_EQ(font.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    }
    EXPECT_EQ(ui::DialogFont("No Such Face 1234", 8).family(),
              QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
}

// A font made to fit a line is as large as allowed while its lines fit, at the line heights of
// a 9-point dialog at 96 and at 144 dots per inch and of a roomy control.
TEST(DialogFontTest, FittedFontsAreTheLargestWhoseLinesFit) {
    struct Case {
        int largest;
        int height;
    };
    const Case cases[] = {{16, 16}, {24, 24}, {16, 40}, {16, 12}, {24, 3}};
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.largest) + " px into " + std::to_string(c.height));
        const QFont fitted = ui::FitFontToHeight(fixed, c.largest, c.height);
        EXPECT_EQ(fitted.family(), fixed.family());
        ASSERT_LE(fitted.pixelSize(), c.largest);
        if (fitted.pixelSize() == 6) continue;  // the smallest, whatever the room
        EXPECT_LE(QFontMetrics(fitted).height(), c.height);
        if (fitted.pixelSize() < c.largest) {
            QFont larger = fitted;
            larger.setPixelSize(fitted.pixelSize() + 1);
            EXPECT_GT(QFontMetrics(larger).height(), c.height);
        }
    }
}

TEST(ControlTextTest, LongTextIsCutAtACharacterBoundary) {
    EXPECT_EQ(ui::CutUtf8(std::string(300, 'a'), 259).size(), 259u);
    // "é" takes two bytes; one that would straddle the limit is left out whole.
    const std::string text = std::string(258, 'a') + "\xC3\xA9" + "b";
    EXPECT_EQ(ui::CutUtf8(text, 259), std::string(258, 'a'));
    EXPECT_EQ(ui::CutUtf8("short", 259), "short");
}

// --- Helpers on a live dialog ---

class ControlHelpersTest : public UiTest {
  protected:
    void SetUp() override { ASSERT_TRUE(ui::CreateModeless(m_dialog, nullptr, TestTemplate())); }
    void TearDown() override {
        m_dialog.DestroyWindow();
        UiTest::TearDown();
    }
    QTreeWidget* List() const { return qobject_cast<QTreeWidget*>(m_dialog.Control(kListViewId)); }
    void AddRows(const std::vector<const char*>& names) {
        for (const char* name : names) m_dialog.AddListRow(kListViewId, {name});
    }
    // Makes the list view's client area exactly `width` pixels wide.
    void SetListClientWidth(int width) {
        QTreeWidget* list = List();
        list->resize(width + (list->width() - list->contentsRect().width()), list->height());
    }

    RecordingModeless m_dialog;
};

TEST_F(ControlHelpersTest, PercentColumnsOnA301PixelList) {
    SetListClientWidth(301);
    m_dialog.InsertColumnsByPercentage(kListViewId, {"Name", "Date", "Notes"}, {20, 30, 50});
    QTreeWidget* list = List();
    ASSERT_EQ(list->columnCount(), 3);
    EXPECT_EQ(list->header()->sectionSize(0), 60);
    EXPECT_EQ(list->header()->sectionSize(1), 90);
    EXPECT_EQ(list->header()->sectionSize(2), 151);
    EXPECT_EQ(list->headerItem()->text(2), "Notes");
}

TEST_F(ControlHelpersTest, WidthColumnsLeaveTheRestToTheLast) {
    SetListClientWidth(500);
    m_dialog.InsertColumnsByWidth(kListViewId, {"Dictation", "Date", "Time", "Notes"},
                                  {120, 70, 70, 10});
    EXPECT_EQ(List()->header()->sectionSize(0), 120);
    EXPECT_EQ(List()->header()->sectionSize(3), 240);
}

TEST_F(ControlHelpersTest, HoldButtonReportsPressAndReleaseBeforeItsClick) {
    m_dialog.MakeHoldButton(kButtonId);
    m_dialog.calls.clear();
    QTest::mousePress(m_dialog.Control(kButtonId), Qt::LeftButton);
    EXPECT_EQ(m_dialog.calls, (std::vector<std::string>{"command 100 16", "update"}));
    QTest::mouseRelease(m_dialog.Control(kButtonId), Qt::LeftButton);
    EXPECT_EQ(m_dialog.calls,
              (std::vector<std::string>{"command 100 16", "update", "command 100 17", "update",
                                        "command 100 0", "update"}));
    // The program presses it the same way (keys that wind while held).
    m_dialog.calls.clear();
    m_dialog.PressButton(kButtonId, true);
    m_dialog.PressButton(kButtonId, false);
    EXPECT_TRUE(m_dialog.Called("command 100 16"));
    EXPECT_TRUE(m_dialog.Called("command 100 17"));
}

TEST_F(ControlHelpersTest, SelectListItemSelectsAndFocusesOneRowAndNotifies) {
    AddRows({"00000001", "00000002", "00000003"});
    struct Case {
        int select;
        int selected;
    };
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{7, -1}, Case{0, 0}}) {
        SCOPED_TRACE(c.select);
        m_dialog.SelectListItem(kListViewId, c.select);
        EXPECT_EQ(m_dialog.Selection(kListViewId), c.selected);
        EXPECT_EQ(List()->selectedItems().size(), c.selected < 0 ? 0 : 1);
        if (c.selected >= 0) {
            EXPECT_EQ(List()->indexOfTopLevelItem(List()->currentItem()), c.selected);
        }
    }
}

TEST_F(ControlHelpersTest, ListViewSelectionChangesArriveAsNotifications) {
    struct Seen {
        int code;
        int row;
        bool selected;
    };
    std::vector<Seen> seen;
    class Listener : public RecordingModeless {
      public:
        std::vector<Seen>* seen = nullptr;
        intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
            if (message == ui::kNotifyMessage && wParam == kListViewId) {
                const auto* notify = reinterpret_cast<const ui::ListViewNotify*>(lParam);
                seen->push_back({notify->code, notify->row, notify->isSelected});
            }
            return RecordingModeless::HandleMessage(message, wParam, lParam);
        }
    } listener;
    listener.seen = &seen;
    ASSERT_TRUE(ui::CreateModeless(listener, nullptr, TestTemplate()));
    const std::pair<const char*, int> rows[] = {{"b", 0}, {"a", 0}, {"c", 2}};
    for (const auto& [name, position] : rows)
        EXPECT_EQ(listener.AddListRow(kListViewId, {name, "note"}, name[0]), position)
            << "rows take their place in name order at once";
    EXPECT_EQ(listener.ListRowData(kListViewId, 0), 'a');
    EXPECT_EQ(listener.FindListRow(kListViewId, 'c'), 2);
    EXPECT_EQ(listener.FindListRow(kListViewId, 'z'), -1);
    listener.SelectListItem(kListViewId, 0);
    listener.SelectListItem(kListViewId, 2);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].code, ui::kListItemChanged);
    EXPECT_TRUE(seen[0].row == 0 && seen[0].selected);
    EXPECT_TRUE(seen[1].row == 0 && !seen[1].selected);
    EXPECT_TRUE(seen[2].row == 2 && seen[2].selected);
    listener.DestroyWindow();
}

TEST_F(ControlHelpersTest, ComboTextsSelectionAndChecks) {
    m_dialog.FillCombo(kComboId, {"Slow", "Normal", "Fast"});
    EXPECT_EQ(m_dialog.Selection(kComboId), -1);
    m_dialog.SetSelection(kComboId, 1);
    EXPECT_EQ(m_dialog.GetControlText(kComboId), "Normal");
    m_dialog.SetSelection(kComboId, 3);
    EXPECT_EQ(m_dialog.Selection(kComboId), -1);

    m_dialog.FillCombo(kListBoxId, {"one", "two"});
    m_dialog.calls.clear();
    m_dialog.SetSelection(kListBoxId, 1);
    EXPECT_EQ(m_dialog.Selection(kListBoxId), 1);
    EXPECT_TRUE(m_dialog.calls.empty()) << "the program's own selection does not notify";

    m_dialog.SetControlText(kEditId, std::string(300, 'x'));
    EXPECT_EQ(m_dialog.GetControlText(kEditId).size(), 259u);
    EXPECT_TRUE(m_dialog.Called("command 101 768")) << "edits notify every change";

    m_dialog.SetChecked(kCheckId, true);
    EXPECT_TRUE(m_dialog.IsChecked(kCheckId));
}

TEST_F(ControlHelpersTest, EnableHideAndMoveByDialogUnits) {
    QWidget* button = m_dialog.Control(kButtonId);
    m_dialog.EnableControl(kButtonId, false);
    m_dialog.HideControl(kButtonId, true);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(button->isHidden());
    m_dialog.HideControl(kButtonId, false);
    EXPECT_FALSE(button->isHidden());

    const ui::DialogUnits& units = m_dialog.WindowObject()->Units();
    m_dialog.MoveControl(kButtonId, 10, 20, 40, 12);
    EXPECT_EQ(button->geometry(), QRect(units.ToPixelsX(10), units.ToPixelsY(20),
                                        units.ToPixelsX(40), units.ToPixelsY(12)));
    // A control of 4 × 8 dialog units is one average character wide and one line high.
    m_dialog.MoveControl(kButtonId, 0, 0, 4, 8);
    EXPECT_EQ(button->size(), QSize(units.BaseX(), units.BaseY()));
}

TEST_F(ControlHelpersTest, TooltipsShowEvenWhileInactive) {
    m_dialog.AddTooltip(kButtonId, "Play (F9)");
    EXPECT_EQ(m_dialog.Control(kButtonId)->toolTip(), "Play (F9)");
    EXPECT_TRUE(m_dialog.Window()->testAttribute(Qt::WA_AlwaysShowToolTips));
    m_dialog.UpdateTooltip(kButtonId, "Pause");
    EXPECT_EQ(m_dialog.Control(kButtonId)->toolTip(), "Pause");
}

TEST_F(ControlHelpersTest, ButtonImagesAndListIconsComeFromTheResources) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString previous = ui::ImageResourceRoot();
    const char* svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
        "<rect width='16' height='16' fill='#00c000'/></svg>";
    for (const char* path : {"bitmaps/5.svg", "icons/1.svg"}) {
        QDir(root.path()).mkpath(QFileInfo(path).path());
        QFile file(root.filePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(svg);
    }
    ui::SetImageResourceRoot(root.path());

    EXPECT_TRUE(m_dialog.SetButtonBitmap(kButtonId, 5));
    auto* button = qobject_cast<QAbstractButton*>(m_dialog.Control(kButtonId));
    const QImage image = button->icon().pixmap(button->iconSize()).toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(QColor(image.pixel(image.width() / 2, image.height() / 2)), QColor(0, 0xC0, 0));
    EXPECT_FALSE(m_dialog.SetButtonBitmap(kButtonId, 99));
    EXPECT_TRUE(button->icon().isNull()) << "a missing image replaces the old one";

    m_dialog.SetListIcons(kListViewId, {1, 2});
    EXPECT_FALSE(m_dialog.ListIcon(kListViewId, 0).isNull());
    EXPECT_TRUE(m_dialog.ListIcon(kListViewId, 1).isNull());
    EXPECT_TRUE(m_dialog.ListIcon(kListViewId, 2).isNull());
    ui::SetImageResourceRoot(previous);
}

TEST_F(ControlHelpersTest, MenuItemsAreEnabledCheckedAndSendCommands) {
    ui::DialogTemplate withMenu = TestTemplate();
    withMenu.menu = {
        {.id = 0,
         .text = "&Dictation",
         .items = {{.id = 1001, .text = "&New\tCtrl+N"},
                   ui::MenuSeparator(),
                   {.id = 1002, .text = "&Send"}}},
        {.id = 0,
         .text = "&Speed",
         .items = {{.id = 2011, .text = "Slow", .flags = ui::kMenuRadio},
                   {.id = 2012, .text = "Normal", .flags = ui::kMenuRadio | ui::kMenuChecked}}},
    };
    RecordingModeless dialog;
    ASSERT_TRUE(ui::CreateModeless(dialog, nullptr, withMenu));
    ui::DialogWindow* window = dialog.WindowObject();
    ASSERT_NE(window->MenuAction(1001), nullptr);
    EXPECT_EQ(window->MenuAction(1001)->text(), "&New\tCtrl+N");
    dialog.EnableMenuItem(1002, false);
    EXPECT_FALSE(window->MenuAction(1002)->isEnabled());
    dialog.CheckMenuItem(2011, true);
    dialog.CheckMenuItem(2012, false);
    EXPECT_TRUE(window->MenuAction(2011)->isChecked());
    EXPECT_FALSE(window->MenuAction(2012)->isChecked());
    // Choosing an item sends its command; checking stays with the dialog.
    window->MenuAction(2012)->trigger();
    EXPECT_TRUE(dialog.Called("command 2012 0"));
    EXPECT_FALSE(window->MenuAction(2012)->isChecked());
    // The menu bar sits above the client area, which keeps the template's size.
    EXPECT_EQ(window->Client()->size(),
              QSize(window->Units().ToPixelsX(240), window->Units().ToPixelsY(160)));
    EXPECT_GT(window->height(), window->Client()->height());
    dialog.DestroyWindow();
}

TEST_F(ControlHelpersTest, UnknownControlClassMeansNoDialog) {
    ui::DialogTemplate broken = TestTemplate();
    broken.controls.push_back(
        {.kind = ui::ControlKind::kCustom, .id = 300, .className = "NoSuchClass"});
    RecordingModeless dialog;
    EXPECT_FALSE(ui::CreateModeless(dialog, nullptr, broken));
    EXPECT_EQ(dialog.Window(), nullptr);
    EXPECT_FALSE(dialog.Called("init"));
}

// --- Device and input line lists ---

class LinesMixer final : public platform::audio::Mixer {
  public:
    explicit LinesMixer(std::vector<std::string> lines) : m_lines(std::move(lines)) {}
    std::vector<std::string> InputLines() override { return m_lines; }
    bool SetRecordMaster(uint16_t) override { return false; }
    bool SelectInputLine(int) override { return false; }
    bool SetInputLine(int, uint16_t, bool) override { return false; }
    bool SetPlaybackMaster(uint16_t) override { return false; }
    bool SetWaveOutput(uint16_t) override { return false; }

  private:
    std::vector<std::string> m_lines;
};

// Named devices; capture device n has n + 1 input lines ("Line 0" …).
class NamedDevicesBackend final : public platform::audio::AudioBackend {
  public:
    std::vector<platform::audio::DeviceInfo> CaptureDevices() override {
        return {{"c0", "Card Zero Input"}, {"c1", "USB Headset"}, {"c2", "Line Box"}};
    }
    std::vector<platform::audio::DeviceInfo> PlaybackDevices() override {
        return {{"p0", "Speakers"}, {"p1", "Headphones"}};
    }
    std::unique_ptr<platform::audio::CaptureDevice> OpenCapture(int, platform::audio::PcmFormat,
                                                                platform::Dispatcher&,
                                                                platform::EndpointId) override {
        return nullptr;
    }
    std::unique_ptr<platform::audio::PlaybackDevice> OpenPlayback(int, platform::audio::PcmFormat,
                                                                  platform::Event&) override {
        return nullptr;
    }
    std::unique_ptr<platform::audio::Mixer> OpenCaptureMixer(int device) override {
        if (device < 0 || device > 2) return nullptr;
        std::vector<std::string> lines;
        for (int i = 0; i <= device; ++i) lines.push_back("Line " + std::to_string(i));
        return std::make_unique<LinesMixer>(lines);
    }
};

class DeviceListTest : public ControlHelpersTest {
  protected:
    void SetUp() override {
        platform::audio::InstallAudioBackend(std::make_shared<NamedDevicesBackend>());
        ControlHelpersTest::SetUp();
    }
    void TearDown() override {
        ControlHelpersTest::TearDown();
        platform::audio::InstallAudioBackend(
            std::make_shared<platform::audio::VirtualAudioBackend>());
    }
    std::vector<std::string> Lines(int id) const {
        auto* combo = qobject_cast<QComboBox*>(m_dialog.Control(id));
        std::vector<std::string> lines;
        for (int i = 0; i < combo->count(); ++i) lines.push_back(combo->itemText(i).toStdString());
        return lines;
    }
};

TEST_F(DeviceListTest, OutputDevicesByNameWithTheStoredSelection) {
    m_dialog.FillWaveOutDevices(kComboId, 1);
    EXPECT_EQ(Lines(kComboId), (std::vector<std::string>{"Speakers", "Headphones"}));
    EXPECT_EQ(m_dialog.Selection(kComboId), 1);
    m_dialog.FillWaveOutDevices(kComboId, 5);
    EXPECT_EQ(m_dialog.Selection(kComboId), -1);
}

TEST_F(DeviceListTest, InputDevicesThenTheChosenDevicesLines) {
    ui::DialogTemplate twoCombos = TestTemplate();
    twoCombos.controls.push_back(
        {.kind = ui::ControlKind::kComboBox, .id = 110, .rect = {4, 112, 100, 60}});
    RecordingModeless dialog;
    ASSERT_TRUE(ui::CreateModeless(dialog, nullptr, twoCombos));
    dialog.FillWaveInDevices(kComboId, 110, ui::PackDeviceSelection(1, 0));
    EXPECT_EQ(dialog.Selection(kComboId), 1);
    auto* channels = qobject_cast<QComboBox*>(dialog.Control(110));
    ASSERT_EQ(channels->count(), 3);
    EXPECT_EQ(channels->itemText(0), "System Record Mixer");
    EXPECT_EQ(channels->itemText(2), "Line 1");
    EXPECT_EQ(dialog.Selection(110), 1) << "stored channel 0 is position 1";

    dialog.FillWaveInDevices(kComboId, 110, ui::PackDeviceSelection(2, -1));
    EXPECT_EQ(channels->count(), 4);
    EXPECT_EQ(dialog.Selection(110), 0) << "channel −1 is the default input";

    // Choosing another device keeps the position chosen before.
    dialog.SetSelection(110, 2);
    dialog.SetSelection(kComboId, 1);
    dialog.FillInputChannels(kComboId, 110);
    EXPECT_EQ(channels->count(), 3);
    EXPECT_EQ(dialog.Selection(110), 2);
    dialog.DestroyWindow();
}

}  // namespace
}  // namespace ui_test

namespace ui_test {
namespace {

// Answers the in-place editing notifications of the list view: whether to refuse starting an
// edit and whether the row keeps the edited text; writes down the texts it is given.
class LabelEditor final : public RecordingModeless {
  public:
    bool refuseStart = false;
    bool keepText = false;
    bool replaceRow = false;         // puts a new row in the edited one's place, as a refresh does
    std::vector<std::string> ended;  // "<text>" or "(cancelled)"

    intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        if (message == ui::kNotifyMessage && wParam == kListViewId) {
            const auto* notify = reinterpret_cast<const ui::ListViewNotify*>(lParam);
            if (notify->code == ui::kListBeginLabelEdit) return refuseStart;
            if (notify->code == ui::kListEndLabelEdit) {
                ended.push_back(notify->hasText ? notify->text : "(cancelled)");
                if (replaceRow && notify->hasText) {
                    DeleteListRow(kListViewId, notify->row);
                    AddListRow(kListViewId, {notify->text}, 1);
                }
                return keepText;
            }
        }
        return RecordingModeless::HandleMessage(message, wParam, lParam);
    }
};

class LabelEditTest : public UiTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ui::CreateModeless(m_dialog, nullptr, TestTemplate()));
        m_dialog.AddListRow(kListViewId, {"00000001"}, 1);
        m_list = qobject_cast<QTreeWidget*>(m_dialog.Control(kListViewId));
    }
    void TearDown() override {
        m_dialog.DestroyWindow();
        UiTest::TearDown();
    }
    // Opens the editor on row 0 as F2 would; null when the dialog refused.
    QLineEdit* StartEdit() {
        // Editors of earlier edits are deleted later; let them go first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_list->setFocus();
        m_list->setCurrentItem(m_list->topLevelItem(0));
        QTest::keyClick(m_list, Qt::Key_F2);
        return m_list->findChild<QLineEdit*>();
    }
    QString RowText() const { return m_list->topLevelItem(0)->text(0); }

    LabelEditor m_dialog;
    QTreeWidget* m_list = nullptr;
};

TEST_F(LabelEditTest, TheDialogDecidesWhetherTheRowKeepsTheNewText) {
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        m_dialog.keepText = keep;
        QLineEdit* editor = StartEdit();
        ASSERT_NE(editor, nullptr);
        editor->setText("Letter to Smith");
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();  // the view commits an edit from its event loop
        ASSERT_EQ(m_dialog.ended.size(), keep ? 2u : 1u);
        EXPECT_EQ(m_dialog.ended.back(), "Letter to Smith");
        EXPECT_EQ(RowText(), keep ? "Letter to Smith" : "00000001");
    }
}

// A dialog that replaces the row when it hears the new text does so after the editor has gone,
// so the view never closes an editor whose row is gone.
TEST_F(LabelEditTest, ARowReplacedForItsNewTextLeavesTheViewAtPeace) {
    m_dialog.replaceRow = true;
    testing_support::QtWarnings warnings;
    QLineEdit* editor = StartEdit();
    ASSERT_NE(editor, nullptr);
    editor->setText("Letter to Smith");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(m_dialog.ended, std::vector<std::string>{"Letter to Smith"});
    EXPECT_EQ(RowText(), "Letter to Smith");
    EXPECT_EQ(warnings.Messages(), std::vector<std::string>{});
}

TEST_F(LabelEditTest, EscapeCancelsAndARefusedStartOpensNoEditor) {
    QLineEdit* editor = StartEdit();
    ASSERT_NE(editor, nullptr);
    editor->setText("changed");
    QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_EQ(m_dialog.ended.size(), 1u);
    EXPECT_EQ(m_dialog.ended[0], "(cancelled)");
    EXPECT_EQ(RowText(), "00000001");

    m_dialog.refuseStart = true;
    EXPECT_EQ(StartEdit(), nullptr);
}

}  // namespace
}  // namespace ui_test

namespace ui_test {
namespace {

// Radio buttons that follow each other in a template are one choice; another control between
// them starts a new one.
TEST_F(UiTest, RadioButtonsInARowAreOneChoice) {
    using ui::ControlKind;
    const ui::DialogTemplate radios{
        .caption = "Radios",
        .rect = {0, 0, 120, 90},
        .controls =
            {
                {.kind = ControlKind::kRadioButton,
                 .id = 201,
                 .rect = {4, 4, 100, 10},
                 .text = "A"},
                {.kind = ControlKind::kRadioButton,
                 .id = 202,
                 .rect = {4, 16, 100, 10},
                 .text = "B"},
                {.kind = ControlKind::kEdit, .id = 203, .rect = {4, 28, 100, 12}},
                {.kind = ControlKind::kRadioButton,
                 .id = 204,
                 .rect = {4, 44, 100, 10},
                 .text = "C"},
                {.kind = ControlKind::kRadioButton,
                 .id = 205,
                 .rect = {4, 56, 100, 10},
                 .text = "D"},
            },
    };
    RecordingModeless dialog;
    ASSERT_TRUE(ui::CreateModeless(dialog, nullptr, radios));
    dialog.SetChecked(201, true);
    dialog.SetChecked(204, true);
    EXPECT_TRUE(dialog.IsChecked(201));
    qobject_cast<QAbstractButton*>(dialog.Control(202))->click();
    EXPECT_FALSE(dialog.IsChecked(201));
    EXPECT_TRUE(dialog.IsChecked(202));
    EXPECT_TRUE(dialog.IsChecked(204)) << "the second choice is its own";
    qobject_cast<QAbstractButton*>(dialog.Control(205))->click();
    EXPECT_TRUE(dialog.IsChecked(202));
    EXPECT_FALSE(dialog.IsChecked(204));
    dialog.DestroyWindow();
}

}  // namespace
}  // namespace ui_test
