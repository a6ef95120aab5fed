#include "audio/mp3/HuffmanDecoder.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

#include "audio/mp3/HuffmanCodes.h"

namespace audio::mp3 {

namespace {

// Lookup tables: the first kRootBits bits of the stream index the root; longer codes go on
// through smaller tables indexed by the bits after. An entry is either a value (bit 31 clear:
// the value in bits 0 … 7, the bits it takes at this level in bits 8 … 12) or a link (bit 31
// set: the linked table's first entry in bits 0 … 23, the bits that index it in bits 24 … 28).
constexpr int kRootBits = 9;
constexpr int kSubBits = 6;
constexpr uint32_t kLink = 0x80000000u;

struct Code {
    uint32_t bits;  // the code, right-aligned
    int length;
    uint32_t value;
};

class LookupTable {
  public:
    LookupTable() = default;
    explicit LookupTable(const std::vector<Code>& codes) {
        int longest = 0;
        for (const Code& code : codes) longest = std::max(longest, code.length);
        m_rootBits = std::min(longest, kRootBits);
        Build(codes, m_rootBits);
    }

    bool Empty() const { return m_entries.empty(); }

    // Decodes the value whose code starts at the top of `word` (at least 19 bits of it the
    // stream's) and sets `length` to the code's bits.
    uint32_t Decode(uint64_t word, int& length) const {
        int levelBits = m_rootBits;
        int used = 0;
        uint32_t entry = m_entries[word >> (64 - levelBits)];
        while (entry & kLink) {
            used += levelBits;
            levelBits = static_cast<int>((entry >> 24) & 31);
            entry = m_entries[(entry & 0xFFFFFF) + ((word << used) >> (64 - levelBits))];
        }
        length = used + static_cast<int>((entry >> 8) & 31);
        return entry & 0xFF;
    }

  private:
    // Fills a table of 2^indexBits entries for `codes` (each with at least one bit) and
    // returns where it starts.
    size_t Build(const std::vector<Code>& codes, int indexBits) {
        const size_t first = m_entries.size();
        m_entries.resize(first + (size_t{1} << indexBits), 0);
        // Codes longer than the index, grouped by their leading bits.
        std::vector<std::vector<Code>> longer(size_t{1} << indexBits);
        for (const Code& code : codes) {
            if (code.length <= indexBits) {
                const int spare = indexBits - code.length;
                const size_t start = first + (size_t{code.bits} << spare);
                const uint32_t entry = code.value | (static_cast<uint32_t>(code.length) << 8);
                std::fill_n(m_entries.begin() + static_cast<ptrdiff_t>(start), size_t{1} << spare,
                            entry);
            } else {
                const int rest = code.length - indexBits;
                longer[code.bits >> rest].push_back(
                    Code{code.bits & ((1u << rest) - 1), rest, code.value});
            }
        }
        for (size_t prefix = 0; prefix < longer.size(); ++prefix) {
            if (longer[prefix].empty()) continue;
            int longest = 0;
            for (const Code& code : longer[prefix]) longest = std::max(longest, code.length);
            const int subBits = std::min(longest, kSubBits);
            const size_t sub = Build(longer[prefix], subBits);
            m_entries[first + prefix] =
                kLink | static_cast<uint32_t>(sub) | (static_cast<uint32_t>(subBits) << 24);
        }
        return first;
    }

    std::vector<uint32_t> m_entries;
    int m_rootBits = 0;
};

std::vector<Code> ParseCodes(std::span<const std::string_view> texts, int valueBits, int size) {
    std::vector<Code> codes;
    for (size_t i = 0; i < texts.size(); ++i) {
        Code code{0, static_cast<int>(texts[i].size()), 0};
        for (const char bit : texts[i]) code.bits = (code.bits << 1) | (bit == '1' ? 1u : 0u);
        // Pair tables store x and y in four bits each.
        code.value = valueBits == 8 ? static_cast<uint32_t>((i / size) << 4 | (i % size))
                                    : static_cast<uint32_t>(i);
        codes.push_back(code);
    }
    return codes;
}

struct PairTable {
    const LookupTable* lookup = nullptr;  // none: every value is 0 and takes no bits
    int linbits = 0;
};

struct Tables {
    LookupTable pairs[25];
    LookupTable quadsA;
    PairTable select[32];

    Tables() {
        for (int t = 1; t <= 24; ++t) {
            const PairCodes codes = PairCodesFor(t);
            if (!codes.codes.empty())
                pairs[t] = LookupTable(ParseCodes(codes.codes, 8, codes.size));
        }
        quadsA = LookupTable(ParseCodes(QuadCodesA(), 4, 0));
        constexpr int kLinbits[32] = {0, 0, 0, 0, 0, 0, 0,  0,  0, 0, 0, 0, 0, 0, 0,  0,
                                      1, 2, 3, 4, 6, 8, 10, 13, 4, 5, 6, 7, 8, 9, 11, 13};
        for (int t = 0; t < 32; ++t) {
            const int codes = t < 16 ? t : t < 24 ? 16 : 24;
            if (!pairs[codes].Empty()) select[t] = PairTable{&pairs[codes], kLinbits[t]};
        }
    }
};

const Tables& HuffmanTables() {
    static const Tables tables;
    return tables;
}

// One value of a pair from the bits after its code, the next of them at the top of `word`:
// its escape bits (after a 15 of a table with linbits) and its sign. Moves `word` on and counts
// the bits taken in `used`.
template <bool kEscapes>
inline int Finish(uint64_t& word, int& used, int value, int linbits) {
    if (kEscapes && value == 15) {
        value += static_cast<int>(word >> (64 - linbits));
        word <<= linbits;
        used += linbits;
    }
    if (value != 0) {
        if (word >> 63) value = -value;
        word <<= 1;
        ++used;
    }
    return value;
}

// The pairs of lines `line` … `stop` − 1 through one table. A pair takes at most 47 bits (a
// code of up to 19, two escapes of up to 13 and two signs), so one look at the next 57 bits
// serves it. Returns false when the reader has passed `end` before a pair: the granule's
// bits are damaged and what follows is not its data.
template <bool kEscapes>
bool DecodePairs(BitReader& bits, size_t end, const PairTable& table, int* values, int& line,
                 int stop) {
    for (; line < stop; line += 2) {
        if (bits.Position() > end) return false;
        uint64_t word = bits.Peek64();
        int used = 0;
        const uint32_t xy = table.lookup->Decode(word, used);
        word <<= used;
        values[line] = Finish<kEscapes>(word, used, static_cast<int>(xy >> 4), table.linbits);
        values[line + 1] = Finish<kEscapes>(word, used, static_cast<int>(xy & 15), table.linbits);
        bits.Skip(static_cast<size_t>(used));
    }
    return true;
}

}  // namespace

int DecodeHuffman(BitReader& bits, size_t end, const HuffmanRegions& regions, int* values) {
    const Tables& tables = HuffmanTables();
    const int bigEnd = std::min(regions.bigValues * 2, 576);
    const int bounds[3] = {std::min(regions.region1Start, bigEnd),
                           std::min(std::max(regions.region2Start, regions.region1Start), bigEnd),
                           bigEnd};
    int line = 0;
    for (int region = 0; region < 3; ++region) {
        const PairTable& table = tables.select[regions.tableSelect[region] & 31];
        const int stop = bounds[region];
        if (!table.lookup) {
            for (; line < stop; ++line) values[line] = 0;
            continue;
        }
        const bool intact = table.linbits > 0
                                ? DecodePairs<true>(bits, end, table, values, line, stop)
                                : DecodePairs<false>(bits, end, table, values, line, stop);
        if (!intact) {
            std::fill(values + line, values + 576, 0);
            return line;
        }
    }

    // Quadruples of values −1 … 1 until the granule's bits run out.
    while (line + 4 <= 576 && bits.Position() < end) {
        // A code of up to 6 bits and four signs.
        uint64_t word = bits.Peek64();
        int used = 4;
        const uint32_t vwxy = regions.count1TableB ? static_cast<uint32_t>(~(word >> 60) & 15)
                                                   : tables.quadsA.Decode(word, used);
        word <<= used;
        int quad[4];
        for (int i = 0; i < 4; ++i) {
            quad[i] = static_cast<int>((vwxy >> (3 - i)) & 1);
            if (quad[i] != 0) {
                if (word >> 63) quad[i] = -1;
                word <<= 1;
                ++used;
            }
        }
        bits.Skip(static_cast<size_t>(used));
        if (bits.Position() > end) break;
        std::copy_n(quad, 4, values + line);
        line += 4;
    }
    std::fill(values + line, values + 576, 0);
    return line;
}

}  // namespace audio::mp3
