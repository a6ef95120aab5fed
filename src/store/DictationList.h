#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/WallClock.h"
#include "store/DateOrder.h"

namespace store {

// One row of the dictation list with the texts its columns show.
struct DictationListing {
    int32_t number = 0;
    std::string name;
    platform::Stamp date = 0;
    std::string dateText;  // empty for date 0
    std::string timeText;
    int64_t lengthTicks = 0;   // from the audio file's header; 0 when absent or unreadable
    std::string lengthText;    // whole minutes and seconds, "%.2d:%.2d"
    std::string priority;      // "Normal" when not set
    std::string notesPreview;  // the first 127 bytes of the notes, control characters as blanks
};

// The dictations of a folder (a user's Current folder) in the file system's order. An info
// file whose "number" is missing or not positive takes the number of its file name; a second
// info file with a number already listed is passed over. A missing or damaged info or notes
// file lists with empty fields.
//
// No recording is ever invisible: an audio file ("NNNNNNNN.wav") that no listed info file
// covers (its own deleted, or naming another number) gets its info file back, with its own
// number and, when it has none, the name "Recovered recording N" and the audio's time, and is
// listed after the others.
std::vector<DictationListing> ListDictations(const std::string& folder,
                                             DateOrder order = LocaleDateOrder());
// The name a recovered recording gets: "Recovered recording N".
std::string RecoveredName(int32_t number);

// One dictation's row, from its info file path; the number comes from the file as above.
DictationListing ReadDictationListing(const std::string& infoFile, DateOrder order);

// "%.2d:%.2d": whole minutes (not limited to 99) and seconds of a length in ticks.
std::string FormatListLength(int64_t ticks);
// Length in ticks of a WAV file from its header; 0 when missing or unreadable.
int64_t AudioLengthTicks(const std::string& audioFile);

}  // namespace store
