#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "send/ProgressSpan.h"

namespace mail_testing {

// The worker's services for a mail step run in a test: errors and progress are kept, and a
// stop is requested once `stopWhen` says so (never by default). Safe to call from any thread.
class MailServices : public send::SendServices {
  public:
    bool StopRequested() const override {
        std::lock_guard lock(m_lock);
        if (!m_stopped && stopWhen && stopWhen()) m_stopped = true;
        return m_stopped;
    }
    void SetProgress(double value) override {
        std::lock_guard lock(m_lock);
        progress.push_back(value);
    }
    void ReportError(std::string_view text) override {
        std::lock_guard lock(m_lock);
        errors.emplace_back(text);
    }

    std::function<bool()> stopWhen;
    std::vector<double> progress;
    std::vector<std::string> errors;

  private:
    mutable std::mutex m_lock;
    mutable bool m_stopped = false;
};

}  // namespace mail_testing
