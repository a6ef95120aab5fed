#pragma once

namespace audio {

// What a long editing job tells the window it runs under, and asks it. Called on the job's
// own thread; the job keeps no reference after it returns.
class InsertProgress {
  public:
    InsertProgress() = default;
    InsertProgress(const InsertProgress&) = delete;
    InsertProgress& operator=(const InsertProgress&) = delete;
    virtual ~InsertProgress() = default;

    // The share of the work done so far, 0 … 1, rising.
    virtual void SetProgress(double fraction) = 0;
    // Lets the window handle what waits (Cancel among it); true once the user has cancelled.
    // Asked only between phases, where stopping leaves every file consistent.
    virtual bool IsCancelled() = 0;
};

}  // namespace audio
