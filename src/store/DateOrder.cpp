#include "store/DateOrder.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdio>

namespace store {

DateOrder DateOrderOf(const std::string& format) {
    size_t day = std::string::npos, month = std::string::npos, year = std::string::npos;
    for (size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] != '%') continue;
        size_t at = i + 1;
        while (at < format.size() && (format[at] == 'E' || format[at] == 'O' || format[at] == '-'))
            ++at;
        if (at >= format.size()) break;
        const char c = format[at];
        if ((c == 'd' || c == 'e') && day == std::string::npos) day = i;
        if ((c == 'm' || c == 'b' || c == 'B' || c == 'h') && month == std::string::npos) month = i;
        if ((c == 'y' || c == 'Y' || c == 'C') && year == std::string::npos) year = i;
        if (c == 'D' || c == 'x') return DateOrder::kMonthDayYear;
        if (c == 'F') return DateOrder::kYearMonthDay;
        i = at;
    }
    if (year < day && year < month) return DateOrder::kYearMonthDay;
    if (day < month) return DateOrder::kDayMonthYear;
    return DateOrder::kMonthDayYear;
}

DateOrder LocaleDateOrder() {
    static const DateOrder order = [] {
        locale_t locale = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
        if (!locale) return DateOrder::kMonthDayYear;
        const std::string format = ::nl_langinfo_l(D_FMT, locale);
        ::freelocale(locale);
        return DateOrderOf(format);
    }();
    return order;
}

std::string FormatListDate(platform::Stamp stamp, DateOrder order) {
    if (stamp == 0) return {};
    const platform::WallClockFields f = platform::FieldsFromStamp(stamp);
    const int year = f.year % 100;
    char text[32];
    switch (order) {
        case DateOrder::kDayMonthYear:
            std::snprintf(text, sizeof text, "%.2d/%.2d/%.2d", f.day, f.month, year);
            break;
        case DateOrder::kYearMonthDay:
            std::snprintf(text, sizeof text, "%.2d/%.2d/%.2d", year, f.month, f.day);
            break;
        case DateOrder::kMonthDayYear:
            std::snprintf(text, sizeof text, "%.2d/%.2d/%.2d", f.month, f.day, year);
            break;
    }
    return text;
}

std::string FormatListTime(platform::Stamp stamp) {
    if (stamp == 0) return {};
    const platform::WallClockFields f = platform::FieldsFromStamp(stamp);
    char text[32];
    std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d", f.hour, f.minute, f.second);
    return text;
}

}  // namespace store
