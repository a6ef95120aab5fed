#pragma once

#include <cstdint>
#include <vector>

#include "audio/AudioSource.h"

namespace audio {

// Chooses where a new stretch of the speed filter starts so that it continues the waveform of
// the stretch fading out: among the starts within ±SearchFrames() of the specified one, the one
// whose audio has the highest normalised cross-correlation with the old stretch's continuation.
// Aligned this way a crossfade blends two copies of nearly the same waveform, so steady tones
// keep their pitch and voices do not warble at the segment rate.
//
// From 16000 Hz on the search runs in two stages so that it costs little beside the crossfade:
// - coarse: both signals are summed over all channels and over blocks of D frames (D a power of
//   two, a box filter down to 2700 … 5400 values a second, which keeps the fundamentals and
//   first formants of a voice), and the correlation over the middle of the overlap is taken at
//   every start D frames apart;
// - fine: at full rate over all channels, over the middle of the overlap, at every start within
//   D − 1 frames of the coarse choice, which also finds the right cycle of tones that the
//   blocks cannot resolve.
// Below 16000 Hz the blocks would lose the upper half of a voice's band, which decides the
// alignment there: the coarse stage compares every other start at full rate instead (D = 2),
// and the fine stage the starts on either side of its choice.
// Each stage keeps the specified start or the coarse choice unless another scores clearly
// better, so silence and ties stay where specified. Arithmetic is done in the same order
// in the portable and the AVX2 copy, so both choose the same starts. Scratch buffers are sized
// at construction: BestOffset allocates nothing. Not thread-safe.
class StretchMatcher {
  public:
    // `segmentFrames`: length of the overlap (one output segment) in frames, at least 16.
    StretchMatcher(int64_t sampleRate, int segmentFrames, int channels);

    // Largest offset from the specified start, in frames, that BestOffset may return: about
    // half a segment.
    int SearchFrames() const { return m_layout.search; }
    // Frames between the starts the coarse stage compares (D); 1 when there is one stage.
    int CoarseStep() const { return m_layout.block; }

    // `old`: segmentFrames frames of the continuation of the stretch now fading out.
    // `candidates`: segmentFrames + 2 × SearchFrames() frames starting SearchFrames() frames
    // before the specified start. Returns the chosen start's offset from the specified start,
    // in frames, within −SearchFrames() … SearchFrames().
    [[nodiscard]] int BestOffset(const Sample* old, const Sample* candidates);

    // The search's dimensions and buffers; only the search functions use them.
    struct Layout {
        int channels;
        int block;         // D: frames summed into one coarse value
        int coarseTerms;   // coarse values of the overlap compared
        int coarseFirst;   // the first of them, counted from the start of the overlap
        int coarseReach;   // coarse starts run over −coarseReach … coarseReach blocks
        int fineFrames;    // frames compared at full rate
        int fineFirst;     // the first of them, counted from the start of the overlap
        int search;        // coarseReach × block
        bool splitPhases;  // coarse values are frames, not block sums (block 2, low rates)
    };
    struct Scratch {
        std::vector<uint32_t> work;
        std::vector<float> oldCoarse;
        std::vector<float> nextCoarse;
        std::vector<float> oldOdd;  // with splitPhases: the odd frames (the others in *Coarse)
        std::vector<float> nextOdd;
        std::vector<float> correlationOdd;
        std::vector<Sample> mono;  // fine stage, for channel counts that do not fit a vector
        std::vector<float> weights;
        std::vector<float> correlation;
        std::vector<float> energy;
        std::vector<float> score;
        std::vector<uint64_t> prefix;
    };
    using SearchFunction = int (*)(const Layout& layout, Scratch& scratch, const Sample* old,
                                   const Sample* candidates);

  private:
    Layout m_layout;
    Scratch m_scratch;
    SearchFunction m_function;
};

}  // namespace audio
