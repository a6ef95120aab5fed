#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "audio/WaveFile.h"
#include "store/Installation.h"
#include "support/TestFolder.h"

namespace testing_support {

// A user with empty Current and Sent folders in a fresh test folder.
class DictationTestUser {
  public:
    DictationTestUser() : m_user(store::UserRecordFor(m_folder.Path(), 3)) {
        store::CreateUserFolders(m_user);
    }
    const store::CurrentUserRecord& User() const { return m_user; }
    std::string Current(const std::string& name = {}) const { return m_user.currentFolder + name; }
    std::string Sent(const std::string& name = {}) const { return m_user.sentFolder + name; }

    // A 16-bit mono WAV file of `frames` frames of a ramp.
    static void WriteWave(const std::string& path, uint32_t rate, int64_t frames) {
        auto sink = audio::CreateWaveSink(path, rate, 0, 16, 1);
        std::vector<audio::Sample> block(audio::kMaxBlockFrames);
        for (int64_t done = 0; done < frames;) {
            const int n = static_cast<int>(std::min<int64_t>(frames - done, block.size()));
            for (int i = 0; i < n; ++i) block[static_cast<size_t>(i)] = ((done + i) % 1000) * 16;
            sink->Write(block.data(), n);
            done += n;
        }
    }

  private:
    TestFolder m_folder;
    store::CurrentUserRecord m_user;
};

}  // namespace testing_support
