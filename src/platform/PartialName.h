#pragma once

#include <string>

namespace platform {

// The name a file delivered to someone else's folder or server has while it is being written,
// beside its final name: ".NAME.part", hidden and of another kind, so a program watching for
// new files never takes it for a whole one.
inline std::string PartialName(const std::string& name) {
    return "." + name + ".part";
}

}  // namespace platform
