#pragma once

namespace audio::mp3 {

// The polyphase synthesis filterbank of one channel: each time slot of 32 subband samples
// gives 32 output samples. Keeps the last 16 slots' matrixed values.
class SynthesisFilter {
  public:
    // `subbands`: 32 samples of one slot; writes 32 samples to out[0], out[stride], ….
    void Slot(const float* subbands, float* out, int stride);
    void Reset();

  private:
    // Ring of the matrixed values of the last 16 slots, 64 each; m_newest is the latest.
    float m_values[16][64] = {};
    int m_newest = 0;
};

}  // namespace audio::mp3
