#include "platform/WallClock.h"

#include <ctime>
#include <limits>

namespace platform {

Stamp LocalStampNow() {
    return LocalStampAt(std::time(nullptr));
}

Stamp LocalStampAt(std::time_t time) {
    std::tm local{};
    ::localtime_r(&time, &local);
    const std::time_t encoded = ::timegm(&local);
    return static_cast<Stamp>(encoded);
}

std::optional<Stamp> StampFromFields(const WallClockFields& fields) {
    std::tm tm{};
    tm.tm_year = fields.year - 1900;
    tm.tm_mon = fields.month - 1;
    tm.tm_mday = fields.day;
    tm.tm_hour = fields.hour;
    tm.tm_min = fields.minute;
    tm.tm_sec = fields.second;
    const std::time_t encoded = ::timegm(&tm);
    if (encoded == static_cast<std::time_t>(-1) && !(tm.tm_year == 69 && tm.tm_sec == 59))
        return std::nullopt;
    if (encoded < std::numeric_limits<Stamp>::min() || encoded > std::numeric_limits<Stamp>::max())
        return std::nullopt;
    return static_cast<Stamp>(encoded);
}

WallClockFields FieldsFromStamp(Stamp stamp) {
    const std::time_t value = stamp;
    std::tm tm{};
    ::gmtime_r(&value, &tm);
    return WallClockFields{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                           tm.tm_hour,        tm.tm_min,     tm.tm_sec};
}

uint32_t TickCountMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

}  // namespace platform
