#include "store/DictationFiles.h"

#include <climits>
#include <cstdio>

namespace store {

std::string DictationBaseName(int32_t number) {
    char name[16];
    std::snprintf(name, sizeof name, "%.8ld", static_cast<long>(number));
    return name;
}

DictationPaths DictationPathsIn(const std::string& folder, int32_t number) {
    const std::string base = folder + DictationBaseName(number);
    return DictationPaths{base + ".dat", base + ".wav", base + ".txt"};
}

std::string InfoFileBeside(const std::string& audioFile) {
    const size_t dot = audioFile.rfind('.');
    const size_t slash = audioFile.rfind('/');
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? audioFile.substr(0, dot) : audioFile) + ".dat";
}

int32_t NumberOfFileName(std::string_view name) {
    const size_t dot = name.find('.');
    // "%.8ld": at least 8 digits, more for numbers beyond 99999999.
    if (dot == std::string_view::npos || dot < 8 || dot > 10) return 0;
    int64_t number = 0;
    for (size_t i = 0; i < dot; ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        number = number * 10 + (name[i] - '0');
    }
    return number <= INT32_MAX ? static_cast<int32_t>(number) : 0;
}

bool IsDictationFile(std::string_view name, std::string_view extension) {
    return NumberOfFileName(name) > 0 && name.find('.') + extension.size() == name.size() &&
           name.ends_with(extension);
}

}  // namespace store
