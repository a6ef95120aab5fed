#include "audio/mp3/BandLayout.h"

namespace audio::mp3 {

namespace {

// A mixed block codes its two lowest subbands as long blocks.
constexpr int kMixedLongLines = 36;
// Short bands of a mixed block start with band 3, which begins at line 12 of each window.
constexpr int kMixedFirstShortBand = 3;

}  // namespace

BandLayout MakeBandLayout(const BandTable& table, const GranuleInfo& g) {
    BandLayout layout;
    int line = 0;
    const int longLines = !g.IsShort() ? 576 : g.mixedBlock ? kMixedLongLines : 0;
    for (int sfb = 0; sfb < 22 && table.longBounds[sfb + 1] <= longLines; ++sfb) {
        const int width = table.longBounds[sfb + 1] - table.longBounds[sfb];
        layout.bands[layout.count++] = Band{static_cast<int16_t>(line), static_cast<int16_t>(width),
                                            static_cast<int8_t>(sfb), -1};
        line += width;
    }
    layout.longLines = line;
    if (g.IsShort()) {
        for (int sfb = g.mixedBlock ? kMixedFirstShortBand : 0; sfb < 13; ++sfb) {
            const int width = table.shortBounds[sfb + 1] - table.shortBounds[sfb];
            for (int8_t w = 0; w < 3 && line + width <= 576; ++w) {
                layout.bands[layout.count++] =
                    Band{static_cast<int16_t>(line), static_cast<int16_t>(width),
                         static_cast<int8_t>(sfb), w};
                line += width;
            }
        }
    }
    return layout;
}

}  // namespace audio::mp3
