#include <CLI/App.hpp>
#include <CLI/Validators.hpp>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "ToolCommands.h"
#include "ToolSupport.h"
#include "audio/SpeedChanger.h"
#include "audio/SpeedRender.h"
#include "audio/WaveFile.h"

namespace tool {

namespace {

struct SpeedArgs {
    std::string in, out;
    double factor = 1.0;
    std::optional<double> end;
    int32_t glide = 0;
};

// A speed the filter plays, either way.
const CLI::Validator kSpeedFactor(
    [](std::string& text) -> std::string {
        const auto value = ParseNumber<double>(text);
        if (!value || !audio::SpeedChanger::SupportsSpeed(*value))
            return "'" + text + "' is not a speed the filter plays (0.05 … 64, negative backwards)";
        return {};
    },
    "FACTOR");

// Plays a WAV or MP3 file through the speed filter into a new 16-bit WAV file: at a steady speed,
// or gliding from --factor to --end over --glide ticks (1/10000 s) of output.
int Speed(const SpeedArgs& args) {
    const audio::AudioSourcePtr source = OpenReadableAudio(args.in);
    if (!source) return kFailed;
    return WriteWave(args.out, source->SampleRate(), source->Channels(), 16,
                     [&](const audio::AudioSinkPtr& sink) {
                         return audio::RenderAtSpeed(source, *sink, args.glide,
                                                     args.end.value_or(args.factor), args.factor);
                     });
}

}  // namespace

CommandRun AddSpeedCommand(CLI::App& command) {
    auto args = std::make_shared<SpeedArgs>();
    command.add_option("IN", args->in, "the WAV file to read")->required();
    command.add_option("OUT", args->out, "the 16-bit WAV file to write")->required();
    command
        .add_option("--factor", args->factor,
                    "speed: 1 normal, 0.5 half, negative backwards (from the end)")
        ->required()
        ->check(kSpeedFactor);
    command.add_option("--end", args->end, "speed to glide to (default: --factor)")
        ->check(kSpeedFactor);
    command.add_option("--glide", args->glide, "ticks (1/10000 s) of output to glide over")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    return [args] { return Speed(*args); };
}

}  // namespace tool
