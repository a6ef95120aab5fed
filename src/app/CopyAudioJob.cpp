#include "app/CopyAudioJob.h"

#include <utility>

#include "import/CopyAudio.h"

namespace app {

CopyAudioJob::CopyAudioJob(audio::AudioSourcePtr source, audio::AudioSinkPtr sink, std::string text)
    : LProgressDialog("Load File"),
      m_source(std::move(source)),
      m_sink(std::move(sink)),
      m_text(std::move(text)) {}

uint32_t CopyAudioJob::DoWork() {
    SetText(m_text, 0);
    SetText("Please wait...", 1);
    SetProgress(0.0);
    m_result = import::CopyAudio(m_source, m_sink, [this](double fraction) {
        SetProgress(fraction);
        return !PumpMessages();
    });
    return m_result == audio::CopyResult::kCopied ? 1 : 0;
}

}  // namespace app
