#pragma once

#include <string_view>

namespace send {

// What the send worker offers the steps that prepare and deliver a dictation. Implemented by
// the worker; tests and orvane-tool give their own.
class SendServices {
  public:
    virtual ~SendServices() = default;
    virtual bool StopRequested() const = 0;
    // The queue's overall progress, 0 … 1.
    virtual void SetProgress(double value) = 0;
    // Keeps the text for the author unless an earlier error is still waiting to be shown.
    virtual void ReportError(std::string_view text) = 0;
};

// One step's window onto the worker's progress: the step reports its own fraction f (0 … 1)
// and the worker's progress becomes base + f × scale.
class ProgressSpan {
  public:
    ProgressSpan(SendServices& services, double base, double scale)
        : m_services(services), m_base(base), m_scale(scale) {}

    void Report(double fraction) const { m_services.SetProgress(m_base + fraction * m_scale); }
    bool StopRequested() const { return m_services.StopRequested(); }
    void ReportError(std::string_view text) const { m_services.ReportError(text); }

    double Base() const { return m_base; }
    double Scale() const { return m_scale; }
    SendServices& Services() const { return m_services; }

  private:
    SendServices& m_services;
    double m_base;
    double m_scale;
};

// The part of the progress bar one queued dictation takes: it starts at `base` and is `share`
// wide. Steps take spans of it ("conversion is 0 … 0.4 of the item").
struct ItemProgress {
    SendServices& services;
    double base;
    double share;

    ProgressSpan Span(double from, double width) const {
        return ProgressSpan(services, base + from * share, width * share);
    }
    // The whole item: steps whose progress points are fractions of the item.
    ProgressSpan Whole() const { return ProgressSpan(services, base, share); }
};

}  // namespace send
