#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace send_testing {

// A status file as the typist's program writes it: the header, then per record the number and
// its text in 16 bytes (padded with NULs; longer texts keep their first 16 bytes, unterminated).
inline std::string StatusBytes(uint32_t header,
                               const std::vector<std::pair<uint32_t, std::string>>& records) {
    const auto le32 = [](uint32_t value) {
        std::string bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
        return bytes;
    };
    std::string file = le32(header);
    for (const auto& [number, text] : records) {
        std::string field = text.substr(0, 16);
        field.resize(16, '\0');
        file += le32(number) + field;
    }
    return file;
}

}  // namespace send_testing
