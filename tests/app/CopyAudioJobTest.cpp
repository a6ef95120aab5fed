#include "app/CopyAudioJob.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "audio/MemorySource.h"
#include "ui/DialogMessages.h"
#include "ui/DialogWindow.h"

namespace {

using audio::CopyResult;
using audio::Sample;
using testing_support::MemorySource;

// Keeps what is written to it and calls `onWrite` with the job before each write.
class WatchingSink final : public audio::AudioSink {
  public:
    WatchingSink(uint32_t rate, int channels) : AudioSink(rate, 0x7FFF0, channels) {}
    void Write(const Sample* buffer, int frames) override {
        if (onWrite) onWrite();
        samples.insert(samples.end(), buffer, buffer + frames * Channels());
        AddFramesWritten(static_cast<uint32_t>(frames));
    }
    std::function<void()> onWrite;
    std::vector<Sample> samples;
};

QWidget* Control(const app::CopyAudioJob& job, int id) {
    auto* window = qobject_cast<ui::DialogWindow*>(job.Window());
    return window ? window->Control(id) : nullptr;
}

class CopyAudioJobTest : public testing::Test {
  protected:
    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// The whole source, converted to the sink's channels, under the "Load File" window with the
// job's text and "Please wait...".
TEST_F(CopyAudioJobTest, CopiesTheWholeSourceUnderTheLoadFileWindow) {
    std::vector<Sample> stereo(2 * 20000);
    for (size_t i = 0; i < stereo.size(); ++i) stereo[i] = static_cast<Sample>(i % 977) * 16;
    auto sink = std::make_shared<WatchingSink>(48000, 1);
    app::CopyAudioJob job(MemorySource::Make(stereo, 48000, 2), sink, "Loading File");
    bool looked = false;
    sink->onWrite = [&] {
        if (looked) return;
        looked = true;
        ASSERT_NE(job.Window(), nullptr);
        EXPECT_EQ(job.Window()->windowTitle(), "Load File");
        EXPECT_EQ(qobject_cast<QLabel*>(Control(job, app::CopyAudioJob::kLine0Id))->text(),
                  "Loading File");
        EXPECT_EQ(qobject_cast<QLabel*>(Control(job, app::CopyAudioJob::kLine1Id))->text(),
                  "Please wait...");
    };
    EXPECT_EQ(job.Run(nullptr), 1u);
    EXPECT_TRUE(looked);
    EXPECT_EQ(job.Result(), CopyResult::kCopied);
    ASSERT_EQ(sink->samples.size(), 20000u);
    for (size_t i = 0; i < sink->samples.size(); ++i) ASSERT_EQ(sink->samples[i], stereo[2 * i]);
}

// Cancel stops the copy: the job fails and says it was cancelled; a missing or invalid
// source fails at once without writing.
TEST_F(CopyAudioJobTest, CancelAndBadStreamsFail) {
    auto sink = std::make_shared<WatchingSink>(8000, 1);
    app::CopyAudioJob job(MemorySource::Make(std::vector<Sample>(8000 * 60), 8000, 1), sink,
                          "Loading File");
    sink->onWrite = [&] {
        if (QWidget* cancel = Control(job, ui::kIdCancel))
            qobject_cast<QAbstractButton*>(cancel)->click();
    };
    EXPECT_EQ(job.Run(nullptr), 0u);
    EXPECT_EQ(job.Result(), CopyResult::kCancelled);
    EXPECT_LT(sink->samples.size(), 8000u * 60);

    auto untouched = std::make_shared<WatchingSink>(8000, 1);
    app::CopyAudioJob noSource(nullptr, untouched, "Loading File");
    EXPECT_EQ(noSource.Run(nullptr), 0u);
    EXPECT_EQ(noSource.Result(), CopyResult::kNoSource);
    app::CopyAudioJob invalidSource(MemorySource::Make({}, 0, 1), untouched, "Loading File");
    EXPECT_EQ(invalidSource.Run(nullptr), 0u);
    EXPECT_EQ(invalidSource.Result(), CopyResult::kNoSource);
    EXPECT_TRUE(untouched->samples.empty());
}

}  // namespace
