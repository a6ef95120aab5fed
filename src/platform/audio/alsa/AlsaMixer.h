#pragma once

#include <memory>
#include <string>

#include "platform/audio/Mixer.h"

namespace platform::audio {

// The simple mixer of one card ("hw:0", "hw:CARD=PCH", "default"); null when the card has no
// mixer or cannot be reached.
//
// Input lines are the items of the card's capture source selector when it has one ("Capture
// Source", "Input Source"), otherwise its capture controls other than the capture master
// ("Mic", "Line", "CD"). The record master is the control named "Capture"; the playback
// master is "Master" and the program sound is "PCM".
std::unique_ptr<Mixer> OpenAlsaMixer(const std::string& card);

}  // namespace platform::audio
