#pragma once

#include "platform/Dispatcher.h"

namespace audio {

class SoundRecorder;

// The recorder's hidden window: the endpoint on the owner's thread that the capture device
// posts its filled buffers to. Every other message is ignored.
class LSoundRecorder_Window final : public platform::MessageEndpoint {
  public:
    explicit LSoundRecorder_Window(SoundRecorder& recorder) : m_recorder(recorder) {}

    void HandleMessage(const platform::Message& message) override;

  private:
    SoundRecorder& m_recorder;
};

}  // namespace audio
