#pragma once

namespace audio::mp3 {

// Time slots of a granule, and the stride of their rows: each subband's 18 samples are
// followed by 2 unused ones so that a row fills whole vectors.
inline constexpr int kGranuleSlots = 18;
inline constexpr int kSlotRow = 20;

// The polyphase synthesis filterbank of one channel: each time slot of 32 subband samples
// gives 32 output samples. Keeps the matrixed values of the last slots. Picks its loops'
// copy (see CpuDispatch.h) when it is made.
class SynthesisFilter {
  public:
    SynthesisFilter();

    // The 18 time slots of a granule: `subbands[sb][t]` is subband sb's sample in slot t (t
    // < 18; the rest of a row is not read). Writes slot t's 32 samples to out[32t × stride],
    // out[(32t + 1) × stride], ….
    void Granule(const float subbands[32][kSlotRow], float* out, int stride);
    void Reset();

    // A slot's output takes the matrixed values of it and the 15 slots before it.
    static constexpr int kHistory = 16;
    // The matrixed values, 64 per slot, by value then slot: the last kHistory slots of the
    // granule before, then this granule's (with room for a whole row of slots).
    using Values = float[64][kHistory + kSlotRow];

  private:
    Values m_values = {};
    void (*m_granule)(Values& values, const float subbands[32][kSlotRow], float* out, int stride);
};

}  // namespace audio::mp3
