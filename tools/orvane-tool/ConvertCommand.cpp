#include <CLI/App.hpp>
#include <CLI/Validators.hpp>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "ToolCommands.h"
#include "ToolSupport.h"
#include "audio/WaveFile.h"

namespace tool {

namespace {

struct ConvertArgs {
    std::string in, out;
    std::optional<uint32_t> rate;
    std::optional<int> channels;
    int bits = 16;
};

// Converts a WAV file into a PCM WAV file through the channel converter, the rate converter
// and the level limiter, in that order, as dictations are converted.
int Convert(const ConvertArgs& args) {
    const audio::AudioSourcePtr source = audio::OpenWaveSource(args.in);
    if (!source) {
        std::fprintf(stderr, "orvane-tool: cannot read %s\n", args.in.c_str());
        return kFailed;
    }
    return WriteWave(source, args.out, args.rate.value_or(source->SampleRate()),
                     args.channels.value_or(source->Channels()), args.bits);
}

}  // namespace

CommandRun AddConvertCommand(CLI::App& command) {
    auto args = std::make_shared<ConvertArgs>();
    command.add_option("IN", args->in, "the WAV file to read")->required();
    command.add_option("OUT", args->out, "the PCM WAV file to write (may be IN)")->required();
    command.add_option("--rate", args->rate, "sample rate of OUT (default: that of IN)")
        ->check(CLI::Range(1, 192000));
    command.add_option("--channels", args->channels, "1 or 2 (default: those of IN)")
        ->check(CLI::IsMember({1, 2}));
    command.add_option("--bits", args->bits, "bits per sample of OUT")
        ->capture_default_str()
        ->check(CLI::IsMember({8, 16, 32}));
    return [args] { return Convert(*args); };
}

}  // namespace tool
