#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The container a dictation travels in when its recipient does not take a plain WAV file.
// All numbers are little-endian:
//   u16 format word (2 encrypted, 0 plain), u32 file length, u32 encryption method (2 or 0),
//   u32 user number, u32 dictation number, [u8 key check, only when encrypted], u32 date,
//   eleven short strings (dictation name, author name, e-mail, company, phone, cell phone,
//   fax, address lines 1–4), u8 priority, u32 notes length N, the notes (N bytes; encrypted:
//   N extended to whole 8-byte blocks), then when encrypted u8 marker 1 and u32 audio length A
//   and the audio extended to whole blocks, else the audio up to the end of the file.
// A short string is one length byte and that many bytes of text (cut to 255).
namespace send::dct {

inline constexpr uint16_t kFormatPlain = 0;
inline constexpr uint16_t kFormatEncrypted = 2;
inline constexpr uint32_t kMethodPlain = 0;
inline constexpr uint32_t kMethodBlowfish = 2;
inline constexpr size_t kFileLengthOffset = 2;
inline constexpr size_t kKeyCheckOffset = 18;
inline constexpr size_t kMaxShortString = 255;

inline constexpr uint8_t kPriorityHigh = 100;
inline constexpr uint8_t kPriorityNormal = 50;
inline constexpr uint8_t kPriorityLow = 10;

// The priority byte of an info file's "priority" text: its first letter "H" or "L", else
// normal.
inline uint8_t PriorityByte(std::string_view text) {
    if (text.starts_with('H')) return kPriorityHigh;
    if (text.starts_with('L')) return kPriorityLow;
    return kPriorityNormal;
}

// The author's details the container carries, from the sending user's user.dat.
struct Author {
    std::string name;
    std::string email;
    std::string company;
    std::string phone;
    std::string cell;
    std::string fax;
    std::array<std::string, 4> address;
};

// The dictation's own fields.
struct DictationFields {
    uint32_t userNumber = 0;
    uint32_t number = 0;
    uint32_t date = 0;
    uint8_t priority = kPriorityNormal;
    std::string name;
};

}  // namespace send::dct
