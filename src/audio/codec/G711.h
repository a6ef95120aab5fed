#pragma once

#include <cstdint>

// G.711 companding between 16-bit linear samples and 8-bit A-law or µ-law codes. Encoding
// first rounds a sample to the law's resolution (13 bits for A-law, 14 for µ-law; the top
// of the range saturates), then quantises it by the law's segments; decoding gives the
// centre of each code's interval.
namespace audio::codec::g711 {

uint8_t LinearToALaw(int16_t sample);
int16_t ALawToLinear(uint8_t code);
uint8_t LinearToMuLaw(int16_t sample);
int16_t MuLawToLinear(uint8_t code);

// Lookup tables, computed once: codes for every 16-bit sample (indexed by the sample's
// 16 bits as unsigned) and samples for every code.
const uint8_t* ALawEncodeTable();
const int16_t* ALawDecodeTable();
const uint8_t* MuLawEncodeTable();
const int16_t* MuLawDecodeTable();

}  // namespace audio::codec::g711
