#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/WallClock.h"

namespace send {

// One line of the Work Progress list: "2024-03-07 Ward round: Sent to [Pool] status [Typed]"
// and the dictation's number.
struct SentWorkLine {
    std::string text;
    int32_t number = 0;
};

// The line of one sent dictation's info file: its send date ("senddate", a stamp; missing or
// below 1: `now`) as "%.4d-%.2d-%.2d", "name" (default "Unknown Name"), "recipient" ("Unknown
// Recipient") and "sendstatus" ("Unknown Status"). The number is the file's "number", or where
// that is missing or not positive the number in the file's name, so the line still finds its
// files.
SentWorkLine ReadSentWorkLine(const std::string& infoFile, platform::Stamp now);

// The lines of every info file in the Sent folder (ending in "/"), in byte order of their
// texts: by send date, then name.
std::vector<SentWorkLine> ListSentWork(const std::string& sentFolder, platform::Stamp now);

}  // namespace send
