#include "ToolSupport.h"

#include <cstdio>
#include <string>

#include "OutputFile.h"
#include "ToolCommands.h"
#include "audio/WaveFile.h"
#include "import/CopyAudio.h"

namespace tool {

int WriteWave(const std::string& path, uint32_t rate, int channels, int bits,
              const std::function<audio::CopyResult(const audio::AudioSinkPtr& sink)>& fill) {
    // A failed or interrupted copy leaves no half-written file, and the target may be the
    // very file being read.
    OutputFile output(path);
    if (!output.IsOpen()) {
        std::fprintf(stderr, "orvane-tool: cannot write %s\n", path.c_str());
        return kFailed;
    }
    audio::AudioSinkPtr sink = audio::CreateWaveSink(output.TempPath(), rate, 0, bits, channels);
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

int WriteWave(const audio::AudioSourcePtr& source, const std::string& path, uint32_t rate,
              int channels, int bits) {
    return WriteWave(path, rate, channels, bits, [&](const audio::AudioSinkPtr& sink) {
        return import::CopyAudio(source, sink, {});
    });
}

}  // namespace tool
