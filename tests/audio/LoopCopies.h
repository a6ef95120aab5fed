#pragma once

#include <gtest/gtest.h>

#include <string>

#include "audio/CpuDispatch.h"

namespace testing_support {

// Filters made while this lives take the AVX2 copies of their hot loops (`avx2`) or the
// portable ones, so that a test run with both checks each copy against the same expectation.
// Tests asking for AVX2 skip themselves first when CanRunAvx2Copies() is false.
class LoopCopyChoice {
  public:
    explicit LoopCopyChoice(bool avx2) {
        audio::ForcePortableCopies(!avx2);
        EXPECT_EQ(audio::UseAvx2Copies(), avx2) << "the choice of loop copies did not take";
    }
    ~LoopCopyChoice() { audio::ForcePortableCopies(false); }
    LoopCopyChoice(const LoopCopyChoice&) = delete;
    LoopCopyChoice& operator=(const LoopCopyChoice&) = delete;
};

inline std::string LoopCopyName(bool avx2) {
    return avx2 ? "Avx2" : "Portable";
}

}  // namespace testing_support
