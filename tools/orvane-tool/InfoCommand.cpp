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
#include "audio/mp3/FrameHeader.h"
#include "import/Mp3Source.h"

namespace tool {

namespace {

void PrintLength(audio::AudioSource& source) {
    const int64_t frames = source.GetLength();
    std::printf("frames: %lld\nlength: %s\n", static_cast<long long>(frames),
                audio::FormatTicksShort(audio::FramesToTicks(frames, source.SampleRate())).c_str());
}

const char* VersionName(audio::mp3::MpegVersion version) {
    switch (version) {
        case audio::mp3::MpegVersion::kMpeg1:
            return "MPEG-1";
        case audio::mp3::MpegVersion::kMpeg2:
            return "MPEG-2";
        case audio::mp3::MpegVersion::kMpeg25:
            return "MPEG-2.5";
    }
    return "MPEG";
}

const char* ModeName(audio::mp3::ChannelMode mode) {
    switch (mode) {
        case audio::mp3::ChannelMode::kStereo:
            return "Stereo";
        case audio::mp3::ChannelMode::kJointStereo:
            return "Joint Stereo";
        case audio::mp3::ChannelMode::kDualChannel:
            return "Dual Channel";
        case audio::mp3::ChannelMode::kMono:
            return "Mono";
    }
    return "";
}

// An MP3 file: its first frame's version, rate and channel mode, the average bit rate of its
// frames, and its length as the program reads it.
int Mp3Info(const std::string& file) {
    const std::shared_ptr<import::Mp3Source> source = import::OpenMp3Source(file);
    if (!source->IsValid()) {
        (void)OpenReadableAudio(file);  // says why
        return kFailed;
    }
    const audio::mp3::FrameHeader& first = source->Header();
    std::printf("channels: %d\nrate: %u\n", source->Channels(), source->SampleRate());
    std::printf("format: %s Layer III, %.3f kHz, %s, %d kbit/s\nmp3 frames: %d\n",
                VersionName(first.version), first.sampleRate / 1000.0, ModeName(first.mode),
                source->AverageBitRateKbps(), source->FrameCount());
    PrintLength(*source);
    return kOk;
}

// The format of a WAV file and its length as the program reads it.
int Info(const std::string& file) {
    if (import::HasMp3Extension(file)) return Mp3Info(file);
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
    const audio::AudioSourcePtr source = OpenReadableAudio(file);
    if (!source) return kFailed;
    PrintLength(*source);
    return kOk;
}

}  // namespace

CommandRun AddInfoCommand(CLI::App& command) {
    auto file = std::make_shared<std::string>();
    command.add_option("FILE", *file, "a WAV file, or an MP3 file (named .mp3)")->required();
    return [file] { return Info(*file); };
}

}  // namespace tool
