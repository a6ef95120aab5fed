#include "store/DictationFiles.h"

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

}  // namespace store
