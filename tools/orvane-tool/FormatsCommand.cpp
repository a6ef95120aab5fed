#include <CLI/App.hpp>
#include <CLI/Validators.hpp>
#include <cstdio>
#include <memory>

#include "ToolCommands.h"
#include "audio/codec/CodecRegistry.h"

namespace tool {

namespace {

// Every format this build can produce, one per line, in the order the chooser lists them.
int Formats(int channels) {
    std::printf("tag\trate\tchannels\tbits\tblock align\tbytes/s\tname\n");
    for (const audio::WaveFormat& format : audio::codec::ProducibleFormats(channels)) {
        std::printf("0x%04X\t%u\t%u\t%u\t%u\t%u\t%s\n", format.formatTag, format.samplesPerSec,
                    format.channels, format.bitsPerSample, format.blockAlign, format.avgBytesPerSec,
                    audio::codec::FormatDisplayName(format).c_str());
    }
    return kOk;
}

}  // namespace

CommandRun AddFormatsCommand(CLI::App& command) {
    auto channels = std::make_shared<int>(0);
    command.add_option("--channels", *channels, "only formats with 1 or 2 channels")
        ->check(CLI::IsMember({1, 2}));
    return [channels] { return Formats(*channels); };
}

}  // namespace tool
