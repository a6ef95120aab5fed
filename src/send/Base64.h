#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Base64 with the standard alphabet ("A"–"Z", "a"–"z", "0"–"9", "+", "/") and "=" padding.
namespace send {

// Input bytes that fill one line of a mail attachment: 57 bytes give 76 characters.
inline constexpr size_t kBase64LineBytes = 57;
inline constexpr size_t kBase64LineChars = 76;

// How many characters EncodeBase64Lines writes for `length` bytes: every 57 bytes a line of 76
// characters and CR LF, then a shorter last line with its CR LF; nothing for no bytes.
size_t Base64LinesSize(size_t length);

// Encodes `length` bytes into `out` (room for Base64LinesSize(length) characters) as lines of
// 76 characters ending in CR LF; the last line may be shorter and is padded to a whole group
// of four. Returns the number of characters written. Callers that encode a long input in
// pieces give pieces that are whole multiples of 57 bytes, except the last.
size_t EncodeBase64Lines(const uint8_t* in, size_t length, char* out);

// A short text in base64 on one line, without a line end.
std::string Base64Text(std::string_view text);

}  // namespace send
