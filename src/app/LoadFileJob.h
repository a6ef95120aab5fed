#pragma once

#include <cstdint>
#include <string>

#include "import/LoadAudioFile.h"
#include "store/Installation.h"
#include "ui/LProgressDialog.h"

namespace app {

// Loads one WAV or MP3 file as a new dictation of the user under the "Load File" progress
// window ("Loading File", "Please wait..."); Cancel stops the copy and removes what it made.
// Run returns the new dictation's number, 0 when loading failed or was cancelled.
class LoadFileJob final : public ui::LProgressDialog {
  public:
    LoadFileJob(const store::CurrentUserRecord& user, std::string path);

    uint32_t DoWork() override;

    // After a run that returned 0: whether the file itself could not be loaded (rather than
    // the author cancelling), and why.
    bool FileFailed() const { return m_started && !m_cancelled; }
    std::string FailureText() const { return import::LoadFailureText(m_outcome); }

  private:
    const store::CurrentUserRecord& m_user;
    const std::string m_path;
    bool m_started = false;
    bool m_cancelled = false;
    import::LoadOutcome m_outcome;
};

}  // namespace app
