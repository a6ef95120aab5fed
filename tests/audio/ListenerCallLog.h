#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "audio/LevelRecord.h"

namespace testing_support {

// Every call a recorder or player listener receives as a line of text, so that a whole
// sequence compares at once: "position 1000", "levels 0 -15", … Each call must carry the
// cookie the listener was registered with.
class ListenerCallLog {
  public:
    using Calls = std::vector<std::string>;

    explicit ListenerCallLog(uint32_t cookie) : m_cookie(cookie) {}
    Calls Take() { return std::exchange(calls, {}); }

    Calls calls;

  protected:
    void Note(uint32_t cookie, std::string line) {
        EXPECT_EQ(cookie, m_cookie) << line;
        calls.push_back(std::move(line));
    }
    void NotePosition(uint32_t cookie, int64_t ticks) {
        Note(cookie, "position " + std::to_string(ticks));
    }
    void NoteLevels(uint32_t cookie, const audio::LevelRecord& levels) {
        std::string line = "levels";
        for (int c = 0; c < levels.channels; ++c) line += " " + std::to_string(levels.levels[c]);
        Note(cookie, line);
    }

  private:
    uint32_t m_cookie;
};

}  // namespace testing_support
