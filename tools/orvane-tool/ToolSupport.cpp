#include "ToolSupport.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "ToolCommands.h"
#include "audio/WaveFile.h"
#include "import/CopyAudio.h"
#include "platform/AtomicFile.h"

namespace tool {

int WriteWave(const audio::AudioSourcePtr& source, const std::string& path, uint32_t rate,
              int channels, int bits) {
    // Written beside the target and renamed over it once whole: a failed copy leaves no
    // half-written file, and the target may be the very file being read.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        std::fprintf(stderr, "orvane-tool: cannot write %s\n", path.c_str());
        return kFailed;
    }
    // A new file gets the permissions any new file gets, not mkstemp's owner-only ones.
    ::fchmod(fd, 0666 & ~platform::CurrentUmask());
    ::close(fd);
    audio::AudioSinkPtr sink = audio::CreateWaveSink(temp, rate, 0, bits, channels);
    const bool copied = import::CopyAudio(source, sink, {}) && !sink->WriteFailed();
    sink.reset();  // writes the final header
    if (!copied || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        std::fprintf(stderr, "orvane-tool: cannot write %s\n", path.c_str());
        return kFailed;
    }
    return kOk;
}

}  // namespace tool
