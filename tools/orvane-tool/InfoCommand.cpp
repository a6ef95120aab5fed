#include <CLI/App.hpp>
#include <cstdio>
#include <memory>
#include <string>

#include "ToolCommands.h"
#include "ToolSupport.h"
#include "audio/FrameTicks.h"
#include "audio/TimeFormat.h"
#include "audio/WaveFile.h"
#include "audio/codec/CodecRegistry.h"

namespace tool {

namespace {

// The format of a WAV file and its length as the program reads it.
int Info(const std::string& file) {
    const auto layout = audio::ReadWaveLayout(file);
    if (!layout) {
        std::fprintf(stderr, "orvane-tool: %s is not a readable WAV file\n", file.c_str());
        return kFailed;
    }
    const audio::WaveFormat& format = layout->format;
    std::printf("format tag: %u\nchannels: %u\nrate: %u\nbits: %u\n", format.formatTag,
                format.channels, format.samplesPerSec, format.bitsPerSample);
    if (format.formatTag != audio::kWaveFormatPcm) {
        std::printf("format: %s\nblock align: %u\n",
                    audio::codec::FormatDisplayName(format).c_str(), format.blockAlign);
    }
    const audio::AudioSourcePtr source = OpenReadableWave(file);
    if (!source) return kFailed;
    const int64_t frames = source->GetLength();
    std::printf(
        "frames: %lld\nlength: %s\n", static_cast<long long>(frames),
        audio::FormatTicksShort(audio::FramesToTicks(frames, source->SampleRate())).c_str());
    return kOk;
}

}  // namespace

CommandRun AddInfoCommand(CLI::App& command) {
    auto file = std::make_shared<std::string>();
    command.add_option("FILE", *file, "a WAV file")->required();
    return [file] { return Info(*file); };
}

}  // namespace tool
