#include "platform/XdgPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform {

namespace {

std::string AbsoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value && value[0] == '/') return value;
    return {};
}

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::string HomeFolder() {
    if (std::string home = AbsoluteFromEnvironment("HOME"); !home.empty())
        return WithoutTrailingSlash(home);
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir)
        return WithoutTrailingSlash(found->pw_dir);
    return "/tmp";
}

std::string ConfigHome() {
    std::string path = AbsoluteFromEnvironment("XDG_CONFIG_HOME");
    return path.empty() ? HomeFolder() + "/.config" : WithoutTrailingSlash(path);
}

std::string DataHome() {
    std::string path = AbsoluteFromEnvironment("XDG_DATA_HOME");
    return path.empty() ? HomeFolder() + "/.local/share" : WithoutTrailingSlash(path);
}

}  // namespace platform
