#pragma once

#include <cstdint>

#include "platform/Dispatcher.h"

namespace audio {

class SoundPlayer;

// The private message the player's worker posts when it has news for the owner's thread.
inline constexpr uint32_t kPlayerNotifyMessage = 0x400;

// The player's hidden window: the endpoint on the owner's thread that carries the worker's
// pending notifications to the listener. Every other message is ignored.
class LSoundPlayer_Window final : public platform::MessageEndpoint {
  public:
    explicit LSoundPlayer_Window(SoundPlayer& player) : m_player(player) {}

    void HandleMessage(const platform::Message& message) override;

  private:
    SoundPlayer& m_player;
};

}  // namespace audio
