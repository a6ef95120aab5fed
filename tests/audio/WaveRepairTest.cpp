#include "audio/WaveRepair.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "WaveBytes.h"
#include "support/TestFolder.h"

namespace {

using audio::WaveRepair;
using testing_support::ReadFile;
using testing_support::TestFolder;
using testing_support::WriteFile;
using namespace wave_bytes;

// A WAV file whose RIFF and data sizes claim `claimed` bytes of data whatever `data` holds, as
// a recording cut short leaves it.
std::string Claiming(uint16_t channels, uint16_t bits, uint32_t claimed, const std::string& data) {
    const std::string format = Chunk("fmt ", FormatRecord(1, channels, 8000, bits));
    return "RIFF" + Le32(static_cast<uint32_t>(4 + format.size() + 8) + claimed) + "WAVE" + format +
           "data" + Le32(claimed) + data;
}

TEST(WaveRepair, AHeaderIsCutDownToTheWholeFramesTheFileHolds) {
    const std::string frames = Pcm16({1, -1, 2, -2, 3, -3});  // three stereo frames
    const std::string finished = PcmWave(2, 8000, 16, frames);
    struct Case {
        const char* what;
        std::string before;
        WaveRepair result;
        std::optional<std::string> after;  // nothing: no file
    };
    const Case cases[] = {
        {"a cut recording", Claiming(2, 16, 512000, frames), WaveRepair::kRepaired,
         Claiming(2, 16, 12, frames)},
        {"a part frame at the end", Claiming(2, 16, 512000, frames + "\x01\x02\x03"),
         WaveRepair::kRepaired, Claiming(2, 16, 12, frames)},
        {"a size left open by a streaming writer", Claiming(1, 16, 0xFFFFFFFF, frames),
         WaveRepair::kRepaired, Claiming(1, 16, 12, frames)},
        {"behind a chunk of another form", Chunk("RIFF", "XXXXabcd") + Claiming(2, 16, 400, frames),
         WaveRepair::kRepaired, Chunk("RIFF", "XXXXabcd") + Claiming(2, 16, 12, frames)},
        {"a finished file", finished, WaveRepair::kWhole, finished},
        {"a chunk after the data",
         Riff("WAVE", Chunk("fmt ", FormatRecord(1, 2, 8000, 16)) + Chunk("data", frames) +
                          Chunk("LIST", "info")),
         WaveRepair::kWhole, std::nullopt},
        {"a header cut off", finished.substr(0, 30), WaveRepair::kNotWave, finished.substr(0, 30)},
        {"not a sound file", "hello", WaveRepair::kNotWave, "hello"},
        {"no file", "", WaveRepair::kNotWave, std::nullopt},
    };
    TestFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.Path(std::string(c.what) + ".wav");
        if (!c.before.empty()) WriteFile(path, c.before);
        EXPECT_EQ(audio::RepairWaveLength(path), c.result);
        if (c.before.empty()) {
            EXPECT_FALSE(std::filesystem::exists(path));
        } else {
            EXPECT_EQ(ReadFile(path), c.after.value_or(c.before));
        }
    }
}

}  // namespace
