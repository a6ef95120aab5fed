/*
 * Implements the look-ahead limiter. Three block slots in a ring hold the current block and the
 * two after it, and four block gains (previous, current, next, following) drive a linear glide
 * that is computed once per block. Start fills every slot and runs again on each Seek. Read drains
 * the current slot in chunks and calls Rotate at each block's end, which refills the freed slot
 * and recomputes the glide.
 */
#include "audio/LevelLimiter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "audio/GainMultiply.h"

namespace audio {

namespace {

constexpr uint32_t kLargeFullScale = 0x400000;
constexpr uint32_t kLargeLimitedFullScale = 0x3FFFFF;
constexpr int kSlots = 3;

// From an inner full scale of 0x400000 up the result is 0x3FFFFF whatever the target, though
// BlockGain still limits to the target.
uint32_t LimitedFullScale(uint32_t innerFullScale, uint32_t target) {
    return innerFullScale < kLargeFullScale ? target : kLargeLimitedFullScale;
}

// Branch-free magnitude: sign is −1 for negative samples and (x ^ −1) − (−1) is −x. Working in
// uint32 lets the most negative sample reach 0x80000000; for −5, x ^ sign is 4 and 4 − 0xFFFFFFFF
// wraps to 5.
uint32_t Peak(const Sample* samples, size_t count) {
    uint32_t peak = 0;
    for (size_t i = 0; i < count; ++i) {
        const int32_t sign = samples[i] >> 31;
        const uint32_t magnitude =
            (static_cast<uint32_t>(samples[i]) ^ static_cast<uint32_t>(sign)) -
            static_cast<uint32_t>(sign);
        peak = std::max(peak, magnitude);
    }
    return peak;
}

// Frame i of the run gets gain + i × step; |i × step| stays within the block's change of gain.
template <int kChannels>
void ApplyGain(const Sample* in, Sample* out, int frames, int channels, int32_t gain,
               int32_t step) {
    const int count = kChannels > 0 ? kChannels : channels;
    for (int i = 0; i < frames; ++i) {
        const int32_t frameGain = gain + i * step;
        for (int c = 0; c < count; ++c) {
            out[count * i + c] = MultiplyGain(in[count * i + c], frameGain);
        }
    }
}

}  // namespace

LevelLimiter::LevelLimiter(AudioSourcePtr inner, uint32_t targetFullScale)
    : FilterSource(inner, InnerRate(inner),
                   LimitedFullScale(InnerFullScale(inner), targetFullScale), InnerChannels(inner)),
      m_target(targetFullScale) {
    if (!IsValid()) return;
    m_blockFrames = static_cast<int>(std::clamp<uint32_t>(SampleRate() / 35, 20, kMaxBlockFrames));
    m_slotSamples = static_cast<size_t>(m_blockFrames) * static_cast<size_t>(Channels());
    m_blocks.assign(m_slotSamples * kSlots, 0);
    Start();
}

int32_t LevelLimiter::BlockGain(uint32_t peak, uint32_t target) {
    if (peak <= target) return kUnityGain;
    // (peak + 64) / 64 is peak / 64 rounded down plus one, so it is never 0 and keeps the gain at
    // or under target ÷ peak. Example: peak 524272 and target 262144 give divisor 8192, then
    // 262144 × 512 / 8192 = 16384, × 512 = 8388608, half of 2^24.
    const uint64_t divisor = (static_cast<uint64_t>(peak) + 64) / 64;
    return static_cast<int32_t>(static_cast<uint64_t>(target) * 512 / divisor * 512);
}

int32_t LevelLimiter::ReadBlock(int slot) {
    Sample* block = Slot(slot);
    m_inner->Read(block, m_blockFrames);
    return BlockGain(Peak(block, m_slotSamples), m_target);
}

void LevelLimiter::Start() {
    m_currentSlot = 0;
    m_positionInBlock = 0;
    // With no earlier block, m_gains[0] copies the current gain, and the running gain starts there
    // so the first block is not faded in.
    m_gains[1] = ReadBlock(0);
    m_gains[2] = ReadBlock(1);
    m_gains[3] = ReadBlock(2);
    m_gains[0] = m_gains[1];
    m_runningGain = m_gains[1];
    ComputeStep();
}

void LevelLimiter::ComputeStep() {
    const int32_t average = (m_gains[0] + m_gains[1] + m_gains[2] + m_gains[3]) >> 2;
    const int32_t aim = std::min(std::min(m_gains[1], m_gains[2]), average);
    const int32_t change = aim - m_runningGain;
    // The part the frames cannot share evenly is taken at once, so the block ends on the aim.
    m_gainStep = change / m_blockFrames;
    // Example: a change of −1000 over B = 300 gives step −3 and takes −100 at once, and 300 × −3
    // then reaches the aim.
    m_runningGain += change % m_blockFrames;
}

void LevelLimiter::Rotate() {
    // The finished block's slot is refilled with the block that lies three ahead of the new
    // current one.
    const int freed = m_currentSlot;
    m_currentSlot = (m_currentSlot + 1) % kSlots;
    m_positionInBlock = 0;
    m_gains[0] = m_gains[1];
    m_gains[1] = m_gains[2];
    m_gains[2] = m_gains[3];
    m_gains[3] = ReadBlock(freed);
    ComputeStep();
}

void LevelLimiter::Read(Sample* buffer, int frames) {
    if (frames <= 0) return;
    const int channels = Channels();
    if (!IsValid()) {
        std::fill_n(buffer, static_cast<size_t>(frames) * static_cast<size_t>(channels), 0);
        return;
    }
    while (frames > 0) {
        const int count = std::min(frames, m_blockFrames - m_positionInBlock);
        const Sample* in = Slot(m_currentSlot) + static_cast<size_t>(m_positionInBlock) * channels;
        const size_t samples = static_cast<size_t>(count) * static_cast<size_t>(channels);
        if (m_runningGain >= kUnityGain && m_gainStep == 0) {
            std::memcpy(buffer, in, samples * sizeof(Sample));
        } else if (channels == 1) {
            ApplyGain<1>(in, buffer, count, channels, m_runningGain, m_gainStep);
        } else if (channels == 2) {
            ApplyGain<2>(in, buffer, count, channels, m_runningGain, m_gainStep);
        } else {
            ApplyGain<0>(in, buffer, count, channels, m_runningGain, m_gainStep);
        }
        // Advancing by the whole chunk lets a block split over several Read calls continue the
        // same glide.
        m_runningGain += count * m_gainStep;
        m_positionInBlock += count;
        buffer += samples;
        frames -= count;
        if (m_positionInBlock == m_blockFrames) Rotate();
    }
}

void LevelLimiter::Seek(int32_t frame) {
    if (!IsValid()) return;
    m_inner->Seek(frame);
    Start();
}

int32_t LevelLimiter::GetPosition() {
    if (!IsValid()) return FilterSource::GetPosition();
    // The inner source runs three blocks ahead, less what of the current block has been output:
    // after Seek(6220) with B = 1260 it is at 10000, which gives 6220.
    return m_inner->GetPosition() - (kSlots * m_blockFrames - m_positionInBlock);
}

}  // namespace audio
