#pragma once

#include "store/Installation.h"

namespace store {

// Makes the header of every dictation recording ("NNNNNNNN.wav") in the user's Current and
// Sent folders agree with the frames the file holds, as a recording cut short by a crash or a
// killed program needs (audio::RepairWaveLength). For the program's start, before anything
// records; finished files are left as they are.
void RepairRecordings(const CurrentUserRecord& user);

}  // namespace store
