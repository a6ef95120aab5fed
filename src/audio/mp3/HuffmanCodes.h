#pragma once

#include <span>
#include <string_view>

namespace audio::mp3 {

// The Huffman codes of Layer III as the standard lists them, each code a string of '0' and
// '1'. A pair table lists the codes of the values x, y in x-major order (x × size + y); the
// quad table lists the codes of v, w, x, y by the number v w x y makes as bits.
struct PairCodes {
    int size = 0;  // values run 0 … size − 1
    std::span<const std::string_view> codes;
};

// The codes of pair table `table` (1 … 15, 16 for tables 16 … 23, 24 for tables 24 … 31);
// an empty span for tables that have none (0, 4 and 14).
PairCodes PairCodesFor(int table);
// Count1 table A. (Table B codes each value by its four bits inverted.)
std::span<const std::string_view> QuadCodesA();

}  // namespace audio::mp3
