/*
 * Tests the decibel slider-edit and level-meter controls in two layers: first the DBScale geometry
 * helpers that map between dB values and pixels, then real LDBEdit and LDBDisplay widgets placed
 * in a recording modeless dialog. The fixture registers both control classes, builds the dialog
 * from a shared template, finds each control by id and resizes it to a known size. The tests then
 * type text, set values, drag with synthetic mouse events and read pixels back from grabbed
 * images. Change notifications are posted, so they are counted only after the main dispatcher is
 * pumped.
 */
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "RecordingDialogs.h"
#include "audio/LevelRecord.h"
#include "platform/Dispatcher.h"
#include "ui/DBScale.h"
#include "ui/LDBDisplay.h"
#include "ui/LDBEdit.h"
#include "ui/ModalDialogs.h"

namespace ui_test {
namespace {

// Ids used both in the template and to find each control again through the dialog, so they must
// stay distinct.
constexpr int kDBEditId = 102;
constexpr int kFramedDBEditId = 103;
constexpr int kMeterId = 251;
constexpr int kFramedMeterId = 252;

// Built once on first call as a function-local static, so every test's dialog shares the same
// template: two edits and two meters, with one of each using the kFramed style.
const ui::DialogTemplate& DBTemplate() {
    using ui::ControlKind;
    static const ui::DialogTemplate dialogTemplate{
        .caption = "Levels",
        .rect = {0, 0, 200, 100},
        .controls =
            {
                {.kind = ControlKind::kCustom,
                 .id = kDBEditId,
                 .rect = {4, 4, 100, 10},
                 .className = "LDBEdit"},
                {.kind = ControlKind::kCustom,
                 .id = kFramedDBEditId,
                 .rect = {4, 20, 100, 10},
                 .style = ui::LDBEdit::kFramed,
                 .className = "LDBEdit"},
                {.kind = ControlKind::kCustom,
                 .id = kMeterId,
                 .rect = {4, 40, 64, 8},
                 .className = "LDBDisplay"},
                {.kind = ControlKind::kCustom,
                 .id = kFramedMeterId,
                 .rect = {4, 60, 64, 8},
                 .style = ui::LDBDisplay::kFramed,
                 .className = "LDBDisplay"},
            },
    };
    return dialogTemplate;
}

// --- Scale geometry ---

TEST(DBScaleTest, SliderGeometry) {
    // Default range on a 96-pixel slider starting at 32.
    EXPECT_EQ(ui::SliderPosition(-36, -36, 12, 32, 96), 32);
    // The default range -36..12 spans 48 dB over 96 pixels, which is 2 pixels per dB; 0 dB is 36
    // dB above the floor, so it lands at 32 + 72 = 104.
    EXPECT_EQ(ui::SliderPosition(0, -36, 12, 32, 96), 104);
    EXPECT_EQ(ui::SliderPosition(12, -36, 12, 32, 96), 128);
    EXPECT_EQ(ui::SliderZeroPosition(-36, 12, 32, 96), 104) << "0 dB at three quarters";
    // On 101 pixels, 36/48 of the width is 75.75, which is truncated to 75.
    EXPECT_EQ(ui::SliderZeroPosition(-36, 12, 32, 101), 32 + 75);
    // Inverse mapping: (80 - 32) pixels at 2 pixels per dB is 24 dB above -36, giving -12. An x
    // outside the slider clamps to an end, as the next two lines show.
    EXPECT_EQ(ui::SliderValueFromX(80, 32, -36, 12, 96), -12);
    EXPECT_EQ(ui::SliderValueFromX(10, 32, -36, 12, 96), -36);
    EXPECT_EQ(ui::SliderValueFromX(500, 32, -36, 12, 96), 12);
    EXPECT_EQ(ui::SliderValueFromX(40, 32, -36, 12, 0), 12) << "a slider of no width";
    EXPECT_EQ(ui::SliderPosition(5, 5, 5, 32, 96), 32) << "an empty range counts as 1";
    // The thumb's left edge sits one pixel left of the position, but it is pulled back at the
    // right end so the thumb stays inside the slider.
    EXPECT_EQ(ui::SliderThumbLeft(104, 128), 103);
    EXPECT_EQ(ui::SliderThumbLeft(128, 128), 122) << "ends 3 pixels inside the right edge";
}

// The meter has no left offset: MeterLevelX maps -36..12 onto 0..width, so 0 dB lands at 72 on 96
// pixels.
TEST(DBScaleTest, MeterGeometry) {
    EXPECT_EQ(ui::MeterLevelX(-36, 96), 0);
    EXPECT_EQ(ui::MeterLevelX(0, 96), 72);
    EXPECT_EQ(ui::MeterLevelX(12, 96), 96);
    // (-15 + 36) * 97 / 48 is 42.4, which is truncated to 42.
    EXPECT_EQ(ui::MeterLevelX(-15, 97), 42);
    const int tops[] = {0, 3, 6, 10};
    // Band k of 3 in 10 pixels starts at 10 * k / 3, truncated; the k = 3 entry gives the bottom
    // edge.
    for (int k = 0; k <= 3; ++k) EXPECT_EQ(ui::MeterBandTop(k, 3, 10), tops[k]) << k;
}

// --- Controls in a dialog ---

class DBControlsTest : public UiTest {
  protected:
    // Both classes are registered before the dialog is created, so the custom class names in the
    // template can resolve. A qobject_cast that yields null, meaning a control is missing or of
    // another class, fails the test here.
    void SetUp() override {
        ui::LDBEdit::Register();
        ui::LDBDisplay::Register();
        ASSERT_TRUE(ui::CreateModeless(m_dialog, nullptr, DBTemplate()));
        m_edit = qobject_cast<ui::LDBEdit*>(m_dialog.Control(kDBEditId));
        m_framedEdit = qobject_cast<ui::LDBEdit*>(m_dialog.Control(kFramedDBEditId));
        m_meter = qobject_cast<ui::LDBDisplay*>(m_dialog.Control(kMeterId));
        m_framedMeter = qobject_cast<ui::LDBDisplay*>(m_dialog.Control(kFramedMeterId));
        ASSERT_TRUE(m_edit && m_framedEdit && m_meter && m_framedMeter);
        // Slider 96 pixels wide after the 32-pixel edit box (and the frame).
        m_edit->resize(128, 16);
        // The framed edit gets 2 extra pixels each way for its frame, so its slider is still 96
        // wide, running from 33 to 129.
        m_framedEdit->resize(130, 18);
        m_meter->resize(96, 16);
        // The framed meter gets one extra column and row, which hold the white highlight checked
        // later, leaving 96 by 16 for the bars.
        m_framedMeter->resize(97, 17);
    }
    // The dialog's window is destroyed before the base fixture's own teardown runs.
    void TearDown() override {
        m_dialog.DestroyWindow();
        UiTest::TearDown();
    }
    // Notifications are posted: deliver them.
    size_t Notifications(int id) {
        // Posted notifications are recorded only once the dispatcher delivers them. The count is
        // the number of recorded entries matching that control's command string.
        platform::MainDispatcher().Pump();
        return m_dialog.Count("command " + std::to_string(id) + " 768");
    }
    // Sends a synthetic mouse event straight to m_edit at (x, 8). The left button is the event's
    // button and buttons is the held state, so a move with Qt::NoButton is not a drag.
    void Mouse(QEvent::Type type, int x, Qt::MouseButtons buttons) {
        const QPointF at(x, 8);
        QMouseEvent event(type, at, m_edit->mapToGlobal(at), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(m_edit, &event);
    }

    // Records the calls made on it; Notifications counts these records and tests clear them.
    RecordingModeless m_dialog;
    ui::LDBEdit* m_edit = nullptr;
    ui::LDBEdit* m_framedEdit = nullptr;
    ui::LDBDisplay* m_meter = nullptr;
    ui::LDBDisplay* m_framedMeter = nullptr;
};

// Register returns false because SetUp already registered both classes. A fresh edit starts with
// the default -36..12 range.
TEST_F(DBControlsTest, ClassesRegisterOnce) {
    EXPECT_FALSE(ui::LDBEdit::Register());
    EXPECT_FALSE(ui::LDBDisplay::Register());
    EXPECT_EQ(m_edit->Minimum(), -36);
    EXPECT_EQ(m_edit->Maximum(), 12);
}

TEST_F(DBControlsTest, TypedTextSetsTheLimitedValueAndNotifies) {
    struct Case {
        const char* typed;
        int value;
        bool notified;
    };
    const Case cases[] = {
        {"--dB", -36, true},  // −127 is below the range
        {"-15dB", -15, true}, {"12", 12, true},
        {"40dB", 12, true},   {"5dB   7", 5, true},  // only the first six characters count
        {"0dB", 0, false},                           // no change from 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Reset to 0 and drain any notification that SetValue or the previous case left posted, so
        // each case counts only its own.
        m_edit->SetValue(0);
        Notifications(kDBEditId);
        m_dialog.calls.clear();
        // Selecting everything makes the typed text replace the old text instead of joining it.
        m_edit->EditBox()->selectAll();
        QTest::keyClicks(m_edit->EditBox(), c.typed);
        EXPECT_EQ(m_edit->Value(), c.value);
        EXPECT_EQ(m_edit->EditBox()->text(), c.typed) << "the text stays as typed";
        EXPECT_EQ(Notifications(kDBEditId) > 0, c.notified);
    }
}

// SetValue clamps to the range and rewrites the text in the "NdB" form, whereas typed text is kept
// exactly as typed.
TEST_F(DBControlsTest, SettingTheValueLimitsItWritesTheTextAndDoesNotNotify) {
    const std::tuple<int, int, const char*> cases[] = {
        {-15, -15, "-15dB"}, {0, 0, "0dB"}, {40, 12, "12dB"}, {-127, -36, "-36dB"}};
    for (const auto& [set, value, text] : cases) {
        SCOPED_TRACE(set);
        m_edit->SetValue(set);
        EXPECT_EQ(m_edit->Value(), value);
        EXPECT_EQ(m_edit->EditBox()->text(), text);
    }
    // None of the SetValue calls posts a notification, not even the clamped ones.
    EXPECT_EQ(Notifications(kDBEditId), 0u);
    // The clamp follows the current range: after SetRange(-60, 0), a value of -127 lands on -60.
    m_edit->SetRange(-60, 0);
    m_edit->SetValue(-127);
    EXPECT_EQ(m_edit->Value(), -60);
}

// At 2 pixels per dB from x = 32: pressing at 80 gives -12, dragging to 104 gives 0, and anything
// past 128 clamps to 12.
TEST_F(DBControlsTest, DraggingOnTheSliderSetsTheValueUnderThePointer) {
    m_edit->SetValue(-36);
    Mouse(QEvent::MouseButtonPress, 80, Qt::LeftButton);
    EXPECT_EQ(m_edit->Value(), -12);
    Mouse(QEvent::MouseMove, 104, Qt::LeftButton);
    EXPECT_EQ(m_edit->Value(), 0);
    EXPECT_EQ(m_edit->EditBox()->text(), "0dB");
    Mouse(QEvent::MouseMove, 300, Qt::LeftButton);
    EXPECT_EQ(m_edit->Value(), 12);
    Mouse(QEvent::MouseMove, 300, Qt::LeftButton);  // no change, no notification
    Mouse(QEvent::MouseButtonRelease, 300, Qt::NoButton);
    Mouse(QEvent::MouseMove, 40, Qt::NoButton);
    EXPECT_EQ(m_edit->Value(), 12) << "moves after the release do nothing";
    // There are three notifications: the press, the move to 104 and the move to 300. The repeated
    // move, the release and the late move add none.
    EXPECT_EQ(Notifications(kDBEditId), 3u);
}

// --- Painting ---

enum class Colour { kGreen, kRed, kBlack, kGrey, kOther };

// Matches exact RGB values only; any other shade, such as the thumb's colours, is classed as
// kOther.
Colour EditColour(QRgb pixel) {
    const QColor c(pixel);
    if (c == QColor(0, 128, 0)) return Colour::kGreen;
    if (c == QColor(192, 0, 0)) return Colour::kRed;
    if (c == QColor(0, 0, 0)) return Colour::kBlack;
    if (c == QColor(128, 128, 128)) return Colour::kGrey;
    return Colour::kOther;
}

// A half-open run of pixels on one row, all expected to be one colour.
struct Span {
    int from;
    int to;  // exclusive
    Colour colour;
};

// Values map at 2 pixels per dB: -15 dB sits at 74 with its thumb at 73..75, and +6 dB sits at
// 116, with red from 0 dB (104) up to the thumb at 115. The spans leave out the thumb's three
// pixels.
TEST_F(DBControlsTest, SliderIsDrawnGreenRedAndBlackAroundTheThumb) {
    struct Case {
        const char* name;
        bool framed;
        bool enabled;
        int value;
        std::vector<Span> spans;
    };
    // Unframed: x0 = 32, 0 dB at 104, right edge 128. Framed: everything one pixel right.
    const Case cases[] = {
        {"0 dB: green to three quarters, no red",
         false,
         true,
         0,
         {{32, 103, Colour::kGreen}, {106, 128, Colour::kBlack}}},
        {"-15 dB", false, true, -15, {{32, 73, Colour::kGreen}, {76, 128, Colour::kBlack}}},
        {"+6 dB",
         false,
         true,
         6,
         {{32, 104, Colour::kGreen}, {104, 115, Colour::kRed}, {118, 128, Colour::kBlack}}},
        {"+12 dB: full, the thumb kept inside",
         false,
         true,
         12,
         {{32, 104, Colour::kGreen}, {104, 122, Colour::kRed}, {125, 128, Colour::kRed}}},
        {"disabled", false, false, 6, {{32, 115, Colour::kGrey}, {118, 128, Colour::kGrey}}},
        {"framed 0 dB", true, true, 0, {{33, 104, Colour::kGreen}, {107, 129, Colour::kBlack}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::LDBEdit* edit = c.framed ? m_framedEdit : m_edit;
        edit->setEnabled(c.enabled);
        edit->SetValue(c.value);
        // Grab the rendered widget and examine one row through the middle of the slider.
        const QImage image = edit->grab().toImage();
        const int y = image.height() / 2;
        // Red is counted across the whole slider, not just inside the spans, so red showing
        // outside the expected runs makes the totals differ.
        int red = 0;
        for (int x = edit->SliderLeft(); x < image.width(); ++x)
            red += EditColour(image.pixel(x, y)) == Colour::kRed;
        int expectedRed = 0;
        for (const Span& span : c.spans) {
            if (span.colour == Colour::kRed) expectedRed += span.to - span.from;
            // ASSERT_EQ stops the case at the first mismatching pixel.
            for (int x = span.from; x < span.to; ++x)
                ASSERT_EQ(EditColour(image.pixel(x, y)), span.colour) << "x = " << x;
        }
        EXPECT_EQ(red, expectedRed);
        // The thumb: white on its left, light grey, black on its right.
        const int thumb = ui::SliderThumbLeft(
            ui::SliderPosition(c.value, -36, 12, edit->SliderLeft(), edit->SliderWidth()),
            edit->SliderLeft() + edit->SliderWidth());
        EXPECT_EQ(QColor(image.pixel(thumb, y)), QColor(Qt::white));
        EXPECT_EQ(QColor(image.pixel(thumb + 1, y)), QColor(192, 192, 192));
        EXPECT_EQ(QColor(image.pixel(thumb + 2, y)), QColor(Qt::black));
        // A framed edit has a grey top-left corner and a white bottom-right corner.
        if (c.framed) {
            EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(128, 128, 128));
            EXPECT_EQ(QColor(image.pixel(image.width() - 1, image.height() - 1)),
                      QColor(Qt::white));
        }
        // Re-enable the edit so the disabled case does not carry over into a later case that uses
        // the same edit.
        edit->setEnabled(true);
    }
}

// Classifies a pixel as green or red when that channel exceeds both others by more than 60, so any
// such shade counts. Only exact mid grey is kGrey, and any pixel with all channels under 24 is
// kBlack.
Colour MeterColour(QRgb pixel) {
    const QColor c(pixel);
    if (c == QColor(128, 128, 128)) return Colour::kGrey;
    if (c.red() < 24 && c.green() < 24 && c.blue() < 24) return Colour::kBlack;
    if (c.green() > c.red() + 60 && c.green() > c.blue() + 60) return Colour::kGreen;
    if (c.red() > c.green() + 60 && c.red() > c.blue() + 60) return Colour::kRed;
    return Colour::kOther;
}

// Builds a record whose channel count is the list length, with each level narrowed to int8_t, so
// values outside -128..127 do not survive the cast.
audio::LevelRecord Levels(std::initializer_list<int> levels) {
    audio::LevelRecord record;
    record.channels = static_cast<uint8_t>(levels.size());
    size_t k = 0;
    for (const int level : levels) record.levels[k++] = static_cast<int8_t>(level);
    return record;
}

// The colour of every pixel of rows [top, bottom) in columns [from, to).
void ExpectBand(const QImage& image, int top, int bottom, int from, int to, Colour colour) {
    // ASSERT_EQ returns from this helper at the first wrong pixel, so a bad band is reported once
    // rather than for every pixel.
    for (int y = top; y < bottom; ++y)
        for (int x = from; x < to; ++x)
            ASSERT_EQ(MeterColour(image.pixel(x, y)), colour) << "x = " << x << ", y = " << y;
}

// An empty record and a disabled meter both paint the whole 96 by 16 area grey.
TEST_F(DBControlsTest, MeterWithoutChannelsOrDisabledIsPlainGrey) {
    m_meter->UpdateMeter(Levels({}));
    ExpectBand(m_meter->grab().toImage(), 0, 16, 0, 96, Colour::kGrey);
    m_meter->UpdateMeter(Levels({0, 0}));
    m_meter->setEnabled(false);
    ExpectBand(m_meter->grab().toImage(), 0, 16, 0, 96, Colour::kGrey);
}

// Levels are clamped to -36..12 on the way in. With two channels each band is 8 rows: the first is
// all black, and the second is green up to 0 dB at 72 and red beyond it.
TEST_F(DBControlsTest, MeterLevelsBeyondTheScaleShowEmptyAndFullBands) {
    m_meter->UpdateMeter(Levels({-60, 20}));
    EXPECT_EQ(m_meter->Level(0), -36);
    EXPECT_EQ(m_meter->Level(1), 12);
    const QImage image = m_meter->grab().toImage();
    ExpectBand(image, 0, 8, 0, 96, Colour::kBlack);
    ExpectBand(image, 8, 16, 0, 72, Colour::kGreen);
    ExpectBand(image, 8, 16, 72, 96, Colour::kRed);
}

TEST_F(DBControlsTest, MeterShowsAtMostEightChannels) {
    // Channel k at −36 + 6k dB; the ninth and tenth are dropped.
    m_meter->UpdateMeter(Levels({-36, -30, -24, -18, -12, -6, 0, 6, 12, 12}));
    EXPECT_EQ(m_meter->Channels(), 8);
    const QImage image = m_meter->grab().toImage();
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        // Eight bands in 16 rows take 2 rows each.
        const int top = 2 * k;
        const int level = -36 + 6 * k;
        // Green runs up to the level or 0 dB, whichever is lower; red covers only 72 up to a
        // positive level; black fills from the higher of the level and 0 dB to the end. For k = 7,
        // +6 dB gives green to 72, red to 84 and black after that.
        const int x = ui::MeterLevelX(std::min(level, 0), 96);
        ExpectBand(image, top, top + 2, 0, x, Colour::kGreen);
        if (level > 0) {
            ExpectBand(image, top, top + 2, 72, ui::MeterLevelX(level, 96), Colour::kRed);
        }
        ExpectBand(image, top, top + 2, ui::MeterLevelX(std::max(level, 0), 96), 96,
                   Colour::kBlack);
    }
}

// At full level the bars fill the inner 96 by 16 area, while row 16 and column 96 stay white.
TEST_F(DBControlsTest, FramedMeterKeepsItsBarsInsideTheHighlight) {
    m_framedMeter->UpdateMeter(Levels({12}));
    const QImage image = m_framedMeter->grab().toImage();
    ExpectBand(image, 0, 16, 0, 72, Colour::kGreen);
    ExpectBand(image, 0, 16, 72, 96, Colour::kRed);
    for (int x = 0; x < 97; ++x) EXPECT_EQ(QColor(image.pixel(x, 16)), QColor(Qt::white));
    for (int y = 0; y < 17; ++y) EXPECT_EQ(QColor(image.pixel(96, y)), QColor(Qt::white));
}

// Only the latest record counts: -18 dB is 18 dB above the floor, which is 36 pixels, and the rest
// is black.
TEST_F(DBControlsTest, MeterUpdatesAsLevelsChange) {
    m_meter->UpdateMeter(Levels({0}));
    m_meter->UpdateMeter(Levels({-18}));
    const QImage image = m_meter->grab().toImage();
    ExpectBand(image, 0, 16, 0, 36, Colour::kGreen);
    ExpectBand(image, 0, 16, 36, 96, Colour::kBlack);
}

}  // namespace
}  // namespace ui_test
