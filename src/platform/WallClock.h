#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

namespace platform {

// Date stamps: seconds since 1970-01-01 00:00 of the local wall clock, with no time-zone or
// daylight-saving adjustment. The local date and time fields are encoded as if they were UTC,
// so turning a stamp back into fields gives the wall-clock fields unchanged, whatever time
// zone the machine is in later. The process time zone is never changed.
using Stamp = int32_t;

struct WallClockFields {
    int year = 1970;  // full year
    int month = 1;    // 1 … 12
    int day = 1;      // 1 … 31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

Stamp LocalStampNow();
// The stamp of a moment given in seconds since 1970 (UTC), such as a file's time.
Stamp LocalStampAt(std::time_t time);
// Normalises out-of-range fields as the C library's conversion does (31 February becomes
// 3 March). Nothing when the result does not fit a signed 32-bit stamp.
std::optional<Stamp> StampFromFields(const WallClockFields& fields);
WallClockFields FieldsFromStamp(Stamp stamp);

// Milliseconds since an arbitrary start, from the monotonic clock; wraps after about 49 days.
uint32_t TickCountMs();

}  // namespace platform
