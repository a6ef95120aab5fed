#pragma once

#include <cstdint>
#include <string>

#include "audio/AudioSink.h"
#include "audio/AudioSource.h"
#include "audio/StreamCopy.h"
#include "ui/LProgressDialog.h"

namespace app {

// Copies a whole source into a sink, converted to the sink's channels, rate and full scale,
// under the "Load File" progress window: the first line shows the job's text, the second
// "Please wait...", the bar the share copied. Cancel stops the copy. Run returns 1 when the
// whole source was copied, else 0; Result says what happened. The caller finishes the sink.
class CopyAudioJob final : public ui::LProgressDialog {
  public:
    CopyAudioJob(audio::AudioSourcePtr source, audio::AudioSinkPtr sink, std::string text);

    uint32_t DoWork() override;

    // How the last run ended; kCancelled before any run and when the window was closed
    // before the copy began.
    audio::CopyResult Result() const { return m_result; }

  private:
    audio::AudioSourcePtr m_source;
    audio::AudioSinkPtr m_sink;
    std::string m_text;
    audio::CopyResult m_result = audio::CopyResult::kCancelled;
};

}  // namespace app
