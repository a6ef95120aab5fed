#pragma once

#include <cstdint>
#include <vector>

#include "audio/FilterSource.h"

namespace audio {

// Keeps a source within a target full scale by riding its gain ahead of loud passages.
//
// The stream is cut into blocks of B = sample rate ÷ 35 frames (about 28.6 ms, 20 … 8192).
// Each block gets a gain that brings its peak (over all channels) down to the target, or unity
// when it is within it. The limiter looks two blocks ahead: during each block the gain glides
// linearly to the lower of the gains of this block and the next (and no higher than the
// average of the previous, this, the next and the following block), so it has come down to a
// loud block's gain when that block starts, and rises again gradually after it. Gains are
// 24-bit fixed point (kUnityGain = 1.0); a stretch at unity gain passes unchanged.
//
// Its full scale is the target when the inner full scale is below 0x400000, else 0x3FFFFF.
// The inner source is read three blocks ahead of the output, starting at construction and at
// every Seek. Not thread-safe.
class LevelLimiter final : public FilterSource {
  public:
    LevelLimiter(AudioSourcePtr inner, uint32_t targetFullScale);

    void Read(Sample* buffer, int frames) override;
    // Positions the inner source and starts again from there.
    void Seek(int32_t frame) override;
    int32_t GetPosition() override;

    int BlockFrames() const { return m_blockFrames; }
    // The gain that brings a block with peak magnitude `peak` within `target`: about
    // target ÷ peak × 2^24, never more than kUnityGain.
    static int32_t BlockGain(uint32_t peak, uint32_t target);

  private:
    void Start();
    // Reads the next B frames into block slot `slot` and returns their gain.
    int32_t ReadBlock(int slot);
    // Sets the per-frame step that takes the running gain to this block's aim by its end.
    void ComputeStep();
    // Makes the next block current and reads a new one behind the following one.
    void Rotate();
    Sample* Slot(int slot) { return &m_blocks[static_cast<size_t>(slot) * m_slotSamples]; }

    uint32_t m_target;
    int m_blockFrames = 20;
    size_t m_slotSamples = 0;
    std::vector<Sample> m_blocks;  // three slots of B frames
    int m_currentSlot = 0;         // the block being output; the next two follow it cyclically
    int m_positionInBlock = 0;
    // Gains of the previous, current, next and following block.
    int32_t m_gains[4] = {};
    int32_t m_runningGain = 0;
    int32_t m_gainStep = 0;
};

}  // namespace audio
