// The ALSA backend against ALSA's file plugin: a capture device that reads a raw file and a
// playback device that writes one, both over the "null" device, so real samples go through
// the real library on a machine without a sound card.
//
// ALSA reads its configuration on first use, so the test configuration is put in place by a
// global test environment before any test runs. It includes the system's own configuration
// and only adds devices, so other tests in this program see ALSA as usual.

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Dispatcher.h"
#include "platform/Event.h"
#include "platform/UniqueFd.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/alsa/AlsaBackend.h"
#include "support/TestFolder.h"

namespace {

using platform::Dispatcher;
using platform::Event;
using platform::Message;
using platform::UniqueFd;
using platform::audio::AudioBackend;
using platform::audio::DeviceBuffer;
using platform::audio::DeviceInfo;
using platform::audio::PcmFormat;
using testing_support::ReadFile;
using testing_support::TestFolder;
using testing_support::WriteFile;

constexpr const char* kInput = "orvane_test_in";
constexpr const char* kOutput = "orvane_test_out";
constexpr const char* kStalledInput = "orvane_test_stalled_in";
constexpr const char* kStalledOutput = "orvane_test_stalled_out";
constexpr const char* kGone = "orvane_test_gone";

// Only keeps a hanging device from hanging the whole run; no speed is asked of anything.
constexpr auto kHangLimit = std::chrono::seconds(10);
constexpr int kHangLimitMs = 10000;

// A device of the file plugin over "null". Capture reads `infile` (and copies what it read to
// `file`); playback writes `file`. The hint lists it among the devices.
std::string FileDevice(const char* name, const char* description, const std::string& infile,
                       const std::string& file) {
    std::string text = std::string("pcm.") + name + " {\n";
    text += "  type file\n  slave.pcm \"null\"\n  format \"raw\"\n";
    if (!infile.empty()) text += "  infile \"" + infile + "\"\n";
    text += "  file \"" + file + "\"\n";
    text += std::string("  hint { show on description \"") + description + "\" }\n}\n";
    return text;
}

class AlsaTestConfiguration : public testing::Environment {
  public:
    void SetUp() override {
        s_folder.emplace();
        const auto path = [](const char* name) { return s_folder->Path(name); };
        const std::string text =
            "<confdir:alsa.conf>\n" +
            FileDevice(kInput, "Orvane test input", path("in.raw"), path("in-copy.raw")) +
            FileDevice(kOutput, "Orvane test output", {}, path("out.raw")) +
            FileDevice(kStalledInput, "Orvane test input that stops", path("stalled-in.fifo"),
                       path("stalled-in-copy.raw")) +
            FileDevice(kStalledOutput, "Orvane test output that stops", {},
                       path("stalled-out.fifo")) +
            "pcm." + kGone + " {\n  type hw\n  card \"OrvaneNoSuchCard\"\n" +
            "  hint { show on description \"Orvane test card that is gone\" }\n}\n";
        WriteFile(path("asoundrc"), text);
        ::setenv("ALSA_CONFIG_PATH", path("asoundrc").c_str(), 1);
    }
    void TearDown() override { s_folder.reset(); }

    static std::string Path(const char* name) { return s_folder->Path(name); }

  private:
    static std::optional<TestFolder> s_folder;
};

std::optional<TestFolder> AlsaTestConfiguration::s_folder;

[[maybe_unused]] testing::Environment* const kAlsaConfiguration =
    testing::AddGlobalTestEnvironment(new AlsaTestConfiguration);

// Runs `action`; a call still running after kHangLimit ends the test program, since the
// objects it uses cannot be released under it.
void RunOrAbort(const char* what, std::function<void()> action) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
    };
    auto shared = std::make_shared<Shared>();
    std::thread thread([shared, &action] {
        action();
        std::lock_guard lock(shared->mutex);
        shared->done = true;
        shared->changed.notify_all();
    });
    std::unique_lock lock(shared->mutex);
    if (!shared->changed.wait_for(lock, kHangLimit, [&] { return shared->done; })) {
        std::fprintf(stderr, "%s did not return: the device hangs its owner\n", what);
        std::abort();
    }
    lock.unlock();
    thread.join();
}

int DeviceNumber(const std::vector<DeviceInfo>& devices, const std::string& id) {
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i].id == id) return static_cast<int>(i);
    return -100;
}

// Distinct, sign-changing samples: any dropped, repeated or swapped frame shows.
std::vector<int16_t> TestSamples(size_t count) {
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(i * 7919u + 13u);
    return samples;
}

std::string AsBytes(const int16_t* samples, size_t count) {
    return std::string(reinterpret_cast<const char*>(samples), count * sizeof(int16_t));
}

struct CapturedBuffers : platform::MessageEndpoint {
    std::vector<DeviceBuffer*> delivered;
    int otherMessages = 0;
    void HandleMessage(const Message& message) override {
        if (message.message == platform::audio::kCaptureDataMessage)
            delivered.push_back(reinterpret_cast<DeviceBuffer*>(message.lParam));
        else
            ++otherMessages;
    }
};

// A caller-owned pool of device buffers with their sample storage.
class BufferPool {
  public:
    BufferPool(size_t count, uint32_t capacityFrames, int channels)
        : BufferPool(std::vector<uint32_t>(count, capacityFrames), channels) {}
    BufferPool(const std::vector<uint32_t>& capacityFrames, int channels)
        : m_storage(capacityFrames.size()), m_buffers(capacityFrames.size()) {
        for (size_t i = 0; i < capacityFrames.size(); ++i) {
            m_storage[i].assign(static_cast<size_t>(capacityFrames[i]) * channels, 0);
            m_buffers[i].data = m_storage[i].data();
            m_buffers[i].capacityFrames = capacityFrames[i];
        }
    }
    DeviceBuffer& operator[](size_t i) { return m_buffers[i]; }
    size_t Size() const { return m_buffers.size(); }

  private:
    std::vector<std::vector<int16_t>> m_storage;
    std::vector<DeviceBuffer> m_buffers;
};

class AlsaFilePluginTest : public testing::Test {
  protected:
    std::shared_ptr<AudioBackend> m_backend = platform::audio::CreateAlsaBackend();
};

TEST_F(AlsaFilePluginTest, ListsDefaultFirstThenTheConfiguredDevicesByDescription) {
    struct Case {
        const char* what;
        std::vector<DeviceInfo> devices;
        const char* id;
        const char* name;
    };
    const Case cases[] = {
        {"capture", m_backend->CaptureDevices(), kInput, "Orvane test input"},
        {"playback", m_backend->PlaybackDevices(), kOutput, "Orvane test output"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.devices.empty());
        EXPECT_EQ(c.devices.front().id, "default");
        EXPECT_FALSE(c.devices.front().name.empty());
        const int number = DeviceNumber(c.devices, c.id);
        ASSERT_GE(number, 1) << "the test configuration was not read";
        EXPECT_EQ(c.devices[static_cast<size_t>(number)].name, c.name);
        EXPECT_GE(DeviceNumber(c.devices, kGone), 1);
        // Neither the default again nor the sample-discarding "null" device.
        EXPECT_EQ(std::count_if(c.devices.begin(), c.devices.end(),
                                [](const DeviceInfo& d) { return d.id == "default"; }),
                  1);
        EXPECT_EQ(DeviceNumber(c.devices, "null"), -100);
    }
}

struct CaptureCase {
    uint32_t rate;
    int channels;
    uint32_t framesPerBuffer;
    size_t poolSize;
    size_t bufferCount;  // buffers recorded in all; the input holds exactly that much
};

void PrintTo(const CaptureCase& c, std::ostream* out) {
    *out << c.rate << " Hz, " << c.channels << " ch, " << c.bufferCount << " buffers of "
         << c.framesPerBuffer << " frames, " << c.poolSize << " queued";
}

class AlsaFileCaptureTest : public AlsaFilePluginTest,
                            public testing::WithParamInterface<CaptureCase> {};

// The pool is recycled as the recorder does: each delivered buffer is read and queued again.
TEST_P(AlsaFileCaptureTest, RecordsExactlyTheInputSamplesInOrder) {
    const CaptureCase c = GetParam();
    const size_t samplesPerBuffer = static_cast<size_t>(c.framesPerBuffer) * c.channels;
    const std::vector<int16_t> input = TestSamples(samplesPerBuffer * c.bufferCount);
    WriteFile(AlsaTestConfiguration::Path("in.raw"), AsBytes(input.data(), input.size()));

    BufferPool pool(c.poolSize, c.framesPerBuffer, c.channels);
    Dispatcher dispatcher;
    CapturedBuffers endpoint;
    const platform::EndpointId id = dispatcher.Register(&endpoint);
    const int device = DeviceNumber(m_backend->CaptureDevices(), kInput);
    auto capture = m_backend->OpenCapture(device, PcmFormat{c.channels, c.rate}, dispatcher, id);
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->Format().channels, c.channels);
    EXPECT_EQ(capture->Format().sampleRate, c.rate);

    size_t added = 0;
    for (size_t i = 0; i < pool.Size() && added < c.bufferCount; ++i, ++added)
        ASSERT_TRUE(capture->Add(&pool[i]));
    ASSERT_TRUE(capture->Start());

    std::vector<int16_t> recorded;
    size_t expectedSlot = 0;
    while (recorded.size() < input.size()) {
        ASSERT_TRUE(dispatcher.WaitForMessages(kHangLimitMs)) << "capture stopped delivering";
        dispatcher.Pump();
        for (DeviceBuffer* buffer : endpoint.delivered) {
            ASSERT_EQ(buffer, &pool[expectedSlot]) << "buffers come back in the order added";
            expectedSlot = (expectedSlot + 1) % pool.Size();
            EXPECT_TRUE(buffer->done);
            EXPECT_FALSE(buffer->queued);
            ASSERT_EQ(buffer->frames, c.framesPerBuffer);
            recorded.insert(recorded.end(), buffer->data, buffer->data + samplesPerBuffer);
            if (added < c.bufferCount) {
                ASSERT_TRUE(capture->Add(buffer));
                ++added;
            }
        }
        endpoint.delivered.clear();
    }
    EXPECT_EQ(recorded, input);
    EXPECT_EQ(endpoint.otherMessages, 0);
    RunOrAbort("capture destruction", [&] { capture.reset(); });
    dispatcher.Unregister(id);
}

INSTANTIATE_TEST_SUITE_P(Formats, AlsaFileCaptureTest,
                         testing::Values(CaptureCase{8000, 1, 800, 30, 10},
                                         CaptureCase{44100, 2, 4410, 2, 6},
                                         CaptureCase{11025, 1, 100, 1, 40},
                                         CaptureCase{22050, 2, 8192, 2, 4}),
                         [](const testing::TestParamInfo<CaptureCase>& param) {
                             const CaptureCase& c = param.param;
                             return std::to_string(c.rate) + "Hz" + std::to_string(c.channels) +
                                    "ch" + std::to_string(c.framesPerBuffer) + "Frames" +
                                    std::to_string(c.poolSize) + "Queued";
                         });

TEST_F(AlsaFilePluginTest, CaptureStartsAgainAfterResetWithTheFollowingInput) {
    constexpr uint32_t kFrames = 800;
    const std::vector<int16_t> input = TestSamples(4 * kFrames);
    WriteFile(AlsaTestConfiguration::Path("in.raw"), AsBytes(input.data(), input.size()));
    BufferPool pool(4, kFrames, 1);
    Dispatcher dispatcher;
    CapturedBuffers endpoint;
    const platform::EndpointId id = dispatcher.Register(&endpoint);
    auto capture = m_backend->OpenCapture(DeviceNumber(m_backend->CaptureDevices(), kInput),
                                          PcmFormat{1, 8000}, dispatcher, id);
    ASSERT_TRUE(capture);

    for (size_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(capture->Add(&pool[2 * round]));
        ASSERT_TRUE(capture->Add(&pool[2 * round + 1]));
        ASSERT_TRUE(capture->Start());
        while (endpoint.delivered.size() < 2) {
            ASSERT_TRUE(dispatcher.WaitForMessages(kHangLimitMs));
            dispatcher.Pump();
        }
        // With no buffer queued the device is not read, so nothing of the input is lost.
        RunOrAbort("capture reset", [&] { capture->Reset(); });
        EXPECT_EQ(endpoint.delivered[0], &pool[2 * round]);
        EXPECT_EQ(endpoint.delivered[1], &pool[2 * round + 1]);
        endpoint.delivered.clear();
    }
    for (size_t i = 0; i < pool.Size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(pool[i].frames, kFrames);
        EXPECT_TRUE(std::equal(pool[i].data, pool[i].data + kFrames, input.begin() + i * kFrames));
    }
    RunOrAbort("capture destruction", [&] { capture.reset(); });
    dispatcher.Unregister(id);
}

struct PlaybackCase {
    uint32_t rate;
    int channels;
    size_t poolSize;
    std::vector<uint32_t> bufferFrames;  // frames played from each buffer, in order
};

void PrintTo(const PlaybackCase& c, std::ostream* out) {
    *out << c.rate << " Hz, " << c.channels << " ch, " << c.bufferFrames.size() << " buffers, "
         << c.poolSize << " queued";
}

class AlsaFilePlaybackTest : public AlsaFilePluginTest,
                             public testing::WithParamInterface<PlaybackCase> {};

// The pool is recycled as the player does: each finished buffer is refilled and written again.
TEST_P(AlsaFilePlaybackTest, WritesEveryBufferWholeAndInOrder) {
    const PlaybackCase& c = GetParam();
    const uint32_t capacity = *std::max_element(c.bufferFrames.begin(), c.bufferFrames.end());
    size_t totalFrames = 0;
    for (const uint32_t frames : c.bufferFrames) totalFrames += frames;
    const std::vector<int16_t> input = TestSamples(totalFrames * static_cast<size_t>(c.channels));
    const std::string outPath = AlsaTestConfiguration::Path("out.raw");
    ::unlink(outPath.c_str());

    BufferPool pool(c.poolSize, capacity, c.channels);
    Event finished;
    const int device = DeviceNumber(m_backend->PlaybackDevices(), kOutput);
    auto playback = m_backend->OpenPlayback(device, PcmFormat{c.channels, c.rate}, finished);
    ASSERT_TRUE(playback);
    EXPECT_EQ(playback->Format().sampleRate, c.rate);

    size_t next = 0;
    size_t offset = 0;  // samples of the input handed over so far
    for (;;) {
        finished.Reset();
        bool anyQueued = false;
        for (size_t i = 0; i < pool.Size(); ++i) {
            DeviceBuffer& buffer = pool[i];
            if (!buffer.queued && next < c.bufferFrames.size()) {
                buffer.frames = c.bufferFrames[next++];
                const size_t samples = static_cast<size_t>(buffer.frames) * c.channels;
                std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(offset), samples,
                            buffer.data);
                offset += samples;
                ASSERT_TRUE(playback->Write(&buffer));
            }
            anyQueued = anyQueued || buffer.queued;
        }
        if (!anyQueued && next == c.bufferFrames.size()) break;
        ASSERT_TRUE(finished.Wait(kHangLimitMs)) << "playback stopped taking buffers";
    }
    for (size_t i = 0; i < std::min(pool.Size(), c.bufferFrames.size()); ++i)
        EXPECT_TRUE(pool[i].done);
    // The file plugin writes out what it still holds when the device closes.
    RunOrAbort("playback destruction", [&] { playback.reset(); });
    EXPECT_EQ(ReadFile(outPath), AsBytes(input.data(), input.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, AlsaFilePlaybackTest,
    testing::Values(PlaybackCase{8000, 1, 70, {800, 800, 800, 800, 800, 800, 800, 800, 333}},
                    PlaybackCase{44100, 2, 3, {4410, 4410, 0, 4410, 4410, 4410, 2205}},
                    PlaybackCase{22050, 1, 1, {8192, 8192, 100, 8192}},
                    PlaybackCase{11025, 2, 2, std::vector<uint32_t>(40, 110)}),
    [](const testing::TestParamInfo<PlaybackCase>& param) {
        const PlaybackCase& c = param.param;
        return std::to_string(c.rate) + "Hz" + std::to_string(c.channels) + "ch" +
               std::to_string(c.bufferFrames.size()) + "Buffers" + std::to_string(c.poolSize) +
               "Queued";
    });

TEST_F(AlsaFilePluginTest, MissingDevicesAndUnsupportedFormatsOpenNothing) {
    struct Case {
        const char* what;
        int device;
        PcmFormat format;
    };
    const auto captureDevices = m_backend->CaptureDevices();
    const auto playbackDevices = m_backend->PlaybackDevices();
    const std::vector<int16_t> input = TestSamples(8000);
    WriteFile(AlsaTestConfiguration::Path("in.raw"), AsBytes(input.data(), input.size()));
    const Case captureCases[] = {
        {"beyond the list", static_cast<int>(captureDevices.size()), {1, 8000}},
        {"negative number other than the default", -2, {1, 8000}},
        {"card that is gone", DeviceNumber(captureDevices, kGone), {1, 8000}},
        {"rate below what the plug layer converts",
         DeviceNumber(captureDevices, kInput),
         {1, 1000}},
        {"no channels", DeviceNumber(captureDevices, kInput), {0, 8000}},
    };
    const Case playbackCases[] = {
        {"beyond the list", static_cast<int>(playbackDevices.size()), {1, 8000}},
        {"negative number other than the default", -2, {1, 8000}},
        {"card that is gone", DeviceNumber(playbackDevices, kGone), {1, 8000}},
        {"rate below what the plug layer converts",
         DeviceNumber(playbackDevices, kOutput),
         {1, 1000}},
        {"no channels", DeviceNumber(playbackDevices, kOutput), {0, 8000}},
    };
    Dispatcher dispatcher;
    Event finished;
    for (const Case& c : captureCases) {
        SCOPED_TRACE(std::string("capture: ") + c.what);
        RunOrAbort("opening capture", [&] {
            EXPECT_EQ(m_backend->OpenCapture(c.device, c.format, dispatcher, platform::kNoEndpoint),
                      nullptr);
        });
    }
    for (const Case& c : playbackCases) {
        SCOPED_TRACE(std::string("playback: ") + c.what);
        RunOrAbort("opening playback", [&] {
            EXPECT_EQ(m_backend->OpenPlayback(c.device, c.format, finished), nullptr);
        });
    }
    // The same devices open with a format they take, so the failures above are the format's.
    EXPECT_NE(m_backend->OpenCapture(DeviceNumber(captureDevices, kInput), {1, 8000}, dispatcher,
                                     platform::kNoEndpoint),
              nullptr);
    EXPECT_NE(m_backend->OpenPlayback(DeviceNumber(playbackDevices, kOutput), {1, 8000}, finished),
              nullptr);
}

// A busy device must fail at once rather than wait for its holder. Only hardware is ever busy.
TEST_F(AlsaFilePluginTest, ABusyCardFailsToOpenAtOnce) {
    const auto devices = m_backend->CaptureDevices();
    const auto card = std::find_if(devices.begin(), devices.end(),
                                   [](const DeviceInfo& d) { return d.id.rfind("hw:", 0) == 0; });
    if (card == devices.end())
        GTEST_SKIP() << "no sound card here, and ALSA's software devices (file, null) are "
                        "never busy: a busy device cannot be made without hardware";
    const int device = static_cast<int>(card - devices.begin());
    Dispatcher dispatcher;
    auto holder =
        m_backend->OpenCapture(device, PcmFormat{1, 8000}, dispatcher, platform::kNoEndpoint);
    if (!holder) GTEST_SKIP() << card->id << " does not open here at all";
    RunOrAbort("opening a busy device", [&] {
        EXPECT_EQ(
            m_backend->OpenCapture(device, PcmFormat{1, 8000}, dispatcher, platform::kNoEndpoint),
            nullptr);
    });
}

TEST_F(AlsaFilePluginTest, SoftwareDevicesHaveNoMixer) {
    EXPECT_EQ(m_backend->OpenCaptureMixer(DeviceNumber(m_backend->CaptureDevices(), kInput)),
              nullptr);
    EXPECT_EQ(m_backend->OpenPlaybackMixer(DeviceNumber(m_backend->PlaybackDevices(), kOutput)),
              nullptr);
    EXPECT_EQ(m_backend->OpenCaptureMixer(DeviceNumber(m_backend->CaptureDevices(), kGone)),
              nullptr);
    EXPECT_EQ(m_backend->OpenCaptureMixer(-2), nullptr);
}

// The input is a pipe that holds a buffer and a read's worth more and then stays silent, so
// the capture thread ends up blocked inside ALSA, as with a device that stops delivering.
TEST_F(AlsaFilePluginTest, CaptureResetAndDestructionReturnWhenTheDeviceStopsDelivering) {
    constexpr uint32_t kFirst = 800;
    constexpr uint32_t kMore = 2048;  // what the thread asks the device for at most at once
    const std::string fifo = AlsaTestConfiguration::Path("stalled-in.fifo");
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opened for reading too, so neither this open nor the device's waits for the other end.
    UniqueFd writer(::open(fifo.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(writer);
    const std::vector<int16_t> input = TestSamples(kFirst + kMore);
    const std::string bytes = AsBytes(input.data(), input.size());
    ASSERT_EQ(::write(writer.Get(), bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));

    BufferPool pool({kFirst, 2 * kMore, kFirst}, 1);
    Dispatcher dispatcher;
    CapturedBuffers endpoint;
    const platform::EndpointId id = dispatcher.Register(&endpoint);
    auto capture = m_backend->OpenCapture(DeviceNumber(m_backend->CaptureDevices(), kStalledInput),
                                          PcmFormat{1, 8000}, dispatcher, id);
    ASSERT_TRUE(capture);
    for (size_t i = 0; i < pool.Size(); ++i) ASSERT_TRUE(capture->Add(&pool[i]));
    ASSERT_TRUE(capture->Start());
    ASSERT_TRUE(dispatcher.WaitForMessages(kHangLimitMs));
    dispatcher.Pump();
    ASSERT_EQ(endpoint.delivered, std::vector<DeviceBuffer*>{&pool[0]});
    RunOrAbort("waiting for the device to take the rest", [&] {
        int held = 1;
        while (::ioctl(writer.Get(), FIONREAD, &held) == 0 && held > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });

    RunOrAbort("capture reset", [&] { capture->Reset(); });
    for (size_t i = 0; i < pool.Size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(pool[i].done);
        EXPECT_FALSE(pool[i].queued);
    }
    EXPECT_EQ(pool[0].frames, kFirst);
    // The second buffer comes back partly filled with the read that reached it, or empty when
    // the Reset came between the device's read and the copy.
    EXPECT_TRUE(pool[1].frames == kMore || pool[1].frames == 0) << pool[1].frames;
    EXPECT_EQ(pool[2].frames, 0u);
    EXPECT_TRUE(std::equal(pool[0].data, pool[0].data + kFirst, input.begin()));
    EXPECT_TRUE(std::equal(pool[1].data, pool[1].data + pool[1].frames, input.begin() + kFirst));
    dispatcher.Pump();
    EXPECT_EQ(endpoint.delivered.size(), 1u) << "no message for buffers handed back by Reset";

    RunOrAbort("capture destruction", [&] { capture.reset(); });
    dispatcher.Unregister(id);
    // The end of the input lets the thread that was left behind finish and close the device.
    writer.Reset();
}

// The output is a pipe nobody reads until it is full, so the playback thread ends up blocked
// inside ALSA, as with a device that stops taking sound. Reading it to its end afterwards shows
// that the thread left behind closes the device once it can, with everything it wrote in order.
TEST_F(AlsaFilePluginTest, PlaybackResetAndDestructionReturnWhenTheDeviceStopsTakingSound) {
    constexpr uint32_t kFrames = 8000;
    constexpr size_t kBuffers = 12;  // far more than the pipe and the device hold together
    const std::string fifo = AlsaTestConfiguration::Path("stalled-out.fifo");
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(reader);
    const int pipeCapacity = ::fcntl(reader.Get(), F_GETPIPE_SZ);
    ASSERT_GT(pipeCapacity, 0);
    ASSERT_LT(static_cast<size_t>(pipeCapacity), kBuffers * kFrames * sizeof(int16_t) / 2);

    BufferPool pool(kBuffers, kFrames, 1);
    Event finished;
    auto playback = m_backend->OpenPlayback(
        DeviceNumber(m_backend->PlaybackDevices(), kStalledOutput), PcmFormat{1, 8000}, finished);
    ASSERT_TRUE(playback);
    const std::vector<int16_t> input = TestSamples(kBuffers * kFrames);
    for (size_t i = 0; i < pool.Size(); ++i) {
        std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(i * kFrames), kFrames,
                    pool[i].data);
        pool[i].frames = kFrames;
        ASSERT_TRUE(playback->Write(&pool[i]));
    }
    // Once the pipe has no room for another whole write the device's next write cannot return.
    RunOrAbort("filling the pipe", [&] {
        int held = 0;
        while (::ioctl(reader.Get(), FIONREAD, &held) == 0 && held <= pipeCapacity - PIPE_BUF)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    EXPECT_FALSE(pool[kBuffers - 1].done) << "the last buffer cannot have been played";

    finished.Reset();
    RunOrAbort("playback reset", [&] { playback->Reset(); });
    EXPECT_TRUE(finished.IsSet());
    for (size_t i = 0; i < pool.Size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(pool[i].done);
        EXPECT_FALSE(pool[i].queued);
    }
    RunOrAbort("playback destruction", [&] { playback.reset(); });

    std::string received;
    RunOrAbort("reading the output to its end", [&] {
        ASSERT_EQ(::fcntl(reader.Get(), F_SETFL, 0), 0);
        char chunk[4096];
        ssize_t n;
        while ((n = ::read(reader.Get(), chunk, sizeof chunk)) > 0)
            received.append(chunk, static_cast<size_t>(n));
    });
    const std::string sent = AsBytes(input.data(), input.size());
    EXPECT_GT(received.size(), static_cast<size_t>(pipeCapacity - PIPE_BUF));
    EXPECT_LT(received.size(), sent.size());
    EXPECT_EQ(received, sent.substr(0, received.size())) << "what was played arrives in order";
}

}  // namespace
