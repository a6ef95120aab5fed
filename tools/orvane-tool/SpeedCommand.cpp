#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "ToolCommands.h"
#include "ToolSupport.h"
#include "audio/SpeedChanger.h"
#include "audio/WaveFile.h"

namespace tool {

namespace {

std::optional<double> ParseFactor(const std::string& text) {
    const auto value = ParseNumber<double>(text);
    if (!value || !std::isfinite(*value) || *value == 0.0 || std::fabs(*value) > 64.0)
        return std::nullopt;
    return value;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: orvane-tool speed IN OUT --factor F [--end F] [--glide TICKS]\n"
                 "F: speed factor, 1 normal, negative backwards (from the end), not 0\n");
    return kUsage;
}

}  // namespace

// Plays a WAV file through the speed filter into a new 16-bit WAV file: at a steady speed, or
// gliding from --factor to --end over --glide ticks (1/10000 s) of output.
int SpeedCommand(Args args) {
    std::vector<std::string> files;
    std::optional<double> factor, end;
    int32_t glide = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--factor" || word == "--end" || word == "--glide") {
            if (i + 1 >= args.size()) return Usage();
            const std::string& value = args[++i];
            if (word == "--glide") {
                const auto ticks = ParseNumber<int32_t>(value);
                if (!ticks || *ticks < 0) return Usage();
                glide = *ticks;
            } else {
                const auto parsed = ParseFactor(value);
                if (!parsed) return Usage();
                (word == "--factor" ? factor : end) = parsed;
            }
        } else {
            files.push_back(word);
        }
    }
    if (files.size() != 2 || !factor) return Usage();

    const audio::AudioSourcePtr source = audio::OpenWaveSource(files[0]);
    if (!source) {
        std::fprintf(stderr, "orvane-tool: cannot read %s\n", files[0].c_str());
        return kFailed;
    }
    if (*factor < 0) source->Seek(source->GetLength());  // wind backwards from the end
    const auto filter =
        std::make_shared<audio::SpeedChanger>(source, glide, end.value_or(*factor), *factor);
    return WriteWave(filter, files[1], source->SampleRate(), source->Channels(), 16);
}

}  // namespace tool
