#include <cstdio>

#include "ToolCommands.h"
#include "audio/FrameTicks.h"
#include "audio/TimeFormat.h"
#include "audio/WaveFile.h"

namespace tool {

// The format of a WAV file and its length as the program reads it.
int InfoCommand(Args args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: orvane-tool info FILE\n");
        return kUsage;
    }
    const auto layout = audio::ReadWaveLayout(args[0]);
    if (!layout) {
        std::fprintf(stderr, "orvane-tool: %s is not a readable WAV file\n", args[0].c_str());
        return kFailed;
    }
    const audio::WaveFormat& format = layout->format;
    std::printf("format tag: %u\nchannels: %u\nrate: %u\nbits: %u\n", format.formatTag,
                format.channels, format.samplesPerSec, format.bitsPerSample);
    const audio::AudioSourcePtr source = audio::OpenWaveSource(args[0]);
    if (!source) {
        std::fprintf(stderr, "orvane-tool: no decoder for format tag %u\n", format.formatTag);
        return kFailed;
    }
    const int64_t frames = source->GetLength();
    std::printf(
        "frames: %lld\nlength: %s\n", static_cast<long long>(frames),
        audio::FormatTicksShort(audio::FramesToTicks(frames, source->SampleRate())).c_str());
    return kOk;
}

}  // namespace tool
