#pragma once

// The few hot loops that gain much from 256-bit vectors (mostly from packed 32-bit multiplies,
// which the x86-64 baseline instruction set lacks) are compiled twice: once portably and once
// for AVX2. A filter picks its copy when it is made, from a CPU check done once per process,
// so the program still runs on processors without AVX2.
//
// A loop is written once, as an ORVANE_ALWAYS_INLINE function, and wrapped twice: a plain
// function, and one marked ORVANE_TARGET_AVX2 whose inlined copy the compiler vectorises for
// AVX2. Where that is not enough, the AVX2 copy is written with intrinsics inside
// `#if ORVANE_HAS_AVX2_COPIES`. Where the compiler cannot target AVX2 (other architectures or
// compilers) the AVX2 copy is never picked. Tests run both copies against the same
// expectations (ForcePortableCopies).

#if defined(__x86_64__) && defined(__GNUC__)
#define ORVANE_HAS_AVX2_COPIES 1
#define ORVANE_TARGET_AVX2 __attribute__((target("avx2")))
#define ORVANE_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define ORVANE_HAS_AVX2_COPIES 0
#define ORVANE_TARGET_AVX2
#define ORVANE_ALWAYS_INLINE inline
#endif

namespace audio {

// True when this build has AVX2 copies and this processor can run them.
bool CanRunAvx2Copies();

// True when filters made now take their AVX2 copies: they can run and the portable copies
// are not forced.
bool UseAvx2Copies();

// Test hook: while `force` is true, filters made from then on take their portable copies, so
// tests can check that both copies give the same samples. Filters already made keep their
// choice. Call only while no filter is being made on another thread.
void ForcePortableCopies(bool force);

// `avx2` when UseAvx2Copies(), else `portable`.
template <typename Function>
Function PickCopy(Function portable, Function avx2) {
    return UseAvx2Copies() ? avx2 : portable;
}

}  // namespace audio
