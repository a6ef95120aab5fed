// Encoding and decoding one hour of 8000 Hz mono speech in each codec that dictations are sent
// in: whole files (read a PCM WAV file and write a compressed one; read a compressed file to
// the end), the conversion streams alone in memory, and libgsm and LAME called directly on the
// same samples, so the streams' cost over the bare libraries shows. bench/compare-codec puts
// these beside sox and lame on the same input.
//
// The speech is the deterministic speech-like signal of the tests. With ORVANE_BENCH_SPEECH
// set, that file is used as the input (and written there first when it does not exist), so a
// script can hand the very same file to the reference tools.

#include <benchmark/benchmark.h>
#include <gsm.h>
#include <lame/lame.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "audio/WaveFile.h"
#include "audio/codec/CodecRegistry.h"
#include "audio/codec/ConversionStream.h"
#include "audio/codec/FormatTags.h"
#include "audio/codec/PcmCodec.h"
#include "support/SpeechSignal.h"

namespace {

constexpr uint32_t kRate = 8000;
constexpr int64_t kFrames = int64_t{kRate} * 3600;

struct CodecCase {
    const char* name;
    uint16_t tag;
    uint32_t kbps;  // MPEG Layer-3 only
};

// The order bench/compare-codec reads them in: the argument is the index.
const CodecCase kCases[] = {
    {"alaw", audio::codec::kTagALaw, 0},    {"ulaw", audio::codec::kTagMuLaw, 0},
    {"ima", audio::codec::kTagImaAdpcm, 0}, {"ms", audio::codec::kTagMsAdpcm, 0},
    {"gsm", audio::codec::kTagGsm610, 0},   {"mp3", audio::codec::kTagMpegLayer3, 16},
};

audio::WaveFormat FormatOf(const CodecCase& c) {
    for (const audio::WaveFormat& format : audio::codec::ProducibleFormats(1)) {
        if (format.formatTag != c.tag || format.samplesPerSec != kRate) continue;
        if (c.kbps == 0 || format.avgBytesPerSec * 8 == c.kbps * 1000) return format;
    }
    return {};
}

std::string TempPath(const std::string& name) {
    return "/tmp/orvane-codec-bench-" + std::to_string(::getpid()) + "-" + name + ".wav";
}

const std::vector<int16_t>& Speech() {
    static const std::vector<int16_t> speech =
        testing_support::SpeechLike(kFrames, static_cast<int>(kRate));
    return speech;
}

bool WriteFromSamples(const std::string& path, const audio::WaveFormat& format,
                      const std::vector<int16_t>& samples) {
    const audio::AudioSinkPtr sink = audio::CreateSinkForFormat(path, format);
    std::vector<audio::Sample> block(static_cast<size_t>(audio::kMaxBlockFrames));
    for (size_t at = 0; at < samples.size(); at += block.size()) {
        const size_t count = std::min(block.size(), samples.size() - at);
        for (size_t i = 0; i < count; ++i) block[i] = audio::Sample{samples[at + i]} * 16;
        sink->Write(block.data(), static_cast<int>(count));
    }
    return sink->Finish();
}

// The PCM input file: ORVANE_BENCH_SPEECH, or a file of this run's own, removed at exit.
const std::string& SpeechFile() {
    static const std::string path = [] {
        const char* given = std::getenv("ORVANE_BENCH_SPEECH");
        std::string file = given && *given ? given : TempPath("speech");
        if (::access(file.c_str(), R_OK) != 0)
            (void)WriteFromSamples(file, audio::codec::Pcm16Format(kRate, 1), Speech());
        if (!given || !*given) std::atexit([] { ::unlink(TempPath("speech").c_str()); });
        return file;
    }();
    return path;
}

// Reads a file to its end in blocks; returns the frames read.
int64_t ReadToEnd(const std::string& path) {
    const audio::AudioSourcePtr source = audio::OpenWaveSource(path);
    if (!source || !source->IsValid()) return -1;
    std::vector<audio::Sample> block(static_cast<size_t>(audio::kMaxBlockFrames));
    while (source->GetPosition() < source->GetLength()) {
        source->Read(block.data(), audio::kMaxBlockFrames);
        benchmark::DoNotOptimize(block.data());
    }
    return source->GetLength();
}

// Reads the PCM speech file and writes it in the codec's format, as a send does.
void BM_EncodeFile(benchmark::State& state) {
    const CodecCase& c = kCases[state.range(0)];
    const audio::WaveFormat format = FormatOf(c);
    const std::string input = SpeechFile();
    const std::string output = TempPath(std::string("encoded-") + c.name);
    std::vector<audio::Sample> block(static_cast<size_t>(audio::kMaxBlockFrames));
    for (auto _ : state) {
        const audio::AudioSourcePtr source = audio::OpenWaveSource(input);
        ::unlink(output.c_str());
        const audio::AudioSinkPtr sink = audio::CreateSinkForFormat(output, format);
        if (!source || !source->IsValid() || !sink->IsValid()) {
            state.SkipWithError("cannot open the input or the output");
            break;
        }
        for (int32_t left = source->GetLength(); left > 0; left -= audio::kMaxBlockFrames) {
            const int count = std::min(left, audio::kMaxBlockFrames);
            source->Read(block.data(), count);
            sink->Write(block.data(), count);
        }
        if (!sink->Finish()) state.SkipWithError("the output could not be written");
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    ::unlink(output.c_str());
}

// Reads a file in the codec's format (made beforehand from the same speech) to its end.
void BM_DecodeFile(benchmark::State& state) {
    const CodecCase& c = kCases[state.range(0)];
    const std::string input = TempPath(std::string("decode-") + c.name);
    if (!WriteFromSamples(input, FormatOf(c), Speech())) {
        state.SkipWithError("cannot write the input");
        ::unlink(input.c_str());
        return;
    }
    for (auto _ : state) {
        if (ReadToEnd(input) < kFrames) {
            state.SkipWithError("this format is not decoded here");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    ::unlink(input.c_str());
}

// Converts `in` through `stream` in pieces of `piece` bytes, whole blocks only until the last
// piece, which ends the stream; returns the bytes produced.
size_t RunStream(audio::codec::ConversionStream& stream, std::span<const uint8_t> in, size_t piece,
                 std::vector<uint8_t>& out) {
    size_t produced = 0;
    size_t at = 0;
    for (;;) {
        const size_t length = std::min(piece, in.size() - at);
        const bool last = at + length == in.size();
        audio::codec::StreamHeader header{.source = in.data() + at,
                                          .sourceLength = length,
                                          .destination = out.data(),
                                          .destinationLength = out.size()};
        stream.Convert(header, last ? audio::codec::kConvertEnd : audio::codec::kConvertBlockAlign);
        benchmark::DoNotOptimize(out.data());
        produced += header.destinationLengthUsed;
        at += header.sourceLengthUsed;
        if (last || header.sourceLengthUsed == 0) return produced;
    }
}

std::span<const uint8_t> Bytes(const std::vector<int16_t>& samples) {
    return {reinterpret_cast<const uint8_t*>(samples.data()), samples.size() * sizeof(int16_t)};
}

constexpr size_t kPcmPieceBytes = size_t{audio::kMaxBlockFrames} * sizeof(int16_t);

std::unique_ptr<audio::codec::ConversionStream> OpenStream(const audio::WaveFormat& from,
                                                           const audio::WaveFormat& to) {
    return std::move(audio::codec::OpenConversionStream(from, to, 0).stream);
}

// The conversion stream alone: 16-bit samples in memory to coded bytes in memory.
void BM_StreamEncode(benchmark::State& state) {
    const audio::WaveFormat format = FormatOf(kCases[state.range(0)]);
    const audio::WaveFormat pcm = audio::codec::Pcm16Format(kRate, 1);
    const std::span<const uint8_t> in = Bytes(Speech());
    size_t produced = 0;
    for (auto _ : state) {
        const auto stream = OpenStream(pcm, format);
        if (!stream) {
            state.SkipWithError("no encoder");
            break;
        }
        std::vector<uint8_t> out(
            stream->Size(kPcmPieceBytes, audio::codec::SizeQuery::kDestinationForSource));
        produced = RunStream(*stream, in, kPcmPieceBytes, out);
    }
    state.counters["coded_bytes"] = static_cast<double>(produced);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// The conversion stream alone: coded bytes in memory (made beforehand) to 16-bit samples.
void BM_StreamDecode(benchmark::State& state) {
    const audio::WaveFormat format = FormatOf(kCases[state.range(0)]);
    const audio::WaveFormat pcm = audio::codec::Pcm16Format(kRate, 1);
    const auto decoder = OpenStream(format, pcm);
    const auto encoder = OpenStream(pcm, format);
    if (!decoder || !encoder) {
        state.SkipWithError("this format is not decoded here");
        return;
    }
    std::vector<uint8_t> coded(
        encoder->Size(Bytes(Speech()).size(), audio::codec::SizeQuery::kDestinationForSource));
    coded.resize(RunStream(*encoder, Bytes(Speech()), Bytes(Speech()).size(), coded));
    const size_t piece =
        decoder->Size(kPcmPieceBytes, audio::codec::SizeQuery::kSourceForDestination);
    std::vector<uint8_t> out(decoder->Size(piece, audio::codec::SizeQuery::kDestinationForSource));
    for (auto _ : state) {
        audio::codec::StreamHeader restart{};
        decoder->Convert(restart, audio::codec::kConvertStart);
        RunStream(*decoder, coded, piece, out);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// libgsm called directly with the WAV packing: two frames per 65-byte block.
constexpr int kGsmFrame = 160;
constexpr size_t kGsmBlockBytes = 65;

gsm NewGsm() {
    gsm handle = gsm_create();
    int wav49 = 1;
    gsm_option(handle, GSM_OPT_WAV49, &wav49);
    return handle;
}

void BM_BareGsmEncode(benchmark::State& state) {
    std::vector<int16_t> speech = Speech();
    const size_t blocks = speech.size() / (2 * kGsmFrame);
    std::vector<uint8_t> out(blocks * kGsmBlockBytes + kGsmBlockBytes);
    for (auto _ : state) {
        gsm handle = NewGsm();
        for (size_t b = 0; b < blocks; ++b) {
            gsm_signal* in = speech.data() + b * 2 * kGsmFrame;
            gsm_byte* block = out.data() + b * kGsmBlockBytes;
            gsm_encode(handle, in, block);
            gsm_encode(handle, in + kGsmFrame, block + 32);
        }
        benchmark::DoNotOptimize(out.data());
        gsm_destroy(handle);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_BareGsmDecode(benchmark::State& state) {
    std::vector<int16_t> speech = Speech();
    const size_t blocks = speech.size() / (2 * kGsmFrame);
    std::vector<uint8_t> coded(blocks * kGsmBlockBytes + kGsmBlockBytes);
    gsm encoder = NewGsm();
    for (size_t b = 0; b < blocks; ++b) {
        gsm_encode(encoder, speech.data() + b * 2 * kGsmFrame, coded.data() + b * kGsmBlockBytes);
        gsm_encode(encoder, speech.data() + b * 2 * kGsmFrame + kGsmFrame,
                   coded.data() + b * kGsmBlockBytes + 32);
    }
    gsm_destroy(encoder);
    std::vector<int16_t> out(speech.size());
    for (auto _ : state) {
        gsm handle = NewGsm();
        for (size_t b = 0; b < blocks; ++b) {
            gsm_byte* block = coded.data() + b * kGsmBlockBytes;
            gsm_signal* samples = out.data() + b * 2 * kGsmFrame;
            gsm_decode(handle, block, samples);
            gsm_decode(handle, block + 33, samples + kGsmFrame);
        }
        benchmark::DoNotOptimize(out.data());
        gsm_destroy(handle);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// LAME called directly with the settings of the MPEG Layer-3 format: 16 kbit/s constant, mono,
// no tag frame, fed 8192 samples a call.
void BM_BareLameEncode(benchmark::State& state) {
    std::vector<int16_t> speech = Speech();
    const int piece = audio::kMaxBlockFrames;
    std::vector<uint8_t> out(static_cast<size_t>(piece) * 5 / 4 + 7200);
    size_t produced = 0;
    for (auto _ : state) {
        lame_global_flags* lame = lame_init();
        lame_set_in_samplerate(lame, kRate);
        lame_set_out_samplerate(lame, kRate);
        lame_set_num_channels(lame, 1);
        lame_set_mode(lame, MONO);
        lame_set_VBR(lame, vbr_off);
        lame_set_brate(lame, 16);
        lame_set_bWriteVbrTag(lame, 0);
        lame_set_write_id3tag_automatic(lame, 0);
        lame_init_params(lame);
        produced = 0;
        for (size_t at = 0; at < speech.size(); at += static_cast<size_t>(piece)) {
            const int count = static_cast<int>(std::min<size_t>(piece, speech.size() - at));
            const int written = lame_encode_buffer(lame, speech.data() + at, speech.data() + at,
                                                   count, out.data(), static_cast<int>(out.size()));
            produced += static_cast<size_t>(std::max(written, 0));
            benchmark::DoNotOptimize(out.data());
        }
        produced += static_cast<size_t>(
            std::max(lame_encode_flush(lame, out.data(), static_cast<int>(out.size())), 0));
        lame_close(lame);
    }
    state.counters["coded_bytes"] = static_cast<double>(produced);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void Codecs(benchmark::internal::Benchmark* bench) {
    bench->ArgName("codec");
    for (size_t i = 0; i < std::size(kCases); ++i) bench->Arg(static_cast<int64_t>(i));
    bench->Unit(benchmark::kMillisecond)->UseRealTime();
}

void DecodableCodecs(benchmark::internal::Benchmark* bench) {
    bench->ArgName("codec");
    for (size_t i = 0; i < std::size(kCases); ++i)
        if (kCases[i].tag != audio::codec::kTagMpegLayer3) bench->Arg(static_cast<int64_t>(i));
    bench->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_EncodeFile)->Apply(Codecs);
BENCHMARK(BM_DecodeFile)->Apply(DecodableCodecs);
BENCHMARK(BM_StreamEncode)->Apply(Codecs);
BENCHMARK(BM_StreamDecode)->Apply(DecodableCodecs);
BENCHMARK(BM_BareGsmEncode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareGsmDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareLameEncode)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
