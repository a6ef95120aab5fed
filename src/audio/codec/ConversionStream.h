#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "audio/WaveFormat.h"
#include "audio/codec/BlockTransform.h"

namespace audio::codec {

// Flags of OpenConversionStream.
enum StreamOpenFlags : uint32_t {
    kStreamOpenNoFlags = 0,
    // Only answer whether the conversion can be made; no stream is made.
    kStreamOpenQuery = 0x1,
    // Allow a conversion slower than real time. Every codec here runs in real time, so this
    // widens nothing; callers that try without it first keep working unchanged.
    kStreamOpenNonRealtime = 0x4,
};

// Flags of ConversionStream::Convert.
enum StreamConvertFlags : uint32_t {
    kConvertNoFlags = 0,
    // Convert whole blocks only; the rest of the source stays unused. Without it an
    // incomplete block at the end of the source is converted as a stream's last block.
    kConvertBlockAlign = 0x4,
    // Start afresh: forget what earlier calls left in the codec (after a jump in the input).
    kConvertStart = 0x10,
    // The input ends here: after converting, give out what the codec still holds back.
    kConvertEnd = 0x20,
};

// What Size computes: the destination bytes some source needs, or the source bytes whose
// output fits some destination.
enum class SizeQuery { kDestinationForSource, kSourceForDestination };

// The buffers of one Convert call and what it used of them.
struct StreamHeader {
    const uint8_t* source = nullptr;
    size_t sourceLength = 0;
    size_t sourceLengthUsed = 0;
    uint8_t* destination = nullptr;
    size_t destinationLength = 0;
    size_t destinationLengthUsed = 0;
};

// A conversion between 16-bit PCM and one format of the same rate and channels, in either
// direction, made by OpenConversionStream. Not thread-safe; one stream per reader or writer.
class ConversionStream {
  public:
    explicit ConversionStream(std::unique_ptr<BlockTransform> transform)
        : m_transform(std::move(transform)) {}

    // kDestinationForSource: the destination room `bytes` of source need when converted to the
    // end (kConvertEnd, no kConvertBlockAlign). kSourceForDestination: the most source, in
    // whole blocks, whose output fits `bytes` of destination; 0 when not even one block fits.
    size_t Size(size_t bytes, SizeQuery query) const;
    // True when Size is exact rather than a bound (every block gives the same output size).
    bool ExactSizes() const { return m_transform->FixedRatio(); }
    size_t SourceBlockBytes() const { return m_transform->InputBlockBytes(); }
    // Blocks to decode before a block after a restart (see BlockTransform::LeadInBlocks).
    size_t LeadInBlocks() const { return m_transform->LeadInBlocks(); }

    // Converts from header.source into header.destination and sets the two "used" lengths.
    // Converts whole blocks while both source and destination hold one, then, without
    // kConvertBlockAlign, an incomplete last block of the source; with kConvertEnd, once all
    // the source is used, whatever the codec still holds. Never reads or writes beyond the
    // stated lengths.
    void Convert(StreamHeader& header, uint32_t flags);

  private:
    std::unique_ptr<BlockTransform> m_transform;
};

struct OpenedStream {
    bool ok = false;
    std::unique_ptr<ConversionStream> stream;  // none for a query
    std::string refusal;                       // why not, when !ok
};

// Opens a conversion from `from` to `to`, one of which must be 16-bit PCM with the other's
// rate and channels (both may be). With kStreamOpenQuery only answers whether it could.
[[nodiscard]] OpenedStream OpenConversionStream(const WaveFormat& from, const WaveFormat& to,
                                                uint32_t flags);

}  // namespace audio::codec
