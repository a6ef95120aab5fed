#include "audio/SpeedChanger.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>

#include "audio/CpuDispatch.h"
#include "audio/FrameTicks.h"
#include "audio/GainMultiply.h"

namespace audio {

namespace {

constexpr int kMinSegmentFrames = 20;
constexpr int kMaxSegmentFrames = 2730;
constexpr int kSegmentsPerSecond = 80;
constexpr int kWindowSegments = 8;
// Far beyond any useful speed; keeps window and frame arithmetic well inside 64 bits.
constexpr double kMaxStepSamples = 1 << 30;
// Winding backwards past the start reports a length this far below the position.
constexpr int32_t kEndedMargin = 8192;

int SegmentFrames(int64_t sampleRate) {
    return static_cast<int>(
        std::clamp<int64_t>(sampleRate / kSegmentsPerSecond, kMinSegmentFrames, kMaxSegmentFrames));
}

// Largest multiple of `channels` not above `index`, so that stretches always start on a frame
// whichever side of the window's origin they fall.
int64_t FloorToFrame(int64_t index, int channels) {
    int64_t rest = index % channels;
    if (rest < 0) rest += channels;
    return index - rest;
}

// out[i] = old × fadeOut + new × fadeIn, each product in split 32-bit fixed point. The sum
// wraps rather than overflowing for samples far beyond any full scale.
ORVANE_ALWAYS_INLINE void CrossfadeLoop(Sample* __restrict out, const Sample* __restrict oldStretch,
                                        const Sample* __restrict newStretch,
                                        const int32_t* __restrict fadeOut,
                                        const int32_t* __restrict fadeIn, int count) {
    for (int i = 0; i < count; ++i) {
        const uint32_t fading = static_cast<uint32_t>(MultiplyGain(oldStretch[i], fadeOut[i]));
        const uint32_t rising = static_cast<uint32_t>(MultiplyGain(newStretch[i], fadeIn[i]));
        out[i] = static_cast<Sample>(fading + rising);
    }
}

// The crossfade is nearly all of the filter's work and its 32-bit multiplies are three times
// faster in 256-bit vectors (see CpuDispatch.h).
void CrossfadePortable(Sample* out, const Sample* oldStretch, const Sample* newStretch,
                       const int32_t* fadeOut, const int32_t* fadeIn, int count) {
    CrossfadeLoop(out, oldStretch, newStretch, fadeOut, fadeIn, count);
}

ORVANE_TARGET_AVX2
void CrossfadeAvx2(Sample* out, const Sample* oldStretch, const Sample* newStretch,
                   const int32_t* fadeOut, const int32_t* fadeIn, int count) {
    CrossfadeLoop(out, oldStretch, newStretch, fadeOut, fadeIn, count);
}

}  // namespace

SpeedChanger::SpeedChanger(AudioSourcePtr inner, int32_t glideTicks, double endSpeed,
                           double startSpeed)
    : FilterSource(std::move(inner)),
      m_crossfade(PickCopy(&CrossfadePortable, &CrossfadeAvx2)),
      m_channels(std::max(1, Channels())),
      m_segment(SegmentFrames(SampleRate()) * m_channels),
      m_windowSize(kWindowSegments * m_segment),
      m_matcher(SampleRate(), SegmentFrames(SampleRate()), m_channels),
      m_search(int64_t{m_matcher.SearchFrames()} * m_channels) {
    m_step = StepFor(startSpeed);
    m_targetStep = StepFor(endSpeed);
    if (glideTicks > 0) m_glideLeft = TicksToFrames(glideTicks, SampleRate()) * m_channels;
    if (!SupportsSpeed(startSpeed) || !SupportsSpeed(endSpeed)) MarkInvalid();
    if (!IsValid()) return;

    // Each sample of a frame gets its own weight: the curve runs over interleaved samples.
    m_fadeOut.resize(static_cast<size_t>(m_segment));
    m_fadeIn.resize(static_cast<size_t>(m_segment));
    for (int i = 0; i < m_segment; ++i) {
        const double curve = std::cos(i * std::numbers::pi / m_segment) * 0.5 + 0.5;
        m_fadeOut[i] = static_cast<int32_t>(curve * kUnityGain + 0.5);
        m_fadeIn[i] = kUnityGain - m_fadeOut[i];
    }
    m_window.resize(static_cast<size_t>(m_windowSize));
    Reload(m_inner->GetPosition());
}

bool SpeedChanger::SupportsSpeed(double speed) {
    const double size = std::fabs(speed);
    return size >= kMinSpeed && size <= kMaxSpeed;
}

int64_t SpeedChanger::StepFor(double speed) const {
    const double step = std::clamp(m_segment * speed, -kMaxStepSamples, kMaxStepSamples);
    return std::isnan(step) ? 0 : static_cast<int64_t>(step);
}

void SpeedChanger::Read(Sample* buffer, int frames) {
    if (frames <= 0) return;
    const int64_t total = static_cast<int64_t>(frames) * m_channels;
    if (!IsValid()) {
        std::fill(buffer, buffer + total, 0);
        return;
    }
    for (int64_t done = 0; done < total;) {
        if (m_phase >= m_segment) StartSegment();
        const int count = static_cast<int>(std::min<int64_t>(total - done, m_segment - m_phase));
        m_crossfade(buffer + done, m_window.data() + m_oldRead, m_window.data() + m_newRead,
                    m_fadeOut.data() + m_phase, m_fadeIn.data() + m_phase, count);
        m_oldRead += count;
        m_newRead += count;
        m_phase += count;
        done += count;
    }
}

void SpeedChanger::Seek(int32_t frame) {
    if (IsValid()) Reload(frame);
}

void SpeedChanger::Reload(int32_t frame) {
    m_inner->Seek(frame);
    m_phase = 0;
    if (m_step < 0) {
        // Winding backwards the next stretches lie before this one: keep room for them.
        m_oldRead = m_windowSize - 2 * m_segment;
        m_inner->Seek(
            static_cast<int32_t>(m_inner->GetPosition() - (m_oldRead + m_segment) / m_channels));
    } else {
        m_oldRead = 0;
    }
    m_newRead = m_oldRead;
    m_nextStart = m_oldRead;
    m_offset = 0;
    Fill(0, m_windowSize);
    m_inOnePiece = true;
}

int32_t SpeedChanger::GetPosition() {
    if (!IsValid()) return FilterSource::GetPosition();
    const int64_t place = m_newRead - m_offset;
    return static_cast<int32_t>(m_inner->GetPosition() + (place - m_fillMark) / m_channels);
}

int32_t SpeedChanger::GetLength() {
    if (!IsValid()) return FilterSource::GetLength();
    const int32_t position = GetPosition();
    if (m_step < 0 && position < 0) return position - kEndedMargin;
    return m_inner->GetLength();
}

void SpeedChanger::StartSegment() {
    // The stretch that was fading in goes on, now fading out.
    m_oldRead = m_newRead;
    m_nextStart = FloorToFrame(m_nextStart + m_step, m_channels);
    EnsureSpan();
    // Where the old stretch's own continuation lies within reach of the specified start (at
    // speeds near 1, and every other segment or so at slow and fast speeds), nothing can match
    // better than the same samples: it is taken without a search. In one piece the window's
    // indices follow the recording, so the continuation is where the old stretch goes on.
    const int64_t continuation = m_oldRead - m_nextStart;
    m_offset = m_inOnePiece && std::abs(continuation) <= m_search
                   ? continuation
                   : int64_t{m_matcher.BestOffset(m_window.data() + m_oldRead,
                                                  m_window.data() + m_nextStart - m_search)} *
                         m_channels;
    m_newRead = m_nextStart + m_offset;
    if (m_glideLeft > 0) {
        m_step += (m_targetStep - m_step) * m_segment / m_glideLeft;
        m_glideLeft -= m_segment;
        if (m_glideLeft < 1) m_step = m_targetStep;
    }
    m_phase = 0;
}

// Makes the window hold what this segment and the next need: the rest of the old stretch, and
// two segments from every start the search may choose around the next specified start (this
// segment's new stretch and its continuation, which fades out during the next segment).
void SpeedChanger::EnsureSpan() {
    const int64_t low = std::min(m_oldRead, m_nextStart - m_search);
    const int64_t high = std::max(m_oldRead + m_segment, m_nextStart + m_search + 2 * m_segment);
    if (high - low >= m_windowSize || low < -2 * m_segment) {
        JumpToNextStart();
        return;
    }
    if (!m_inOnePiece) {
        ReloadWhole(m_step < 0 ? high - m_windowSize : low);
    } else if (low >= 0 && high > m_windowSize) {
        SlideDown(low);
    } else if (low < 0) {
        SlideUp(m_windowSize - high);
    }
}

void SpeedChanger::SlideDown(int64_t shift) {
    const int64_t kept = m_windowSize - shift;
    std::copy(m_window.begin() + shift, m_window.end(), m_window.begin());
    ShiftIndices(-shift);
    if (m_fillMark != kept) SeekInnerTo(kept);
    Fill(kept, shift);
}

void SpeedChanger::SlideUp(int64_t shift) {
    std::copy_backward(m_window.begin(), m_window.end() - shift, m_window.end());
    ShiftIndices(shift);
    SeekInnerTo(0);
    Fill(0, shift);
}

void SpeedChanger::ReloadWhole(int64_t windowStart) {
    SeekInnerTo(windowStart);
    ShiftIndices(-windowStart);
    Fill(0, m_windowSize);
    m_inOnePiece = true;
}

// The next stretch lies further away than the window can slide: fetch just the two segments
// it needs, from every start the search may choose, and leave the old stretch where it is.
void SpeedChanger::JumpToNextStart() {
    const int64_t needed = 2 * m_segment + 2 * m_search;
    SeekInnerTo(m_nextStart - m_search);
    const int64_t place = m_oldRead < needed ? m_oldRead + m_segment : 0;
    Fill(place, needed);
    m_nextStart = place + m_search;
    m_inOnePiece = false;
}

void SpeedChanger::ShiftIndices(int64_t delta) {
    m_oldRead += delta;
    m_newRead += delta;
    m_nextStart += delta;
    m_fillMark += delta;
}

void SpeedChanger::SeekInnerTo(int64_t index) {
    const int64_t frame = m_inner->GetPosition() + (index - m_fillMark) / m_channels;
    m_inner->Seek(static_cast<int32_t>(frame));
    m_fillMark = index;
}

void SpeedChanger::Fill(int64_t index, int64_t count) {
    Sample* out = m_window.data() + index;
    for (int64_t frames = count / m_channels; frames > 0;) {
        const int piece = static_cast<int>(std::min<int64_t>(frames, kMaxBlockFrames));
        m_inner->Read(out, piece);
        out += static_cast<int64_t>(piece) * m_channels;
        frames -= piece;
    }
    m_fillMark = index + count;
}

}  // namespace audio
