/*
 * Drives VirtualAudioBackend, whose simulated devices see time pass only when the test calls
 * Advance. Capture devices fill queued DeviceBuffers from samples given to Feed and post
 * kCaptureDataMessage through a Dispatcher. An Inbox collects these messages and the test reads
 * them after Pump. Playback devices play written buffers and set an Event each time a buffer
 * finishes. Faults are injected with SetFaults. The last tests cover the VirtualClock's worker
 * bookkeeping and a VirtualClockRunner that moves the clock in real time.
 */
#include "platform/audio/virtual/VirtualAudioBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Dispatcher.h"
#include "platform/Event.h"
#include "platform/audio/virtual/VirtualClockRunner.h"

namespace {

using platform::Dispatcher;
using platform::Event;
using platform::Message;
using platform::audio::DeviceBuffer;
using platform::audio::kCaptureDataMessage;
using platform::audio::VirtualAudioBackend;
using platform::audio::VirtualDeviceFaults;

// Lets a table row build a VirtualDeviceFaults inline: a default value is passed to the callable,
// which sets only the fields under test.
template <class Set>
VirtualDeviceFaults Faults(Set set) {
    VirtualDeviceFaults faults;
    set(faults);
    return faults;
}

// Keeps every message in arrival order. Buffers reads each lParam back as the DeviceBuffer pointer
// that was filled, and fails the test for any message that is not capture data.
struct Inbox final : platform::MessageEndpoint {
    std::vector<Message> received;
    void HandleMessage(const Message& message) override { received.push_back(message); }
    std::vector<DeviceBuffer*> Buffers() const {
        std::vector<DeviceBuffer*> buffers;
        for (const Message& m : received) {
            EXPECT_EQ(m.message, kCaptureDataMessage);
            buffers.push_back(reinterpret_cast<DeviceBuffer*>(m.lParam));
        }
        return buffers;
    }
};

// A device buffer with memory of its own.
struct Buffer {
    // memory holds frames*channels samples set to fill, and buffer.data points into it. A copy of
    // a Buffer would therefore still point at the original's samples.
    explicit Buffer(uint32_t frames, int channels = 1, int16_t fill = 0)
        : memory(static_cast<size_t>(frames) * channels, fill) {
        buffer.data = memory.data();
        buffer.capacityFrames = frames;
    }
    // Returns only what the device reported. For example, buffer.frames of 400 in mono gives the
    // first 400 samples.
    std::vector<int16_t> Filled(int channels = 1) const {
        return {memory.begin(), memory.begin() + buffer.frames * channels};
    }
    std::vector<int16_t> memory;
    DeviceBuffer buffer;
};

// Gives distinct consecutive values, so a misplaced or repeated sample shows in a comparison.
// Ramp(3, 5000) is 5000, 5001, 5002.
std::vector<int16_t> Ramp(size_t count, int start = 1) {
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(start + static_cast<int>(i));
    return samples;
}

std::vector<int16_t> Slice(const std::vector<int16_t>& samples, size_t from, size_t to) {
    return {samples.begin() + static_cast<std::ptrdiff_t>(from),
            samples.begin() + static_cast<std::ptrdiff_t>(to)};
}

// The backend has two capture and two playback devices. endpoint is declared last, so it is
// registered only after dispatcher and inbox exist.
struct CaptureRig {
    CaptureRig() : endpoint(dispatcher.Register(&inbox)) {}
    VirtualAudioBackend backend{2, 2};
    Dispatcher dispatcher;
    Inbox inbox;
    platform::EndpointId endpoint;
};

// At 8000 Hz mono, each 800-frame buffer holds 100 ms.
TEST(VirtualCapture, FillsQueuedBuffersInOrderAsTheClockMoves) {
    CaptureRig rig;
    const std::vector<int16_t> heard = Ramp(4000);
    rig.backend.Capture(0)->Feed(heard);
    auto device = rig.backend.OpenCapture(0, {1, 8000}, rig.dispatcher, rig.endpoint);
    ASSERT_TRUE(device);
    Buffer a(800), b(800), c(800);
    ASSERT_TRUE(device->Add(&a.buffer));
    ASSERT_TRUE(device->Add(&b.buffer));
    ASSERT_TRUE(device->Add(&c.buffer));
    // A full second passes while stopped, yet a later gets the first 800 samples, so a stopped
    // device does not use up the feed.
    rig.backend.Advance(1000);
    rig.dispatcher.Pump();
    EXPECT_TRUE(rig.inbox.received.empty()) << "nothing is heard before Start";

    ASSERT_TRUE(device->Start());
    // 250 ms is 2000 frames: a and b fill and are posted, and c gets 400 frames.
    rig.backend.Advance(250);
    rig.dispatcher.Pump();
    EXPECT_EQ(rig.inbox.Buffers(), (std::vector<DeviceBuffer*>{&a.buffer, &b.buffer}));
    EXPECT_EQ(a.Filled(), Slice(heard, 0, 800));
    EXPECT_EQ(b.Filled(), Slice(heard, 800, 1600));
    EXPECT_TRUE(a.buffer.done && !a.buffer.queued);
    EXPECT_TRUE(c.buffer.queued && !c.buffer.done) << "half full";

    // 50 ms adds 400 frames, completing c at sample 2400.
    rig.backend.Advance(50);
    rig.backend.Advance(100);  // no buffer queued for this tenth of a second: it is lost
    rig.dispatcher.Pump();
    EXPECT_EQ(rig.inbox.Buffers().back(), &c.buffer);
    EXPECT_EQ(c.Filled(), Slice(heard, 1600, 2400));
    EXPECT_EQ(rig.backend.Capture(0)->DroppedFrames(), 800u);

    // The lost frames still left the feed, so this buffer starts at sample 3200.
    ASSERT_TRUE(device->Add(&a.buffer));
    rig.backend.Advance(100);
    EXPECT_EQ(a.Filled(), Slice(heard, 3200, 4000));
    ASSERT_TRUE(device->Add(&a.buffer));
    rig.backend.Advance(100);
    EXPECT_EQ(a.Filled(), std::vector<int16_t>(800, 0)) << "silence once the feed runs out";
    // Five buffers in all: a, b, c, then a twice more.
    EXPECT_EQ(rig.backend.Capture(0)->DeliveredBuffers(), 5u);
}

// At 44100 Hz a millisecond is 44.1 frames. 99 steps reach 4365.9 frames and the hundredth reaches
// exactly 4410, which holds only if fractions carry across steps. The 4410 stereo frames take all
// 8820 samples.
TEST(VirtualCapture, KeepsExactTimeOverManySmallStepsAndCountsFramesPerChannel) {
    CaptureRig rig;
    const std::vector<int16_t> heard = Ramp(2 * 4410);
    rig.backend.Capture(0)->Feed(heard);
    auto device = rig.backend.OpenCapture(0, {2, 44100}, rig.dispatcher, rig.endpoint);
    ASSERT_TRUE(device);
    Buffer stereo(4410, 2);
    ASSERT_TRUE(device->Add(&stereo.buffer));
    ASSERT_TRUE(device->Start());
    for (int ms = 0; ms < 99; ++ms) rig.backend.Advance(1);
    EXPECT_FALSE(stereo.buffer.done) << "44.1 frames a millisecond, none rounded away";
    rig.backend.Advance(1);
    EXPECT_TRUE(stereo.buffer.done);
    EXPECT_EQ(stereo.Filled(2), heard);
}

// After 50 ms, 400 frames are in a. Reset returns both buffers done and unqueued with their fill
// counts, posts nothing, and stops the device.
TEST(VirtualCapture, ResetHandsBackEveryBufferWithoutAMessageAndStops) {
    CaptureRig rig;
    rig.backend.Capture(0)->Feed(Ramp(2000));
    auto device = rig.backend.OpenCapture(0, {1, 8000}, rig.dispatcher, rig.endpoint);
    ASSERT_TRUE(device);
    Buffer a(800), b(800);
    ASSERT_TRUE(device->Add(&a.buffer));
    ASSERT_TRUE(device->Add(&b.buffer));
    ASSERT_TRUE(device->Start());
    rig.backend.Advance(50);
    device->Reset();
    EXPECT_TRUE(a.buffer.done && !a.buffer.queued);
    EXPECT_TRUE(b.buffer.done && !b.buffer.queued);
    EXPECT_EQ(a.buffer.frames, 400u) << "handed back as far as it was filled";
    EXPECT_EQ(b.buffer.frames, 0u);
    rig.dispatcher.Pump();
    EXPECT_TRUE(rig.inbox.received.empty()) << "the owner may already have freed them";

    ASSERT_TRUE(device->Add(&a.buffer));
    // With the device stopped, 500 ms fill nothing. After Start, a gets samples 400..1200, so the
    // feed resumes where Reset left it.
    rig.backend.Advance(500);
    EXPECT_FALSE(a.buffer.done) << "stopped until started again";
    ASSERT_TRUE(device->Start());
    rig.backend.Advance(100);
    EXPECT_EQ(a.Filled(), Slice(Ramp(2000), 400, 1200));
}

TEST(VirtualCapture, StalledInputDeliversNothingUntilItRecovers) {
    CaptureRig rig;
    const std::vector<int16_t> heard = Ramp(1600);
    rig.backend.Capture(0)->Feed(heard);
    auto device = rig.backend.OpenCapture(0, {1, 8000}, rig.dispatcher, rig.endpoint);
    ASSERT_TRUE(device);
    Buffer a(800);
    ASSERT_TRUE(device->Add(&a.buffer));
    ASSERT_TRUE(device->Start());
    // While stalled, 5000 ms deliver nothing and leave all 1600 samples pending.
    rig.backend.Capture(0)->SetFaults(Faults([](auto& f) { f.stalled = true; }));
    rig.backend.Advance(5000);
    rig.dispatcher.Pump();
    EXPECT_TRUE(rig.inbox.received.empty());
    EXPECT_EQ(rig.backend.Capture(0)->PendingSamples(), 1600u);

    // An empty VirtualDeviceFaults clears the stall, and delivery starts again from the first
    // sample.
    rig.backend.Capture(0)->SetFaults({});
    rig.backend.Advance(100);
    rig.dispatcher.Pump();
    EXPECT_EQ(rig.inbox.Buffers(), std::vector<DeviceBuffer*>{&a.buffer});
    EXPECT_EQ(a.Filled(), Slice(heard, 0, 800));
}

// a holds 800 frames (100 ms) and b 400 frames (50 ms). Write refuses a buffer that is already
// queued and one whose frames exceed capacityFrames. a finishes at 100 ms and b at 150 ms.
TEST(VirtualPlayback, PlaysBuffersInOrderAndSignalsEachFinishedOne) {
    VirtualAudioBackend backend;
    Event finished;
    auto device = backend.OpenPlayback(0, {1, 8000}, finished);
    ASSERT_TRUE(device);
    Buffer a(800), b(800);
    const std::vector<int16_t> first = Ramp(800, 1), second = Ramp(800, 5000);
    std::copy(first.begin(), first.end(), a.memory.begin());
    std::copy(second.begin(), second.end(), b.memory.begin());
    a.buffer.frames = 800;
    b.buffer.frames = 400;
    ASSERT_TRUE(device->Write(&a.buffer));
    ASSERT_TRUE(device->Write(&b.buffer));
    EXPECT_FALSE(device->Write(&b.buffer)) << "already queued";
    Buffer tooLong(100);
    tooLong.buffer.frames = 101;
    EXPECT_FALSE(device->Write(&tooLong.buffer));

    auto* output = backend.Playback(0);
    backend.Advance(50);
    EXPECT_FALSE(finished.IsSet());
    EXPECT_EQ(output->Played(), Slice(a.memory, 0, 400));
    backend.Advance(50);
    EXPECT_TRUE(finished.IsSet());
    EXPECT_TRUE(a.buffer.done && !a.buffer.queued);
    EXPECT_FALSE(b.buffer.done);
    // The test clears the event so the next IsSet shows b's completion alone.
    finished.Reset();
    backend.Advance(50);
    EXPECT_TRUE(finished.IsSet());
    EXPECT_TRUE(b.buffer.done);

    std::vector<int16_t> expected = a.memory;
    expected.insert(expected.end(), b.memory.begin(), b.memory.begin() + 400);
    EXPECT_EQ(output->Played(), expected);
    EXPECT_EQ(output->WrittenFrames(), (std::vector<uint32_t>{800, 400}));
    // With nothing queued, 100 ms count as 800 underrun frames.
    backend.Advance(100);
    EXPECT_EQ(output->UnderrunFrames(), 800u);
    EXPECT_EQ(output->Played().size(), 1200u) << "an underrun plays nothing";
}

// In stereo at 8000 Hz, 25 ms is 200 frames, which is 400 samples of a's fill 7. Reset then marks
// both buffers done and sets the event, and nothing more is played.
TEST(VirtualPlayback, ResetMarksEveryQueuedBufferDoneAtOnce) {
    VirtualAudioBackend backend;
    Event finished;
    auto device = backend.OpenPlayback(0, {2, 8000}, finished);
    ASSERT_TRUE(device);
    Buffer a(800, 2, 7), b(800, 2, 9);
    a.buffer.frames = b.buffer.frames = 800;
    ASSERT_TRUE(device->Write(&a.buffer));
    ASSERT_TRUE(device->Write(&b.buffer));
    backend.Advance(25);
    device->Reset();
    EXPECT_TRUE(a.buffer.done && b.buffer.done);
    EXPECT_FALSE(a.buffer.queued || b.buffer.queued);
    EXPECT_TRUE(finished.IsSet());
    backend.Advance(1000);
    EXPECT_EQ(backend.Playback(0)->Played(), std::vector<int16_t>(2 * 200, 7));
}

// A stalled output keeps the buffer queued through 10 seconds of clock.
TEST(VirtualPlayback, StalledOutputFinishesNothingAndARefusingOneTakesNothing) {
    VirtualAudioBackend backend;
    Event finished;
    auto device = backend.OpenPlayback(0, {1, 8000}, finished);
    ASSERT_TRUE(device);
    auto* output = backend.Playback(0);
    Buffer a(800);
    a.buffer.frames = 800;
    output->SetFaults(Faults([](auto& f) { f.stalled = true; }));
    ASSERT_TRUE(device->Write(&a.buffer));
    backend.Advance(10000);
    EXPECT_FALSE(a.buffer.done);
    EXPECT_FALSE(finished.IsSet());
    EXPECT_EQ(output->QueuedBuffers(), 1u);
    device->Reset();
    EXPECT_TRUE(a.buffer.done) << "a hung card still hands everything back on Reset";

    // With refusesBuffers set, Write fails and leaves a as Reset handed it back.
    output->SetFaults(Faults([](auto& f) { f.refusesBuffers = true; }));
    EXPECT_FALSE(device->Write(&a.buffer));
    EXPECT_TRUE(a.buffer.done);
}

// Each row gets a fresh rig, and the faults go to both capture and playback. Rates of 0 and
// 192001, 0 or 256 channels, and indices 2 and -2 fail to open. Device -1 opens device 0.
TEST(VirtualAudio, OpenFailsForBusyMissingOrUnsupportedDevices) {
    struct Case {
        const char* name;
        int device;
        platform::audio::PcmFormat format;
        VirtualDeviceFaults faults;
        bool opens;
    };
    const Case cases[] = {
        {"default is device 0", -1, {1, 8000}, {}, true},
        {"second device", 1, {2, 44100}, {}, true},
        {"busy", 0, {1, 8000}, Faults([](auto& f) { f.busy = true; }), false},
        {"rate not taken",
         0,
         {1, 44100},
         Faults([](auto& f) {
             f.rates = {8000, 16000};
         }),
         false},
        {"rate taken",
         0,
         {1, 16000},
         Faults([](auto& f) {
             f.rates = {8000, 16000};
         }),
         true},
        {"rate 0", 0, {1, 0}, {}, false},
        {"rate 192001", 0, {1, 192001}, {}, false},
        {"no channels", 0, {0, 8000}, {}, false},
        {"256 channels", 0, {256, 8000}, {}, false},
        {"no such device", 2, {1, 8000}, {}, false},
        {"negative number", -2, {1, 8000}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureRig rig;
        // Only indices 0 and 1 exist in this rig, so faults are set just for those. -1 is looked
        // up as 0.
        const int index = c.device == -1 ? 0 : c.device;
        if (index >= 0 && index < 2) {
            rig.backend.Capture(index)->SetFaults(c.faults);
            rig.backend.Playback(index)->SetFaults(c.faults);
        }
        Event finished;
        auto capture = rig.backend.OpenCapture(c.device, c.format, rig.dispatcher, rig.endpoint);
        auto playback = rig.backend.OpenPlayback(c.device, c.format, finished);
        EXPECT_EQ(capture != nullptr, c.opens);
        EXPECT_EQ(playback != nullptr, c.opens);
        if (!c.opens) continue;
        EXPECT_TRUE(rig.backend.Capture(index)->IsOpen());
        EXPECT_EQ(capture->Format().sampleRate, c.format.sampleRate);
        EXPECT_EQ(playback->Format().channels, c.format.channels);
        EXPECT_FALSE(rig.backend.OpenCapture(c.device, c.format, rig.dispatcher, rig.endpoint))
            << "open once at a time";
        EXPECT_FALSE(rig.backend.OpenPlayback(c.device, c.format, finished));
        // Dropping the handles closes both devices, and IsOpen then reports false.
        capture.reset();
        playback.reset();
        EXPECT_FALSE(rig.backend.Capture(index)->IsOpen());
        EXPECT_TRUE(rig.backend.OpenCapture(c.device, c.format, rig.dispatcher, rig.endpoint))
            << "free again once closed";
    }
}

TEST(VirtualAudio, RefusedOpensAreUsedUpOneByOne) {
    CaptureRig rig;
    // refuseOpens of 2 fails the next two opens, and the third succeeds.
    rig.backend.Capture(0)->SetFaults(Faults([](auto& f) { f.refuseOpens = 2; }));
    EXPECT_FALSE(rig.backend.OpenCapture(0, {1, 8000}, rig.dispatcher, rig.endpoint));
    EXPECT_FALSE(rig.backend.OpenCapture(0, {1, 8000}, rig.dispatcher, rig.endpoint));
    EXPECT_TRUE(rig.backend.OpenCapture(0, {1, 8000}, rig.dispatcher, rig.endpoint));
}

// Ids take the form "virtual:<index>", and names "Virtual input <index>" or "Virtual output
// <index>".
TEST(VirtualAudio, DeviceListsNameEveryDevice) {
    VirtualAudioBackend backend(2, 1);
    const auto capture = backend.CaptureDevices();
    ASSERT_EQ(capture.size(), 2u);
    EXPECT_EQ(capture[1].id, "virtual:1");
    EXPECT_EQ(capture[1].name, "Virtual input 1");
    const auto playback = backend.PlaybackDevices();
    ASSERT_EQ(playback.size(), 1u);
    EXPECT_EQ(playback[0].name, "Virtual output 0");
}

TEST(VirtualClock, WaitEndsWhenTheEventIsSetOrTheClockHasMovedFarEnough) {
    VirtualAudioBackend backend;
    auto& clock = backend.Clock();
    Event event;
    std::atomic<int> result{-1};
    // WorkerStarting runs on the test thread before the thread exists. This keeps WaitUntilIdle
    // from returning before the worker has registered and reached WaitForEvent.
    auto waitOnce = [&] {
        clock.WorkerStarting();
        return std::thread([&] {
            result = clock.WaitForEvent(event, 100) ? 1 : 0;
            clock.WorkerEnded();
        });
    };

    std::thread waiter = waitOnce();
    // The worker is parked in WaitForEvent here, so the Advance that follows is seen by it.
    ASSERT_TRUE(clock.WaitUntilIdle());
    backend.Advance(99);
    ASSERT_TRUE(clock.WaitUntilIdle());
    EXPECT_EQ(result, -1) << "99 ms of the clock are not 100";
    // The hundredth millisecond ends the wait with false.
    backend.Advance(1);
    waiter.join();
    EXPECT_EQ(result, 0);

    result = -1;
    waiter = waitOnce();
    ASSERT_TRUE(clock.WaitUntilIdle());
    event.Set();
    // Notify wakes the waiter to see the event. The clock stays at the 100 ms reached earlier.
    clock.Notify();
    waiter.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(clock.Now(), 100);
}

// WaitUntilIdle(0) answers at once. It is true with no worker, and false from WorkerStarting until
// WorkerEnded.
TEST(VirtualClock, StartedWorkerThatIsNotWaitingIsNotIdle) {
    platform::audio::VirtualClock clock;
    EXPECT_TRUE(clock.WaitUntilIdle(0));
    clock.WorkerStarting();
    EXPECT_FALSE(clock.WaitUntilIdle(0));
    clock.WorkerEnded();
    EXPECT_TRUE(clock.WaitUntilIdle(0));
}

// The 80-frame buffer fills after 10 ms of clock, so a posted message proves the runner moved the
// clock. The runner is stopped before Pump so no further time passes.
TEST(VirtualClockRunner, MovesTheClockInRealTime) {
    CaptureRig rig;
    platform::audio::VirtualClockRunner runner(rig.backend, 5);
    auto device = rig.backend.OpenCapture(0, {1, 8000}, rig.dispatcher, rig.endpoint);
    ASSERT_TRUE(device);
    Buffer a(80);  // 10 ms
    ASSERT_TRUE(device->Add(&a.buffer));
    ASSERT_TRUE(device->Start());
    ASSERT_TRUE(runner.Start());
    ASSERT_TRUE(rig.dispatcher.WaitForMessages(10000)) << "the clock never moved";
    runner.Stop();
    rig.dispatcher.Pump();
    EXPECT_EQ(rig.inbox.Buffers(), std::vector<DeviceBuffer*>{&a.buffer});
    EXPECT_GT(rig.backend.Clock().Now(), 0);
}

}  // namespace
