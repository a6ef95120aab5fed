#pragma once

#include <string>

#include "platform/WallClock.h"

namespace store {

// The order of day, month and year in displayed dates, taken once from the locale's short
// date format (LC_TIME).
enum class DateOrder { kMonthDayYear = 0, kDayMonthYear = 1, kYearMonthDay = 2 };

DateOrder LocaleDateOrder();
// The order a strftime date format such as "%m/%d/%y" puts its fields in.
DateOrder DateOrderOf(const std::string& format);

// "%.2d/%.2d/%.2d" in the given order with a two-digit year; empty for stamp 0.
std::string FormatListDate(platform::Stamp stamp, DateOrder order);
// "%.2d:%.2d:%.2d" on the 24-hour clock; empty for stamp 0.
std::string FormatListTime(platform::Stamp stamp);

}  // namespace store
