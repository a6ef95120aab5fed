#pragma once

#include <string>
#include <string_view>

namespace platform::audio {

// The mixer (control device) of the card behind a PCM name: "hw:CARD=PCH" for any name that
// names its card ("front:CARD=PCH,DEV=0", "plughw:CARD=PCH"), "hw:1" for "hw:1,0" and
// "plughw:1", "default" for the default devices. Empty for names that say nothing about a
// card (a software device of the configuration): such devices have no mixer of their own.
std::string AlsaMixerName(std::string_view pcmId);

}  // namespace platform::audio
