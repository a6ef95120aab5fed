#include <CLI/App.hpp>
#include <CLI/Validators.hpp>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ToolCommands.h"
#include "ToolSupport.h"
#include "audio/WaveFile.h"
#include "audio/codec/CodecRegistry.h"
#include "audio/codec/FormatTags.h"
#include "audio/codec/Mp3Codec.h"

namespace tool {

namespace {

struct ConvertArgs {
    std::string in, out;
    std::optional<uint32_t> rate;
    std::optional<int> channels;
    int bits = 16;
    std::string format;  // TAG:RATE:CHANNELS[:KBPS]
};

// Format tags by the short names the tool accepts besides numbers.
struct TagName {
    std::string_view name;
    uint16_t tag;
};
constexpr TagName kTagNames[] = {
    {"pcm", 1},
    {"msadpcm", audio::codec::kTagMsAdpcm},
    {"alaw", audio::codec::kTagALaw},
    {"ulaw", audio::codec::kTagMuLaw},
    {"ima", audio::codec::kTagImaAdpcm},
    {"gsm", audio::codec::kTagGsm610},
    {"mp3", audio::codec::kTagMpegLayer3},
};

std::optional<uint32_t> ParseUnsigned(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X")) {
        uint32_t value = 0;
        const auto [end, ec] =
            std::from_chars(text.data() + 2, text.data() + text.size(), value, 16);
        if (ec != std::errc() || end != text.data() + text.size() || text.size() == 2)
            return std::nullopt;
        return value;
    }
    return ParseNumber<uint32_t>(text);
}

std::vector<std::string_view> SplitColons(std::string_view text) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t colon = text.find(':', start);
        parts.push_back(text.substr(start, colon - start));
        if (colon == std::string_view::npos) return parts;
        start = colon + 1;
    }
}

// The offered format that TAG:RATE:CHANNELS[:KBPS] names (PCM with `bits` bits; MPEG Layer-3
// at KBPS, or its first bit rate at that rate), or nothing with the reason on standard error.
std::optional<audio::WaveFormat> ResolveFormat(std::string_view text, int bits) {
    const std::vector<std::string_view> parts = SplitColons(text);
    std::optional<uint32_t> tag;
    for (const TagName& name : kTagNames)
        if (!parts.empty() && parts[0] == name.name) tag = name.tag;
    if (!tag && !parts.empty()) tag = ParseUnsigned(parts[0]);
    const std::optional<uint32_t> rate = parts.size() > 1 ? ParseUnsigned(parts[1]) : std::nullopt;
    const std::optional<uint32_t> channels =
        parts.size() > 2 ? ParseUnsigned(parts[2]) : std::nullopt;
    // A plain number (0 = none given) keeps GCC's optimiser from warning about the optional.
    const std::optional<uint32_t> kbpsGiven =
        parts.size() > 3 ? ParseUnsigned(parts[3]) : std::nullopt;
    const uint32_t kbps = kbpsGiven.value_or(0);
    if (parts.size() < 3 || parts.size() > 4 || !tag || !rate || !channels ||
        (parts.size() == 4 && (!kbpsGiven || kbps == 0))) {
        std::fprintf(stderr,
                     "orvane-tool: --format takes TAG:RATE:CHANNELS[:KBPS], for example "
                     "gsm:8000:1, 0x11:22050:2 or mp3:8000:1:16\n");
        return std::nullopt;
    }
    if (kbps != 0 && *tag != audio::codec::kTagMpegLayer3) {
        std::fprintf(stderr, "orvane-tool: only MPEG Layer-3 (mp3, 0x55) takes a bit rate\n");
        return std::nullopt;
    }
    for (const audio::WaveFormat& format : audio::codec::ProducibleFormats()) {
        if (format.formatTag != *tag || format.samplesPerSec != *rate ||
            format.channels != *channels)
            continue;
        if (*tag == 1 && format.bitsPerSample != bits) continue;
        if (kbps != 0 && audio::codec::Mp3BitRate(format) != kbps) continue;
        return format;
    }
    const std::string bitRate = kbps != 0 ? " and " + std::to_string(kbps) + " kbit/s" : "";
    std::fprintf(stderr,
                 "orvane-tool: %s cannot be written at %u Hz with %u channel%s%s; "
                 "'orvane-tool formats' lists the formats\n",
                 audio::codec::FormatTagName(static_cast<uint16_t>(*tag)).c_str(), *rate, *channels,
                 *channels == 1 ? "" : "s", bitRate.c_str());
    return std::nullopt;
}

// Converts a WAV file (PCM or compressed) or an MP3 file through the channel converter, the rate
// converter and the level limiter, in that order, as dictations are converted, into a PCM WAV file
// or, with --format, a WAV file in that format.
int Convert(const ConvertArgs& args) {
    std::optional<audio::WaveFormat> format;
    if (!args.format.empty()) {
        format = ResolveFormat(args.format, args.bits);
        if (!format) return kUsage;
    }
    const audio::AudioSourcePtr source = OpenReadableAudio(args.in);
    if (!source) return kFailed;
    if (format) return WriteWaveInFormat(source, args.out, *format);
    return WriteWave(source, args.out, args.rate.value_or(source->SampleRate()),
                     args.channels.value_or(source->Channels()), args.bits);
}

}  // namespace

CommandRun AddConvertCommand(CLI::App& command) {
    auto args = std::make_shared<ConvertArgs>();
    command
        .add_option("IN", args->in,
                    "the WAV file (PCM or compressed) or MP3 file (named .mp3) to read")
        ->required();
    command.add_option("OUT", args->out, "the WAV file to write (may be IN)")->required();
    auto* rate =
        command.add_option("--rate", args->rate, "sample rate of OUT (default: that of IN)")
            ->check(CLI::Range(1, 192000));
    auto* channels =
        command.add_option("--channels", args->channels, "1 or 2 (default: those of IN)")
            ->check(CLI::IsMember({1, 2}));
    command.add_option("--bits", args->bits, "bits per sample of a PCM OUT")
        ->capture_default_str()
        ->check(CLI::IsMember({8, 16, 32}));
    command
        .add_option("--format", args->format,
                    "write OUT in this format: TAG:RATE:CHANNELS[:KBPS], TAG a number or pcm, "
                    "alaw, ulaw, ima, msadpcm, gsm, mp3 ('orvane-tool formats' lists them)")
        ->excludes(rate)
        ->excludes(channels);
    return [args] { return Convert(*args); };
}

}  // namespace tool
