#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "send/DctLayout.h"

namespace send {

// A container as the typist's side reads it.
struct DctContents {
    bool encrypted = false;
    uint32_t fileLength = 0;  // as the header states it
    uint8_t keyCheck = 0;     // only when encrypted
    dct::DictationFields dictation;
    dct::Author author;
    // Decrypted (when a key was given) and cut to their stored lengths.
    std::vector<uint8_t> notes;
    std::vector<uint8_t> audio;
};

enum class DctReadError { kNone, kDamaged, kNeedsKey, kWrongKey };

struct DctReadResult {
    std::optional<DctContents> contents;
    DctReadError error = DctReadError::kNone;
};

// Parses a whole container held in memory. An encrypted container needs the key; one whose
// key check disagrees with the key is refused as kWrongKey. Lengths that run past the end of
// the bytes mark the container damaged; nothing is read outside `bytes`.
DctReadResult ParseDct(const uint8_t* data, size_t size, std::optional<std::string_view> key);

// What an error means, for messages.
std::string_view DescribeDctReadError(DctReadError error);

}  // namespace send
