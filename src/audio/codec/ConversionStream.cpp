#include "audio/codec/ConversionStream.h"

#include <algorithm>

#include "audio/codec/CodecRegistry.h"
#include "audio/codec/PcmCodec.h"

namespace audio::codec {

size_t ConversionStream::Size(size_t bytes, SizeQuery query) const {
    const BlockTransform& t = *m_transform;
    if (query == SizeQuery::kSourceForDestination) {
        return bytes / t.OutputBlockBytes() * t.InputBlockBytes();
    }
    const size_t tail = bytes % t.InputBlockBytes();
    return bytes / t.InputBlockBytes() * t.OutputBlockBytes() +
           (tail > 0 ? t.TailOutputBytes(tail) : 0) + t.FlushBytes();
}

void ConversionStream::Convert(StreamHeader& header, uint32_t flags) {
    BlockTransform& t = *m_transform;
    if (flags & kConvertStart) t.Reset();
    const size_t blocks = std::min(header.sourceLength / t.InputBlockBytes(),
                                   header.destinationLength / t.OutputBlockBytes());
    size_t used = blocks * t.InputBlockBytes();
    size_t produced = blocks > 0 ? t.ConvertBlocks(header.source, blocks, header.destination) : 0;

    const size_t tail = header.sourceLength - used;
    if (!(flags & kConvertBlockAlign) && tail > 0 && tail < t.InputBlockBytes() &&
        header.destinationLength - produced >= t.TailOutputBytes(tail)) {
        produced += t.ConvertTail(header.source + used, tail, header.destination + produced);
        used += tail;
    }
    if ((flags & kConvertEnd) && used == header.sourceLength &&
        header.destinationLength - produced >= t.FlushBytes()) {
        produced += t.Flush(header.destination + produced);
    }
    header.sourceLengthUsed = used;
    header.destinationLengthUsed = produced;
}

OpenedStream OpenConversionStream(const WaveFormat& from, const WaveFormat& to, uint32_t flags) {
    OpenedStream opened;
    const bool decoding = IsPcm16(to);
    const WaveFormat& coded = decoding ? from : to;
    const WaveFormat& pcm = decoding ? to : from;
    if (!IsPcm16(pcm) || pcm.samplesPerSec != coded.samplesPerSec ||
        pcm.channels != coded.channels) {
        opened.refusal = "conversions run between 16-bit PCM and a format of its rate and channels";
        return opened;
    }
    const Codec* codec = FindCodec(coded.formatTag);
    if (!codec) {
        opened.refusal = "no codec for " + FormatTagName(coded.formatTag);
        return opened;
    }
    std::unique_ptr<BlockTransform> transform = decoding
                                                    ? codec->MakeDecoder(coded, opened.refusal)
                                                    : codec->MakeEncoder(coded, opened.refusal);
    if (!transform) return opened;
    opened.ok = true;
    if (!(flags & kStreamOpenQuery))
        opened.stream = std::make_unique<ConversionStream>(std::move(transform));
    return opened;
}

}  // namespace audio::codec
