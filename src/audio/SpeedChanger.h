#pragma once

#include <cstdint>
#include <vector>

#include "audio/FilterSource.h"
#include "audio/StretchMatcher.h"

namespace audio {

// Plays its inner source faster, slower or backwards without changing the pitch, by
// overlap-add: the output is a chain of segments of 12.5 ms, and each segment crossfades from
// the continuation of the stretch that faded in during the previous segment into a new stretch
// of input. New stretches are specified to start `step` samples apart, the step being the
// segment length times the speed; each one actually starts within about half a segment of its
// specified place, where its waveform best continues the stretch fading out (StretchMatcher),
// so that the crossfades neither shift the pitch nor cancel the sound. The specified places
// keep their regular spacing, so the speed is exact over any length. A negative step walks
// backwards through the recording while every segment still plays forwards. The step can
// glide linearly from a start speed to an end speed over a given time of output.
//
// Positions and lengths are frames of the inner source: GetPosition is the specified place of
// the stretch now fading in plus what of it has played, so a player shows the place in the
// recording whatever the speed, and it moves as steadily as the speed. When winding backwards
// past the start, GetLength falls below the position so that a player ends.
//
// Internally every count (segment, step, window, glide) is in interleaved samples, i.e. frames
// × channels. All buffers are sized at construction; Read allocates nothing and does integer
// work only. Not thread-safe; the filter keeps a shared reference to its inner source.
class SpeedChanger final : public FilterSource {
  public:
    // The speeds the filter plays, either way: from the slowest whose step is still a whole
    // frame for the shortest segment (20 frames; a step of 0 would never move on) to 64 times.
    static constexpr double kMinSpeed = 0.05;
    static constexpr double kMaxSpeed = 64.0;
    static bool SupportsSpeed(double speed);

    // `startSpeed` and `endSpeed` are speed factors (1.0 is normal, negative is backwards).
    // With `glideTicks` (1/10000 s of output) above 0 the step moves from the start speed to
    // the end speed over that time; otherwise it stays at the start speed. The window is
    // loaded at the inner source's current position, as by Seek. A speed that the filter does
    // not support (see SupportsSpeed) makes it invalid.
    SpeedChanger(AudioSourcePtr inner, int32_t glideTicks, double endSpeed, double startSpeed);

    // Fills `buffer` with `frames` frames; an invalid filter gives silence.
    void Read(Sample* buffer, int frames) override;
    // Restarts at `frame` of the inner source. Winding backwards, the first segment is the one
    // that ends at `frame`, so the audio heard first lies just before the requested place.
    void Seek(int32_t frame) override;
    int32_t GetPosition() override;
    int32_t GetLength() override;

    // Segment length in interleaved samples: sample rate ÷ 80 frames, kept within 20 … 2730
    // frames, times the channel count.
    int SegmentSamples() const { return m_segment; }
    // Input samples between the starts of two consecutive new stretches, as it stands now.
    int64_t Step() const { return m_step; }

  private:
    void Reload(int32_t frame);
    void StartSegment();
    void EnsureSpan();
    void SlideDown(int64_t shift);
    void SlideUp(int64_t shift);
    void ReloadWhole(int64_t windowStart);
    void JumpToNextStart();
    void ShiftIndices(int64_t delta);
    // Seeks the inner source to the frame that window index `index` stands for.
    void SeekInnerTo(int64_t index);
    // Reads `count` samples from the inner source into the window at `index` and moves the
    // fill mark after them.
    void Fill(int64_t index, int64_t count);
    int64_t StepFor(double speed) const;

    // out[i] = old[i] × fadeOut[i] + new[i] × fadeIn[i] over `count` samples; the portable or
    // the AVX2 copy, picked at construction.
    using CrossfadeFunction = void (*)(Sample* out, const Sample* oldStretch,
                                       const Sample* newStretch, const int32_t* fadeOut,
                                       const int32_t* fadeIn, int count);

    CrossfadeFunction m_crossfade;
    int m_channels;
    int m_segment;     // N
    int m_windowSize;  // 8 × N
    StretchMatcher m_matcher;
    int64_t m_search;  // a new stretch starts at most this far from its specified place
    std::vector<Sample> m_window;
    std::vector<int32_t> m_fadeOut;  // weight of the old stretch, 2^24 falling to almost 0
    std::vector<int32_t> m_fadeIn;   // 2^24 − fade out
    int m_phase = 0;
    int64_t m_oldRead = 0;
    int64_t m_newRead = 0;
    int64_t m_nextStart = 0;  // specified place of the stretch now fading in
    int64_t m_offset = 0;     // its actual start (m_newRead at phase 0) − m_nextStart
    // Window index standing for the inner source's current position; it ties window indices to
    // frames of the recording.
    int64_t m_fillMark = 0;
    bool m_inOnePiece = false;
    int64_t m_step = 0;
    int64_t m_targetStep = 0;
    int64_t m_glideLeft = 0;  // output samples until the step reaches the target
};

}  // namespace audio
