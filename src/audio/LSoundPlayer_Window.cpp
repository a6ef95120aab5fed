/*
 * Passes the worker's notify message on to the player's OnNotify; other messages are dropped.
 */
#include "audio/LSoundPlayer_Window.h"

#include "audio/SoundPlayer.h"

namespace audio {

void LSoundPlayer_Window::HandleMessage(const platform::Message& message) {
    if (message.message == kPlayerNotifyMessage) m_player.OnNotify();
}

}  // namespace audio
