#include <QAbstractButton>
#include <QComboBox>

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RecordingDialogs.h"
#include "audio/codec/CodecRegistry.h"
#include "audio/codec/FormatTags.h"
#include "audio/codec/PcmCodec.h"
#include "ui/ChooseWaveFormat.h"
#include "ui/ScopedDialogHost.h"
#include "ui/ScriptedDialogHost.h"

namespace ui_test {
namespace {

using namespace audio::codec;
using audio::WaveFormat;
using Chooser = ui::WaveFormatChooser;
using ModalRun = ui::ScriptedDialogHost::ModalRun;
using Buffer = std::array<uint8_t, 1024>;

WaveFormat Find(uint16_t tag, uint32_t rate, uint16_t channels) {
    for (const WaveFormat& format : ProducibleFormats(channels))
        if (format.formatTag == tag && format.samplesPerSec == rate) return format;
    ADD_FAILURE() << "no such format";
    return {};
}

Buffer BufferWith(const WaveFormat& format) {
    Buffer buffer{};
    const std::vector<uint8_t> record = audio::WaveFormatBytes(format);
    std::copy(record.begin(), record.end(), buffer.begin());
    return buffer;
}

QComboBox* Combo(ui::LDialog& dialog, int id) {
    return qobject_cast<QComboBox*>(dialog.Control(id));
}

std::vector<std::string> Items(ui::LDialog& dialog, int id) {
    std::vector<std::string> items;
    QComboBox* combo = Combo(dialog, id);
    for (int i = 0; combo && i < combo->count(); ++i)
        items.push_back(combo->itemText(i).toStdString());
    return items;
}

// Picks an entry as the user does, with the notification that follows.
void Choose(ui::LDialog& dialog, int id, const std::string& text) {
    QComboBox* combo = Combo(dialog, id);
    ASSERT_NE(combo, nullptr);
    const int index = combo->findText(QString::fromStdString(text));
    ASSERT_GE(index, 0) << text;
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

void Click(ui::LDialog& dialog, int id) {
    qobject_cast<QAbstractButton*>(dialog.Control(id))->click();
}

class ChooseWaveFormatTest : public UiTest {
  protected:
    // The dialog of the current run (the chooser makes its own).
    static ui::LDialog& Dialog(ModalRun& run) { return *run.dialog; }

    ui::ScriptedDialogHost m_host;
    ui::ScopedDialogHost m_scoped{m_host};
};

TEST_F(ChooseWaveFormatTest, OpensOnThePreviousChoiceAndOffersOnlyTheChannelsAsked) {
    Buffer buffer = BufferWith(Find(kTagGsm610, 8000, 1));
    std::string tag, attributes;
    std::vector<std::string> stereo;
    m_host.AnswerModalRun([&](ModalRun& run) {
        ui::LDialog& dialog = Dialog(run);
        tag = dialog.GetControlText(Chooser::kFormatTagId);
        attributes = dialog.GetControlText(Chooser::kAttributesId);
        for (const std::string& name : Items(dialog, Chooser::kFormatTagId)) {
            Choose(dialog, Chooser::kFormatTagId, name);
            for (const std::string& line : Items(dialog, Chooser::kAttributesId))
                if (line.find("Stereo") != std::string::npos) stereo.push_back(line);
        }
    });
    EXPECT_FALSE(ui::ChooseWaveFormat(nullptr, buffer, 1, "Select Wave File Format"));
    ASSERT_EQ(m_host.ModalRuns().size(), 1u);
    EXPECT_EQ(m_host.ModalRuns()[0].caption, "Select Wave File Format");
    EXPECT_EQ(tag, "GSM 6.10");
    EXPECT_EQ(attributes, "8.000 kHz, Mono, 1 KB/s");
    EXPECT_TRUE(stereo.empty()) << stereo.front();
    EXPECT_EQ(buffer, BufferWith(Find(kTagGsm610, 8000, 1))) << "a cancel changes nothing";
}

TEST_F(ChooseWaveFormatTest, AnotherFormatKeepsTheRateAndComesBackWhole) {
    Buffer buffer = BufferWith(Find(kTagALaw, 22050, 1));
    buffer[900] = 0x5A;  // the rest of the buffer is cleared
    m_host.AnswerModalRun([&](ModalRun& run) {
        ui::LDialog& dialog = Dialog(run);
        Choose(dialog, Chooser::kFormatTagId, "IMA ADPCM");
        EXPECT_EQ(dialog.GetControlText(Chooser::kAttributesId),
                  "22.050 kHz, 4 Bit, Mono, 10 KB/s");
        Choose(dialog, Chooser::kAttributesId, "11.025 kHz, 4 Bit, Mono, 5 KB/s");
        Click(dialog, ui::kIdOk);
    });
    ASSERT_TRUE(ui::ChooseWaveFormat(nullptr, buffer, 1, "Select Wave File Format"));
    EXPECT_EQ(buffer, BufferWith(Find(kTagImaAdpcm, 11025, 1)));
    EXPECT_TRUE(m_host.MessageBoxes().empty());
}

// A choice this computer cannot produce (here one made elsewhere, which the chooser keeps on
// offer) is refused, and the chooser opens again on the previous choice.
TEST_F(ChooseWaveFormatTest, AFormatWithoutCodecIsRefusedAndTheChooserReopens) {
    WaveFormat foreign = Find(kTagGsm610, 8000, 1);
    foreign.formatTag = 0x22;
    Buffer buffer = BufferWith(foreign);
    std::vector<std::string> shown;
    for (int run = 0; run < 2; ++run) {
        m_host.AnswerModalRun([&, run](ModalRun& modal) {
            ui::LDialog& dialog = Dialog(modal);
            shown.push_back(dialog.GetControlText(Chooser::kFormatTagId));
            if (run == 0) Click(dialog, ui::kIdOk);
        });
    }
    EXPECT_FALSE(ui::ChooseWaveFormat(nullptr, buffer, 1, "Select Wave File Format"));
    EXPECT_EQ(shown, (std::vector<std::string>{"Format 0x0022", "Format 0x0022"}));
    ASSERT_EQ(m_host.MessageBoxes().size(), 1u);
    EXPECT_EQ(m_host.MessageBoxes()[0].text,
              "The requested format is not available because the required CODEC is not "
              "installed on this computer.");
    EXPECT_EQ(m_host.MessageBoxes()[0].title, "Format Not Available");
    EXPECT_EQ(m_host.MessageBoxes()[0].style, ui::kMbOk | ui::kMbIconExclamation);
    EXPECT_EQ(buffer, BufferWith(foreign));
}

TEST_F(ChooseWaveFormatTest, AStereoChoiceBecomesTheSameFormatInMono) {
    Buffer buffer = BufferWith(Find(kTagMsAdpcm, 22050, 2));
    m_host.AnswerModalRun([&](ModalRun& run) { Click(Dialog(run), ui::kIdOk); });
    ASSERT_TRUE(ui::ChooseWaveFormat(nullptr, buffer, 1, "Select Wave File Format"));
    EXPECT_EQ(buffer, BufferWith(Find(kTagMsAdpcm, 22050, 1)));
}

}  // namespace
}  // namespace ui_test
