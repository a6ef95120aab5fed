#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "ToolCommands.h"
#include "ToolSupport.h"
#include "audio/WaveFile.h"

namespace tool {

namespace {

int Usage() {
    std::fprintf(
        stderr, "usage: orvane-tool convert IN OUT [--rate R] [--channels 1|2] [--bits 8|16|32]\n");
    return kUsage;
}

}  // namespace

// Converts a WAV file into a PCM WAV file through the channel converter, the rate converter
// and the level limiter, in that order, as dictations are converted.
int ConvertCommand(Args args) {
    std::vector<std::string> files;
    std::optional<int64_t> rate, channels;
    int64_t bits = 16;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--rate" || word == "--channels" || word == "--bits") {
            if (i + 1 >= args.size()) return Usage();
            const auto value = ParseNumber<int64_t>(args[++i]);
            if (!value) return Usage();
            if (word == "--rate") rate = value;
            if (word == "--channels") channels = value;
            if (word == "--bits") bits = *value;
        } else {
            files.push_back(word);
        }
    }
    if (files.size() != 2) return Usage();
    if ((channels && *channels != 1 && *channels != 2) || (bits != 8 && bits != 16 && bits != 32) ||
        (rate && (*rate < 1 || *rate > 192000))) {
        std::fprintf(stderr, "orvane-tool: unsupported rate, channel count or sample size\n");
        return kUsage;
    }
    const audio::AudioSourcePtr source = audio::OpenWaveSource(files[0]);
    if (!source) {
        std::fprintf(stderr, "orvane-tool: cannot read %s\n", files[0].c_str());
        return kFailed;
    }
    return WriteWave(source, files[1], static_cast<uint32_t>(rate.value_or(source->SampleRate())),
                     static_cast<int>(channels.value_or(source->Channels())),
                     static_cast<int>(bits));
}

}  // namespace tool
