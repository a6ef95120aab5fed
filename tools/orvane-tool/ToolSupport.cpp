#include "ToolSupport.h"

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "OutputFile.h"
#include "ToolCommands.h"
#include "audio/WaveFile.h"
#include "audio/codec/CodecRegistry.h"
#include "import/CopyAudio.h"
#include "import/Mp3Source.h"

namespace tool {

namespace {

// Makes the sink over the temporary file of the output.
using SinkMaker = std::function<audio::AudioSinkPtr(const std::string& tempPath)>;

int WriteThroughSink(
    const std::string& path, const SinkMaker& makeSink,
    const std::function<audio::CopyResult(const audio::AudioSinkPtr& sink)>& fill) {
    // A failed or interrupted copy leaves no half-written file, and the target may be the
    // very file being read.
    OutputFile output(path);
    if (!output.IsOpen()) {
        std::fprintf(stderr, "orvane-tool: cannot write %s\n", path.c_str());
        return kFailed;
    }
    audio::AudioSinkPtr sink = makeSink(output.TempPath());
    if (!sink->IsValid()) {
        const std::string why = audio::InvalidSinkReason(*sink);
        std::fprintf(stderr, "orvane-tool: cannot write %s%s%s\n", path.c_str(),
                     why.empty() ? "" : ": ", why.c_str());
        return kFailed;
    }
    audio::CopyResult copied = fill(sink);
    if (copied == audio::CopyResult::kCopied && !sink->Finish())
        copied = audio::CopyResult::kWriteFailed;
    sink.reset();
    if (copied != audio::CopyResult::kCopied) {
        std::fprintf(stderr, "orvane-tool: cannot write %s: %s\n", path.c_str(),
                     std::string(audio::CopyResultText(copied)).c_str());
        return kFailed;
    }
    if (!output.Commit()) {
        std::fprintf(stderr, "orvane-tool: cannot write %s\n", path.c_str());
        return kFailed;
    }
    return kOk;
}

}  // namespace

int WriteWave(const std::string& path, uint32_t rate, int channels, int bits,
              const std::function<audio::CopyResult(const audio::AudioSinkPtr& sink)>& fill) {
    return WriteThroughSink(
        path,
        [&](const std::string& temp) {
            return audio::CreateWaveSink(temp, rate, 0, bits, channels);
        },
        fill);
}

int WriteWave(const audio::AudioSourcePtr& source, const std::string& path, uint32_t rate,
              int channels, int bits) {
    return WriteWave(path, rate, channels, bits, [&](const audio::AudioSinkPtr& sink) {
        return import::CopyAudio(source, sink, {});
    });
}

int WriteWaveInFormat(const audio::AudioSourcePtr& source, const std::string& path,
                      const audio::WaveFormat& format) {
    return WriteThroughSink(
        path, [&](const std::string& temp) { return audio::CreateSinkForFormat(temp, format); },
        [&](const audio::AudioSinkPtr& sink) { return import::CopyAudio(source, sink, {}); });
}

audio::AudioSourcePtr OpenReadableAudio(const std::string& path) {
    if (import::HasMp3Extension(path)) {
        const audio::AudioSourcePtr mp3 = import::OpenMp3Source(path);
        if (mp3->IsValid()) return mp3;
        if (::access(path.c_str(), R_OK) != 0) {
            std::fprintf(stderr, "orvane-tool: cannot read %s\n", path.c_str());
        } else {
            std::fprintf(stderr,
                         "orvane-tool: cannot decode %s: it holds no MPEG Layer III frames "
                         "(MPEG-1, MPEG-2 or MPEG-2.5)\n",
                         path.c_str());
        }
        return nullptr;
    }
    audio::AudioSourcePtr source = audio::OpenWaveSource(path);
    if (!source) {
        if (::access(path.c_str(), R_OK) != 0) {
            std::fprintf(stderr, "orvane-tool: cannot read %s\n", path.c_str());
        } else {
            std::fprintf(stderr, "orvane-tool: %s is not a WAV file Orvane can read\n",
                         path.c_str());
        }
        return nullptr;
    }
    if (!source->IsValid()) {
        const std::optional<audio::WaveLayout> layout = audio::ReadWaveLayout(path);
        const std::string format =
            layout ? audio::codec::FormatDisplayName(layout->format) : "its format";
        std::fprintf(stderr, "orvane-tool: cannot decode %s (%s): %s\n", path.c_str(),
                     format.c_str(), audio::InvalidSourceReason(*source).c_str());
        return nullptr;
    }
    return source;
}

}  // namespace tool
