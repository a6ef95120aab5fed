/*
 * Checks three ALSA naming helpers against tables of inputs, each row under SCOPED_TRACE so a
 * failure names its input. AlsaMixerName turns a PCM device name into the mixer name of its card.
 * PlugDeviceName wraps a device id in the plug layer unless it already uses one. OpenAlsaMixer
 * returns null for a card that cannot be opened.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/audio/alsa/AlsaMixer.h"
#include "platform/audio/alsa/AlsaMixerName.h"
#include "platform/audio/alsa/AlsaPcm.h"

namespace {

using platform::audio::AlsaMixerName;
using platform::audio::PlugDeviceName;

// The rows give the rules. "default" and a bare "sysdefault" give "default". A CARD= argument, in
// any position and with its quotes stripped, gives "hw:CARD=<card>". A positional card after hw or
// plughw gives "hw:<card>". Names with no card, and "default" with arguments, give an empty
// string.
TEST(AlsaMixerName, FindsTheCardBehindADeviceName) {
    struct Case {
        const char* pcm;
        const char* mixer;
    };
    const Case cases[] = {
        {"default", "default"},
        {"sysdefault", "default"},
        {"sysdefault:CARD=PCH", "hw:CARD=PCH"},
        {"hw:CARD=PCH,DEV=0", "hw:CARD=PCH"},
        {"front:CARD=Intel,DEV=0", "hw:CARD=Intel"},
        {"surround51:CARD=Intel,DEV=0", "hw:CARD=Intel"},
        {"dsnoop:DEV=0,CARD=1", "hw:CARD=1"},  // arguments in any order
        {"plughw:CARD=\"USB Mic\",DEV=0", "hw:CARD=USB Mic"},
        {"hw:1,0", "hw:1"},
        {"plughw:2", "hw:2"},
        {"hw:PCH,0", "hw:PCH"},
        {"pulse", ""},
        {"orvane_test_in", ""},
        {"default:foo", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcm);
        EXPECT_EQ(AlsaMixerName(c.pcm), c.mixer);
    }
}

// Ids already under "plug:" or "plughw:" stay as they are. Any other id, even "plugged_in", is
// quoted inside plug:'...'.
TEST(PlugDeviceName, WrapsDevicesInThePlugLayerOnce) {
    struct Case {
        const char* id;
        const char* name;
    };
    const Case cases[] = {
        {"default", "plug:'default'"},
        {"hw:CARD=PCH,DEV=0", "plug:'hw:CARD=PCH,DEV=0'"},
        {"plughw:CARD=PCH,DEV=0", "plughw:CARD=PCH,DEV=0"},
        {"plug:dmix", "plug:dmix"},
        {"plugged_in", "plug:'plugged_in'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(PlugDeviceName(c.id), c.name);
    }
}

TEST(OpenAlsaMixer, NothingForACardThatIsNotThere) {
    EXPECT_EQ(platform::audio::OpenAlsaMixer("hw:CARD=OrvaneNoSuchCard"), nullptr);
    // An empty name gets null as well, the same as an unknown card.
    EXPECT_EQ(platform::audio::OpenAlsaMixer(""), nullptr);
}

}  // namespace
