/*
 * Filters take their format from the inner source, with fixed defaults when there is none. Seek,
 * GetPosition and GetLength are passed straight to the inner source.
 */
#include "audio/FilterSource.h"

#include <utility>

namespace audio {

namespace {

constexpr uint32_t kDefaultRate = 44100;
constexpr uint32_t kDefaultFullScale = 0x200000;

}  // namespace

FilterSource::FilterSource(AudioSourcePtr inner)
    : FilterSource(inner, InnerRate(inner), InnerFullScale(inner), InnerChannels(inner)) {}

FilterSource::FilterSource(AudioSourcePtr inner, int64_t sampleRate, uint32_t fullScale,
                           int channels)
    : AudioSource(sampleRate, fullScale, channels), m_inner(std::move(inner)) {
    // A null or invalid inner source marks the filter invalid. Seek checks validity, so it never
    // touches a null inner source.
    if (!m_inner || !m_inner->IsValid()) MarkInvalid();
}

uint32_t FilterSource::InnerRate(const AudioSourcePtr& inner) {
    return inner ? inner->SampleRate() : kDefaultRate;
}

uint32_t FilterSource::InnerFullScale(const AudioSourcePtr& inner) {
    return inner ? inner->FullScale() : kDefaultFullScale;
}

int FilterSource::InnerChannels(const AudioSourcePtr& inner) {
    return inner ? inner->Channels() : 1;
}

void FilterSource::Seek(int32_t frame) {
    if (IsValid()) m_inner->Seek(frame);
}

int32_t FilterSource::GetPosition() {
    // Only null is checked here, not validity, so an invalid filter with an inner source still
    // reports that source's position; with no inner source the position is 0.
    return m_inner ? m_inner->GetPosition() : 0;
}

int32_t FilterSource::GetLength() {
    return m_inner ? m_inner->GetLength() : 0;
}

}  // namespace audio
