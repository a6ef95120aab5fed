#include "app/LoadFileJob.h"

#include <utility>

#include "import/LoadAudioFile.h"

namespace app {

LoadFileJob::LoadFileJob(const store::CurrentUserRecord& user, std::string path)
    : LProgressDialog("Load File"), m_user(user), m_path(std::move(path)) {}

uint32_t LoadFileJob::DoWork() {
    m_started = true;
    m_cancelled = false;
    SetText("Loading File", 0);
    SetText("Please wait...", 1);
    SetProgress(0.0);
    m_outcome = import::LoadAudioFile(m_user, m_path, [this](double fraction) {
        SetProgress(fraction);
        m_cancelled = PumpMessages();
        return !m_cancelled;
    });
    return static_cast<uint32_t>(m_outcome.number);
}

}  // namespace app
