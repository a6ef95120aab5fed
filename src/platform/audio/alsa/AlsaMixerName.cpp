/*
 * Derives the control device of a card from a PCM id. It looks first for a CARD= argument under
 * any device name, then for the card position of hw and plughw, then for the default devices given
 * without arguments. Any other name gives an empty string.
 */
#include "platform/audio/alsa/AlsaMixerName.h"

#include <cctype>

namespace platform::audio {

namespace {

std::string_view StripQuotes(std::string_view value) {
    // Only a matching pair is removed: "'PCH'" gives PCH, while "'PCH\"" is left as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

std::string AlsaMixerName(std::string_view pcmId) {
    // Without a colon, base is the whole id and arguments is empty.
    const size_t colon = pcmId.find(':');
    const std::string_view base = pcmId.substr(0, colon);
    const std::string_view arguments =
        colon == std::string_view::npos ? std::string_view() : pcmId.substr(colon + 1);

    // Named arguments: "CARD=PCH,DEV=0".
    for (size_t start = 0; start < arguments.size();) {
        size_t end = arguments.find(',', start);
        if (end == std::string_view::npos) end = arguments.size();
        const std::string_view argument = arguments.substr(start, end - start);
        // This works under any device name: "front:CARD=PCH,DEV=0" gives "hw:CARD=PCH". An empty
        // CARD= value is skipped and the search goes on.
        if (argument.substr(0, 5) == "CARD=") {
            const std::string_view card = StripQuotes(argument.substr(5));
            if (!card.empty()) return "hw:CARD=" + std::string(card);
        }
        start = end + 1;
    }
    // Positional arguments of the hardware devices: "hw:1,0", "plughw:1".
    if (base == "hw" || base == "plughw") {
        // The card is the text before the first comma: "hw:1,0" gives "1", so the result is
        // "hw:1".
        const std::string_view card = arguments.substr(0, arguments.find(','));
        if (AllDigits(card)) return "hw:" + std::string(card);
        // A card name such as "hw:PCH" gives "hw:PCH", while a named argument such as "hw:DEV=0"
        // gives nothing here.
        if (!card.empty() && card.find('=') == std::string_view::npos)
            return "hw:" + std::string(StripQuotes(card));
    }
    // "default:1" has a colon and falls through to empty; "default:CARD=PCH" was already handled
    // by the CARD= search.
    if (colon == std::string_view::npos && (base == "default" || base == "sysdefault"))
        return "default";
    return {};
}

}  // namespace platform::audio
