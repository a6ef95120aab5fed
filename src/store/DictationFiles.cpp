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

}  // namespace store
