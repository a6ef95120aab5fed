/*
 * Checks once per process whether this processor can run AVX2 copies. An atomic flag, read on
 * every later choice, lets tests force the portable copies.
 */
#include "audio/CpuDispatch.h"

#include <atomic>

namespace audio {
namespace {

std::atomic<bool> g_forcePortable{false};

bool ProcessorHasAvx2() {
#if ORVANE_HAS_AVX2_COPIES
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

}  // namespace

bool CanRunAvx2Copies() {
    // The CPU check runs only on the first call; static initialisation guards it against races
    // between threads.
    static const bool canRun = ProcessorHasAvx2();
    return canRun;
}

bool UseAvx2Copies() {
    return CanRunAvx2Copies() && !g_forcePortable.load(std::memory_order_relaxed);
}

void ForcePortableCopies(bool force) {
    g_forcePortable.store(force, std::memory_order_relaxed);
}

}  // namespace audio
