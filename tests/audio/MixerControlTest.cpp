/*
 * Tests the mixer control functions against a fake backend whose mixers write every call into a
 * shared Card. Each test fills a Card, gives it to a FakeBackend (or passes null to model a card
 * without a mixer), and calls one function with a device, a line and a level. It then checks which
 * mixers were opened and what values reached the card. The level-to-value table checked first
 * supplies the expected values for the later tests.
 */
#include "audio/MixerControl.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using platform::audio::AudioBackend;
using platform::audio::CaptureDevice;
using platform::audio::DeviceInfo;
using platform::audio::Mixer;
using platform::audio::PcmFormat;
using platform::audio::PlaybackDevice;

// What a card's mixer holds after the calls.
struct Card {
    // Returned as-is by InputLines, so the line count and the names come from this vector.
    std::vector<std::string> lines;
    std::optional<uint16_t> recordMaster;
    std::optional<int> selected;
    // Keyed by line index, so a map comparison fails if any line is set that the test does not
    // expect.
    std::map<int, std::pair<uint16_t, bool>> lineSettings;  // value, switched on
    std::optional<uint16_t> playbackMaster;
    std::optional<uint16_t> waveOutput;
    // Bumped by every setter, so zero means nothing at all was written to the card.
    int changes = 0;
};

class FakeMixer : public Mixer {
  public:
    // Holds a reference, so the Card must outlive every mixer made from it. Each setter returns
    // true, so failing mixer calls are not exercised here.
    explicit FakeMixer(Card& card) : m_card(card) {}
    std::vector<std::string> InputLines() override { return m_card.lines; }
    bool SetRecordMaster(uint16_t value) override {
        ++m_card.changes;
        m_card.recordMaster = value;
        return true;
    }
    bool SelectInputLine(int line) override {
        ++m_card.changes;
        m_card.selected = line;
        return true;
    }
    bool SetInputLine(int line, uint16_t value, bool on) override {
        ++m_card.changes;
        m_card.lineSettings[line] = {value, on};
        return true;
    }
    bool SetPlaybackMaster(uint16_t value) override {
        ++m_card.changes;
        m_card.playbackMaster = value;
        return true;
    }
    bool SetWaveOutput(uint16_t value) override {
        ++m_card.changes;
        m_card.waveOutput = value;
        return true;
    }

  private:
    Card& m_card;
};

// Devices without sound; every device number leads to the one card, or to no mixer at all.
class FakeBackend : public AudioBackend {
  public:
    // A null card makes both mixer openers return nullptr. The device numbers asked for are still
    // recorded.
    explicit FakeBackend(Card* card) : m_card(card) {}
    std::vector<DeviceInfo> CaptureDevices() override { return {}; }
    std::vector<DeviceInfo> PlaybackDevices() override { return {}; }
    std::unique_ptr<CaptureDevice> OpenCapture(int, PcmFormat, platform::Dispatcher&,
                                               platform::EndpointId) override {
        return nullptr;
    }
    std::unique_ptr<PlaybackDevice> OpenPlayback(int, PcmFormat, platform::Event&) override {
        return nullptr;
    }
    std::unique_ptr<Mixer> OpenCaptureMixer(int device) override {
        // Recording before the null check lets tests tell a mixer never asked for from one asked
        // for but missing.
        captureMixersOpened.push_back(device);
        return m_card ? std::make_unique<FakeMixer>(*m_card) : nullptr;
    }
    std::unique_ptr<Mixer> OpenPlaybackMixer(int device) override {
        playbackMixersOpened.push_back(device);
        return m_card ? std::make_unique<FakeMixer>(*m_card) : nullptr;
    }

    std::vector<int> captureMixersOpened;
    std::vector<int> playbackMixersOpened;

  private:
    Card* m_card;
};

TEST(MixerValueForLevel, Table) {
    // Below the ends the value is (level + 36) × 1424. For example, -35 gives 1424, 0 gives 36 ×
    // 1424 = 51264, and 10 gives 46 × 1424 = 65504. Levels at or below -36 give 0, and levels at
    // or above 11 give 65535.
    const std::pair<int, uint16_t> cases[] = {
        {-127, 0},  {-40, 0},    {-36, 0},    {-35, 1424}, {-1, 49840},
        {0, 51264}, {10, 65504}, {11, 65535}, {12, 65535}, {127, 65535},
    };
    for (const auto& [level, value] : cases) {
        SCOPED_TRACE(level);
        EXPECT_EQ(audio::MixerValueForLevel(level), value);
    }
}

TEST(SetRecordSource, SelectsOnlyTheChosenLineAtTheLevel) {
    struct Case {
        int level;
        uint16_t value;
    };
    for (const Case c : {Case{0, 51264}, Case{-35, 1424}, Case{-40, 0}}) {
        SCOPED_TRACE(c.level);
        Card card;
        card.lines = {"Mic", "Line", "CD", "Aux"};
        FakeBackend backend(&card);
        audio::SetRecordSource(3, 2, c.level, backend);

        EXPECT_EQ(backend.captureMixersOpened, std::vector<int>{3});
        EXPECT_TRUE(backend.playbackMixersOpened.empty());
        EXPECT_EQ(card.recordMaster, c.value);
        EXPECT_EQ(card.selected, 2);
        const std::map<int, std::pair<uint16_t, bool>> expected = {
            {0, {0, false}}, {1, {0, false}}, {2, {c.value, true}}, {3, {0, false}}};
        EXPECT_EQ(card.lineSettings, expected);
        EXPECT_FALSE(card.playbackMaster.has_value());
    }
}

TEST(SetRecordSource, LeavesTheMixerAloneWithoutDeviceLineOrMixer) {
    struct Case {
        const char* what;
        int device;
        int line;
        bool hasMixer;
        bool opensMixer;
    };
    const Case cases[] = {
        {"no device chosen", -1, 0, true, false},
        {"negative device", -5, 1, true, false},
        {"system record mixer line", 0, -1, true, false},
        {"line beyond the card's", 0, 3, true, true},
        {"card without mixer", 0, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Card card;
        card.lines = {"Mic", "Line", "CD"};
        FakeBackend backend(c.hasMixer ? &card : nullptr);
        audio::SetRecordSource(c.device, c.line, 0, backend);
        EXPECT_EQ(card.changes, 0);
        EXPECT_EQ(backend.captureMixersOpened.size(), c.opensMixer ? 1u : 0u);
    }
}

TEST(SetPlaybackLevel, SetsMasterToLevelAndProgramSoundToLevelPlusOffset) {
    struct Case {
        int level;
        int offset;
        uint16_t master;
        uint16_t wave;
    };
    // The master takes the level alone, and the wave output takes level plus offset. For example,
    // 0 + -10 gives -10, which maps to 26 × 1424 = 37024. Also -30 + 12 gives -18, which maps to
    // 18 × 1424 = 25632, while the master's -30 gives 6 × 1424 = 8544.
    const Case cases[] = {
        {0, 0, 51264, 51264},   {-6, 0, 42720, 42720},    {0, -10, 51264, 37024},
        {-30, 12, 8544, 25632}, {100, 100, 65535, 65535}, {-100, -100, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " dB + " << c.offset);
        Card card;
        FakeBackend backend(&card);
        audio::SetPlaybackLevel(1, c.offset, c.level, backend);
        EXPECT_EQ(backend.playbackMixersOpened, std::vector<int>{1});
        EXPECT_EQ(card.playbackMaster, c.master);
        EXPECT_EQ(card.waveOutput, c.wave);
        EXPECT_FALSE(card.recordMaster.has_value());
    }
}

TEST(SetPlaybackLevel, NothingWithoutDeviceOrMixer) {
    Card card;
    FakeBackend noDevice(&card);
    audio::SetPlaybackLevel(-1, 0, 0, noDevice);
    EXPECT_TRUE(noDevice.playbackMixersOpened.empty());
    EXPECT_EQ(card.changes, 0);

    FakeBackend noMixer(nullptr);
    // Only the open attempt can be checked here, since no mixer exists to record settings.
    audio::SetPlaybackLevel(0, 0, 0, noMixer);
    EXPECT_EQ(noMixer.playbackMixersOpened, std::vector<int>{0});
}

TEST(CountInputLines, CountsTheCardsInputsUpTo127) {
    Card three;
    three.lines = {"Mic", "Line", "CD"};
    FakeBackend backend(&three);
    EXPECT_EQ(audio::CountInputLines(0, backend), 3);
    // Device -1 gives 0 without opening a mixer, which is why only device 0 appears in the list
    // below.
    EXPECT_EQ(audio::CountInputLines(-1, backend), 0);
    EXPECT_EQ(backend.captureMixersOpened, std::vector<int>{0}) << "no device, no mixer";

    Card many;
    many.lines.assign(200, "Input");
    FakeBackend manyBackend(&many);
    // Two hundred lines are capped at 127.
    EXPECT_EQ(audio::CountInputLines(0, manyBackend), 127);

    FakeBackend noMixer(nullptr);
    EXPECT_EQ(audio::CountInputLines(0, noMixer), 0);
}

TEST(GetInputLineName, NamesLinesAndTheSystemRecordMixer) {
    Card card;
    // The 40-byte name is cut to 31 bytes. Cutting this one at 31 would split the two-byte
    // character, so it comes back as the 30 x's alone.
    card.lines = {"Mic", std::string(40, 'L'),
                  // the cut at byte 31 falls inside the two-byte "é"
                  std::string(30, 'x') + "\xC3\xA9" + "tail"};
    FakeBackend backend(&card);
    FakeBackend noMixer(nullptr);

    struct Case {
        AudioBackend* backend;
        int device;
        int line;
        std::string name;
    };
    // Line -1 names the system record mixer even with no device or no mixer. A line past the
    // card's, a line below -1, a missing device or a missing mixer all give an empty name.
    const Case cases[] = {
        {&backend, 0, -1, "System Record Mixer"},
        {&backend, -1, -1, "System Record Mixer"},
        {&noMixer, 0, -1, "System Record Mixer"},
        {&backend, 0, 0, "Mic"},
        {&backend, 0, 1, std::string(31, 'L')},
        {&backend, 0, 2, std::string(30, 'x')},
        {&backend, 0, 3, ""},
        {&backend, 0, -2, ""},
        {&backend, -1, 0, ""},
        {&noMixer, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "device " << c.device << " line " << c.line);
        EXPECT_EQ(audio::GetInputLineName(c.device, c.line, *c.backend), c.name);
    }
}

}  // namespace
