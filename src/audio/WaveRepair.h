#pragma once

#include <string>

namespace audio {

enum class WaveRepair {
    kWhole,     // the header claims no more than the file holds: nothing done
    kRepaired,  // the header now states what the file holds
    kNotWave,   // missing, or not a WAV file that can be parsed: left alone
    kFailed,    // the header could not be rewritten (read-only, an I/O error)
};

// Makes a WAV file's header agree with what the file holds, as a recording cut short (the
// program killed, the machine off) leaves it: while a file is recorded its header claims up
// to 32 seconds more than has been written. A data chunk that claims more than the file
// holds is shortened to the whole frames present (a part frame at the end is cut off), and
// the RIFF size with it, so every program reads the recording to its last frame without
// complaint. A file whose data chunk fits (a finished file, one with chunks after the data)
// is left alone. Must not be used on a file that a sink is still writing.
WaveRepair RepairWaveLength(const std::string& path);

}  // namespace audio
