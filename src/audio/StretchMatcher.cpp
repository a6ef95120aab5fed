#include "audio/StretchMatcher.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "audio/CpuDispatch.h"

namespace audio {

namespace {

// Coarse values a second at least: enough for the fundamentals and first formants of a voice.
constexpr int64_t kCoarseRate = 2700;
// Below this sample rate every start is compared at full rate (see MakeLayout).
constexpr int64_t kFullRateBelow = 16000;
// Coarse values compared, from the middle of the overlap: about 12 ms at the lowest coarse
// rate, 6 ms at the highest.
constexpr int kCoarseTerms = 32;
// Full-rate frames compared in the fine stage, at most.
constexpr int kFineFrames = 32;
// How much more than the specified start another start must score to be chosen: far above
// the rounding of the float sums (a few parts in a million), far below any audible difference.
constexpr float kClearlyBetter = 1e-4f;
// Floats handled at a time (see Lanes).
constexpr int kLanes = 8;

int RoundUpToLanes(int count) {
    return (count + kLanes - 1) / kLanes * kLanes;
}

// out[i] = in[2i] + in[2i + 1] for i < count. Sums wrap instead of overflowing for samples far
// beyond any full scale, which only spoils that search.
template <typename Value>
ORVANE_ALWAYS_INLINE void SumPairs(const Value* __restrict in, int count,
                                   uint32_t* __restrict out) {
    for (int i = 0; i < count; ++i) {
        out[i] = static_cast<uint32_t>(in[2 * i]) + static_cast<uint32_t>(in[2 * i + 1]);
    }
}

// out[f] = Σ in[f × channels + c] over the channels, for `frames` frames.
ORVANE_ALWAYS_INLINE void SumChannels(const Sample* __restrict in, int channels, int frames,
                                      uint32_t* __restrict out) {
    if (channels == 2) {
        SumPairs(in, frames, out);
        return;
    }
    for (int f = 0; f < frames; ++f) {
        uint32_t sum = 0;
        for (int c = 0; c < channels; ++c) sum += static_cast<uint32_t>(in[f * channels + c]);
        out[f] = sum;
    }
}

// The mono sums of `values` blocks of `block` frames each (a power of two), built by halving
// between the two work buffers; returns the buffer that holds them.
ORVANE_ALWAYS_INLINE const int32_t* BlockSums(const Sample* in, int channels, int block, int values,
                                              uint32_t* work, uint32_t* spare) {
    int size = block;
    if (channels == 1 && block == 1) return in;
    if (channels == 1) {
        size /= 2;
        SumPairs(in, values * size, work);
    } else {
        SumChannels(in, channels, values * block, work);
    }
    for (size /= 2; size >= 1; size /= 2) {
        SumPairs(work, values * size, spare);
        std::swap(work, spare);
    }
    // Sums are kept modulo 2^32; as signed values they are exact within any full scale.
    return reinterpret_cast<const int32_t*>(work);
}

ORVANE_ALWAYS_INLINE void ToFloat(const int32_t* __restrict in, int count, float* __restrict out) {
    for (int i = 0; i < count; ++i) out[i] = static_cast<float>(in[i]);
}

// energy[s] = Σ in[s × channels + i]² over `frames` × channels samples, for `starts` starts,
// from prefix sums of squares in exact integers (wrapping only for samples far beyond any full
// scale): cheaper than summing each start's squares, and exact, so every copy agrees.
template <int channels>
ORVANE_ALWAYS_INLINE void Energies(const int32_t* in, int frames, int starts, uint64_t* prefix,
                                   float* energy) {
    prefix[0] = 0;
    for (int f = 0; f < starts - 1 + frames; ++f) {
        uint64_t square = 0;
        for (int c = 0; c < channels; ++c) {
            const int64_t value = in[f * channels + c];
            square += static_cast<uint64_t>(value * value);
        }
        prefix[f + 1] = prefix[f] + square;
    }
    for (int s = 0; s < starts; ++s) {
        energy[s] = static_cast<float>(static_cast<int64_t>(prefix[s + frames] - prefix[s]));
    }
}

// Eight floats handled as one value (a GCC and Clang vector): one 256-bit register in the
// AVX2 copy, two 128-bit ones in the portable copy; every lane does its own arithmetic in the
// same order in both. Lanes are never passed by value, which would depend on the copy's ABI.
typedef float Lanes __attribute__((vector_size(kLanes * sizeof(float))));
typedef int32_t SampleLanes __attribute__((vector_size(kLanes * sizeof(int32_t))));

ORVANE_ALWAYS_INLINE void LoadLanes(const float* values, Lanes& lanes) {
    std::memcpy(&lanes, values, sizeof lanes);
}

ORVANE_ALWAYS_INLINE void LoadLanes(const Sample* values, Lanes& lanes) {
    SampleLanes samples;
    std::memcpy(&samples, values, sizeof samples);
    lanes = __builtin_convertvector(samples, Lanes);
}

// Vectors of starts summed side by side: each frame's old value is loaded once for all of
// them, and their independent additions keep the vector units busy.
constexpr int kGroup = 4;

// correlation[s] = Σ old[i] × next[s × channels + i] over `frames` × channels samples, for
// `starts` consecutive starts (kLanes a multiple of `channels`).
//
// A lane holds one channel of one start, so that each vector is read straight from the
// interleaved values; `weights` (frames × kLanes floats of scratch) holds the old stretch's
// values in the same lane pattern. Each lane adds its terms one after another in frame order,
// whatever the vector width and grouping, so all copies of the loop give the same sums.
// `next` must be readable up to kLanes values beyond the last start's last frame;
// `correlation` is written up to the next whole vector of starts.
template <int channels, typename Value>
ORVANE_ALWAYS_INLINE void Correlations(const Value* __restrict old, const Value* __restrict next,
                                       int frames, int starts, float* __restrict weights,
                                       float* __restrict correlation) {
    static_assert(kLanes % channels == 0);
    if constexpr (channels > 1) {
        for (int f = 0; f < frames; ++f) {
            for (int k = 0; k < kLanes; ++k) {
                weights[f * kLanes + k] = static_cast<float>(old[f * channels + k % channels]);
            }
        }
    }
    // The old stretch's value of frame f in the lanes' pattern of channels.
    auto weight = [&](int f, Lanes& lanes) {
        if constexpr (channels == 1) {
            lanes = Lanes{} + static_cast<float>(old[f]);
        } else {
            LoadLanes(weights + f * kLanes, lanes);
        }
    };
    constexpr int startsPerVector = kLanes / channels;
    auto store = [&](int vector, const Lanes& total) {
        if constexpr (channels == 1) {
            std::memcpy(correlation + vector * kLanes, &total, sizeof total);
        } else {
            for (int s = 0; s < startsPerVector; ++s) {
                float sum = 0;
                for (int k = s * channels; k < (s + 1) * channels; ++k) sum += total[k];
                correlation[vector * startsPerVector + s] = sum;
            }
        }
    };
    const int vectors = (starts + startsPerVector - 1) / startsPerVector;
    int vector = 0;
    for (; vector + kGroup <= vectors; vector += kGroup) {
        Lanes sums[kGroup] = {};
        const Value* n = next + static_cast<ptrdiff_t>(vector) * kLanes;
        for (int f = 0; f < frames; ++f) {
            Lanes reference;
            weight(f, reference);
            for (int j = 0; j < kGroup; ++j) {
                Lanes values;
                LoadLanes(n + static_cast<ptrdiff_t>(j * kLanes + f * channels), values);
                sums[j] = sums[j] + reference * values;
            }
        }
        for (int j = 0; j < kGroup; ++j) store(vector + j, sums[j]);
    }
    for (; vector < vectors; ++vector) {
        Lanes sum = {};
        const Value* n = next + static_cast<ptrdiff_t>(vector) * kLanes;
        for (int f = 0; f < frames; ++f) {
            Lanes reference, values;
            weight(f, reference);
            LoadLanes(n + static_cast<ptrdiff_t>(f) * channels, values);
            sum = sum + reference * values;
        }
        store(vector, sum);
    }
}

// The index below `count` whose start correlates best with the old stretch, normalised: the
// highest correlation ÷ √energy (the old stretch's energy is the same for every start and is
// left out). Compared as the correlation squared with its sign, which needs no square root; a
// silent start scores 0. `first` (the specified start, or the coarse choice) stays unless
// another start scores clearly better: differences within the rounding of the sums must not
// move a stretch, so that speed 1 plays smooth sound unchanged and silence stays in place.
// Then the lowest of the best indices wins.
ORVANE_ALWAYS_INLINE int BestStart(const float* correlation, const float* energy, int count,
                                   int first, float* score) {
    for (int s = 0; s < count; ++s) {
        // Where the energy is 0 so is the correlation, and the floor only avoids 0 ÷ 0.
        // Dividing before multiplying keeps the score within range for any sample values.
        const float ratio = correlation[s] / std::max(energy[s], std::numeric_limits<float>::min());
        score[s] = ratio * std::fabs(correlation[s]);
    }
    int best = 0;
    for (int s = 1; s < count; ++s) {
        if (score[s] > score[best]) best = s;
    }
    return score[first] >= score[best] - kClearlyBetter * std::fabs(score[best]) ? first : best;
}

// The best of `starts` starts at full rate over `frames` frames of `channels` (a divisor of
// kLanes) channels.
template <int channels>
ORVANE_ALWAYS_INLINE int BestFineStart(const Sample* old, const Sample* next, int frames,
                                       int starts, int first, StretchMatcher::Scratch& scratch) {
    Energies<channels>(next, frames, starts, scratch.prefix.data(), scratch.energy.data());
    Correlations<channels>(old, next, frames, starts, scratch.weights.data(),
                           scratch.correlation.data());
    return BestStart(scratch.correlation.data(), scratch.energy.data(), starts, first,
                     scratch.score.data());
}

// The mono values of `frames` frames: the samples themselves for one channel, else their sums
// in `work`.
ORVANE_ALWAYS_INLINE const int32_t* MonoValues(const Sample* in, int channels, int frames,
                                               uint32_t* work) {
    if (channels == 1) return in;
    SumChannels(in, channels, frames, work);
    return reinterpret_cast<const int32_t*>(work);
}

// Even values of `in` to `even`, odd ones to `odd`, as floats: `count` of each.
ORVANE_ALWAYS_INLINE void Deinterleave(const int32_t* __restrict in, int count,
                                       float* __restrict even, float* __restrict odd) {
    for (int i = 0; i < count; ++i) {
        even[i] = static_cast<float>(in[2 * i]);
        odd[i] = static_cast<float>(in[2 * i + 1]);
    }
}

// energy[s] = Σ in[2s + i]² for i < `frames`, for `starts` starts two values apart, from exact
// prefix sums as in Energies.
ORVANE_ALWAYS_INLINE void EvenStartEnergies(const int32_t* in, int frames, int starts,
                                            uint64_t* prefix, float* energy) {
    prefix[0] = 0;
    for (int f = 0; f < 2 * (starts - 1) + frames; ++f) {
        const int64_t value = in[f];
        prefix[f + 1] = prefix[f] + static_cast<uint64_t>(value * value);
    }
    for (int s = 0; s < starts; ++s) {
        energy[s] =
            static_cast<float>(static_cast<int64_t>(prefix[2 * s + frames] - prefix[2 * s]));
    }
}

ORVANE_ALWAYS_INLINE int SearchLoop(const StretchMatcher::Layout& layout,
                                    StretchMatcher::Scratch& scratch, const Sample* old,
                                    const Sample* candidates) {
    const int channels = layout.channels;
    const int block = layout.block;
    const int reach = layout.coarseReach;
    const int terms = layout.coarseTerms;
    const int coarseStarts = 2 * reach + 1;

    uint32_t* work = scratch.work.data();
    uint32_t* spare = work + scratch.work.size() / 2;
    const ptrdiff_t coarseFirst = static_cast<ptrdiff_t>(layout.coarseFirst) * block * channels;
    if (layout.splitPhases) {
        // Coarse at full rate, starts two frames apart: the correlation at an even start is
        // that of the even frames plus that of the odd ones, each a correlation at
        // consecutive starts of half as many values.
        const int frames = 2 * terms;
        const int span = frames + 4 * reach;
        const int32_t* next = MonoValues(candidates + coarseFirst, channels, span, work);
        EvenStartEnergies(next, frames, coarseStarts, scratch.prefix.data(), scratch.energy.data());
        Deinterleave(next, terms + 2 * reach, scratch.nextCoarse.data(), scratch.nextOdd.data());
        Deinterleave(MonoValues(old + coarseFirst, channels, frames, spare), terms,
                     scratch.oldCoarse.data(), scratch.oldOdd.data());
        Correlations<1>(scratch.oldCoarse.data(), scratch.nextCoarse.data(), terms, coarseStarts,
                        scratch.weights.data(), scratch.correlation.data());
        Correlations<1>(scratch.oldOdd.data(), scratch.nextOdd.data(), terms, coarseStarts,
                        scratch.weights.data(), scratch.correlationOdd.data());
        for (int s = 0; s < coarseStarts; ++s) scratch.correlation[s] += scratch.correlationOdd[s];
    } else {
        // Coarse: mono block sums over the middle of the overlap, starts a block apart.
        const int32_t* next =
            BlockSums(candidates + coarseFirst, channels, block, terms + 2 * reach, work, spare);
        Energies<1>(next, terms, coarseStarts, scratch.prefix.data(), scratch.energy.data());
        ToFloat(next, terms + 2 * reach, scratch.nextCoarse.data());
        ToFloat(BlockSums(old + coarseFirst, channels, block, terms, work, spare), terms,
                scratch.oldCoarse.data());
        Correlations<1>(scratch.oldCoarse.data(), scratch.nextCoarse.data(), terms, coarseStarts,
                        scratch.weights.data(), scratch.correlation.data());
    }
    const int coarse = BestStart(scratch.correlation.data(), scratch.energy.data(), coarseStarts,
                                 reach, scratch.score.data());
    const int centre = (coarse - reach) * block;
    if (block == 1) return centre;

    // Fine: full rate over the middle of the overlap, every start within a block of the coarse
    // choice. Channel counts that do not fit whole into a vector are compared as mono sums.
    const int low = std::max(-layout.search, centre - (block - 1));
    const int high = std::min(layout.search, centre + (block - 1));
    const int starts = high - low + 1;
    const int frames = layout.fineFrames;
    const Sample* oldMiddle = old + static_cast<ptrdiff_t>(layout.fineFirst) * channels;
    const Sample* nextMiddle =
        candidates + static_cast<ptrdiff_t>(layout.search + low + layout.fineFirst) * channels;
    int best = 0;
    switch (channels) {
        case 1:
            best = BestFineStart<1>(oldMiddle, nextMiddle, frames, starts, centre - low, scratch);
            break;
        case 2:
            best = BestFineStart<2>(oldMiddle, nextMiddle, frames, starts, centre - low, scratch);
            break;
        case 4:
            best = BestFineStart<4>(oldMiddle, nextMiddle, frames, starts, centre - low, scratch);
            break;
        default: {
            Sample* mono = scratch.mono.data();
            SumChannels(oldMiddle, channels, frames, reinterpret_cast<uint32_t*>(mono));
            SumChannels(nextMiddle, channels, starts - 1 + frames,
                        reinterpret_cast<uint32_t*>(mono + frames));
            best = BestFineStart<1>(mono, mono + frames, frames, starts, centre - low, scratch);
        }
    }
    return low + best;
}

// The correlations are most of the search's work, and 256-bit vectors score eight starts at
// once (see CpuDispatch.h).
int SearchPortable(const StretchMatcher::Layout& layout, StretchMatcher::Scratch& scratch,
                   const Sample* old, const Sample* candidates) {
    return SearchLoop(layout, scratch, old, candidates);
}

ORVANE_TARGET_AVX2
int SearchAvx2(const StretchMatcher::Layout& layout, StretchMatcher::Scratch& scratch,
               const Sample* old, const Sample* candidates) {
    return SearchLoop(layout, scratch, old, candidates);
}

StretchMatcher::Layout MakeLayout(int64_t sampleRate, int segmentFrames, int channels) {
    StretchMatcher::Layout layout{};
    layout.channels = std::max(1, channels);
    // A power of two, so that blocks are summed by halving; at least 16 coarse values per
    // overlap, so that the coarse stage still compares shapes. At low rates the box filter
    // would blur the upper half of a voice's band, which decides the alignment there: starts
    // two frames apart are compared at full rate instead (split into even and odd frames, so
    // that the work stays that of blocks of two).
    layout.splitPhases = sampleRate < kFullRateBelow;
    const int64_t widest =
        layout.splitPhases ? 2
                           : std::clamp<int64_t>(sampleRate / kCoarseRate, 1, segmentFrames / 16);
    layout.block = static_cast<int>(std::bit_floor(static_cast<uint64_t>(widest)));
    const int values = segmentFrames / layout.block;
    layout.coarseTerms = std::min(kCoarseTerms / (layout.splitPhases ? 2 : 1), values);
    layout.coarseFirst = (values - layout.coarseTerms) / 2;
    // About half a segment each way, so that the starts span a whole period of the lowest
    // voices, trimmed so that the starts fill whole vectors.
    const int reach = values / 2;
    const int wholeVectors = (2 * reach + 1) / kLanes * kLanes;
    layout.coarseReach = wholeVectors > 0 ? (wholeVectors - 1) / 2 : reach;
    layout.search = layout.coarseReach * layout.block;
    // A vector that starts at the last start may read up to kLanes − 1 frames beyond the
    // compared ones; the margin keeps that within the candidates.
    layout.fineFrames = std::min(kFineFrames, segmentFrames - 2 * kLanes);
    layout.fineFirst = (segmentFrames - layout.fineFrames) / 2;
    return layout;
}

}  // namespace

StretchMatcher::StretchMatcher(int64_t sampleRate, int segmentFrames, int channels)
    : m_layout(MakeLayout(sampleRate, segmentFrames, channels)),
      m_function(PickCopy(&SearchPortable, &SearchAvx2)) {
    const Layout& l = m_layout;
    const auto coarseStarts = static_cast<size_t>(RoundUpToLanes(2 * l.coarseReach + 1));
    const auto fineStarts = static_cast<size_t>(RoundUpToLanes(2 * l.block - 1));
    const auto terms = static_cast<size_t>(std::max(l.coarseTerms, l.fineFrames));
    // Two halves, each for the frames of the candidates.
    m_scratch.work.resize(2 * static_cast<size_t>(l.coarseTerms + 2 * l.coarseReach) * l.block);
    m_scratch.oldCoarse.resize(static_cast<size_t>(l.coarseTerms));
    // Vectors of the last starts read zeros beyond the candidates' values.
    m_scratch.nextCoarse.resize(l.coarseTerms + coarseStarts);
    m_scratch.oldOdd.resize(m_scratch.oldCoarse.size());
    m_scratch.nextOdd.resize(m_scratch.nextCoarse.size());
    m_scratch.mono.resize(2 * static_cast<size_t>(l.fineFrames) + fineStarts);
    m_scratch.weights.resize(terms * kLanes);
    m_scratch.correlation.resize(std::max(coarseStarts, fineStarts));
    m_scratch.correlationOdd.resize(coarseStarts);
    m_scratch.energy.resize(m_scratch.correlation.size());
    m_scratch.score.resize(m_scratch.correlation.size());
    // Even starts reach twice as far.
    m_scratch.prefix.resize(2 * (terms + m_scratch.correlation.size()) + 1);
}

int StretchMatcher::BestOffset(const Sample* old, const Sample* candidates) {
    return m_function(m_layout, m_scratch, old, candidates);
}

}  // namespace audio
