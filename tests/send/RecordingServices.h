#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "send/ProgressSpan.h"

namespace send_testing {

// The worker's services for a step run directly in a test: progress and errors are kept, and
// a stop is requested after a given number of StopRequested calls (never by default).
class RecordingServices : public send::SendServices {
  public:
    bool StopRequested() const override {
        const int calls = ++m_stopQueries;
        return m_stopAfter >= 0 && calls > m_stopAfter;
    }
    void SetProgress(double value) override { progress.push_back(value); }
    void ReportError(std::string_view text) override { errors.emplace_back(text); }

    void StopAfter(int queries) { m_stopAfter = queries; }
    void Reset() {
        progress.clear();
        errors.clear();
        m_stopQueries = 0;
        m_stopAfter = -1;
    }

    std::vector<double> progress;
    std::vector<std::string> errors;

  private:
    mutable std::atomic<int> m_stopQueries{0};
    int m_stopAfter = -1;
};

}  // namespace send_testing
