#include "ToolSupport.h"

#include <cstdio>

#include "audio/WaveFile.h"
#include "import/CopyAudio.h"
#include "ToolCommands.h"

namespace tool {

int WriteWave(const audio::AudioSourcePtr& source, const std::string& path, uint32_t rate,
              int channels, int bits) {
    audio::AudioSinkPtr sink = audio::CreateWaveSink(path, rate, 0, bits, channels);
    const bool copied = import::CopyAudio(source, sink, {});
    sink.reset();  // writes the final header
    if (!copied) {
        std::fprintf(stderr, "orvane-tool: cannot write %s\n", path.c_str());
        return kFailed;
    }
    return kOk;
}

}  // namespace tool
