#pragma once

#include <string>
#include <vector>

namespace setup {

// Builds an installer file: `files[0]` is the program image, the others follow in the order
// of the entry table (an empty file gives an entry of size 0); the sizes, the checksum and the
// installer marker end it. The new file appears under `output` only when whole, executable.
// Empty when it was written, else why not ("… is larger than 4 GiB", "… cannot be read: …").
std::string PackInstaller(const std::string& output, const std::vector<std::string>& files);

}  // namespace setup
