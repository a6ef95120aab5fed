#include "platform/UserAccount.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <vector>

namespace platform {

std::string AccountFullName() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return FullNameFromComment(found->pw_gecos ? found->pw_gecos : "",
                               found->pw_name ? found->pw_name : "");
}

std::string FullNameFromComment(std::string_view comment, std::string_view login) {
    const std::string_view first = comment.substr(0, comment.find(','));
    std::string name;
    for (const char c : first) {
        if (c != '&') {
            name += c;
        } else if (!login.empty()) {
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(login.front())));
            name += login.substr(1);
        }
    }
    const size_t begin = name.find_first_not_of(" \t");
    if (begin == std::string::npos) return std::string(login);
    return name.substr(begin, name.find_last_not_of(" \t") - begin + 1);
}

}  // namespace platform
