#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "audio/AudioSink.h"
#include "audio/AudioSource.h"
#include "audio/WaveParser.h"

namespace audio {

// Opens a WAV file for reading; nullptr when it cannot be opened or parsed (see ParseWave for
// what is refused). The file may be one that a sink is still writing. PCM files give a
// PcmWaveSource: up to 8 bits per sample read as 1 byte, up to 16 as 2, up to 24 as 3, more
// as 4 bytes per sample. Every other format gives an AcmWaveSource, which is invalid (with
// its reason) when no codec here decodes it.
AudioSourcePtr OpenWaveSource(const std::string& path);

// Why a source OpenWaveSource gave is invalid, for messages ("MPEG Layer-3 audio cannot be
// decoded yet"); empty for a valid source or one without a reason of its own.
std::string InvalidSourceReason(const AudioSource& source);

// The format record and data placement of a WAV file, whatever its format; nothing when it
// cannot be opened or parsed.
std::optional<WaveLayout> ReadWaveLayout(const std::string& path);

// Creates or continues a PCM WAV file for writing (see PcmWaveSink for `keepFrames`).
// `bitsPerSample` up to 8 gives 1 byte per sample, up to 16 gives 2, anything larger 4.
// Always returns a sink; it is invalid when the file could not be set up, and then only counts
// the frames written to it.
AudioSinkPtr CreateWaveSink(const std::string& path, uint32_t sampleRate, int64_t keepFrames,
                            int bitsPerSample, int channels);

// Creates a WAV file in `format`: PCM through CreateWaveSink (keeping nothing of an existing
// file), every other format through an AcmWaveSink, which replaces any file at `path` and is
// invalid when the format cannot be encoded here. Always returns a sink.
AudioSinkPtr CreateSinkForFormat(const std::string& path, const WaveFormat& format);

// Why a sink CreateSinkForFormat gave is invalid ("no codec for Format 0x0022"); empty for a
// valid sink or one without a reason of its own.
std::string InvalidSinkReason(const AudioSink& sink);

}  // namespace audio
