#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/SoundRecorder.h"
#include "platform/Dispatcher.h"
#include "platform/audio/virtual/VirtualAudioBackend.h"
#include "store/Installation.h"
#include "support/TestFolder.h"
#include "support/TestInstallation.h"

namespace dock_testing {

// What the card's mixer was told.
struct MixerLog {
    std::optional<int> selected;
    std::optional<uint16_t> recordMaster;
};

// A virtual sound card whose mixer has named input lines: capture and playback are the
// virtual backend's, and the mixer remembers the line selected and the record level.
class LinedBackend final : public platform::audio::AudioBackend {
  public:
    explicit LinedBackend(std::vector<std::string> lines) : m_lines(std::move(lines)) {}

    platform::audio::VirtualAudioBackend& Virtual() { return m_virtual; }
    const MixerLog& Log() const { return m_log; }

    std::vector<platform::audio::DeviceInfo> CaptureDevices() override {
        return m_virtual.CaptureDevices();
    }
    std::vector<platform::audio::DeviceInfo> PlaybackDevices() override {
        return m_virtual.PlaybackDevices();
    }
    std::unique_ptr<platform::audio::CaptureDevice> OpenCapture(
        int device, platform::audio::PcmFormat format, platform::Dispatcher& dispatcher,
        platform::EndpointId endpoint) override {
        return m_virtual.OpenCapture(device, format, dispatcher, endpoint);
    }
    std::unique_ptr<platform::audio::PlaybackDevice> OpenPlayback(
        int device, platform::audio::PcmFormat format, platform::Event& finished) override {
        return m_virtual.OpenPlayback(device, format, finished);
    }
    std::unique_ptr<platform::audio::Mixer> OpenCaptureMixer(int /*device*/) override {
        return std::make_unique<LoggingMixer>(*this);
    }

  private:
    class LoggingMixer final : public platform::audio::Mixer {
      public:
        explicit LoggingMixer(LinedBackend& card) : m_card(card) {}
        std::vector<std::string> InputLines() override { return m_card.m_lines; }
        bool SetRecordMaster(uint16_t value) override {
            m_card.m_log.recordMaster = value;
            return true;
        }
        bool SelectInputLine(int line) override {
            m_card.m_log.selected = line;
            return true;
        }
        bool SetInputLine(int, uint16_t, bool) override { return true; }
        bool SetPlaybackMaster(uint16_t) override { return true; }
        bool SetWaveOutput(uint16_t) override { return true; }

      private:
        LinedBackend& m_card;
    };

    platform::audio::VirtualAudioBackend m_virtual;
    std::vector<std::string> m_lines;
    MixerLog m_log;
};

// User 1 of an installation in a temporary folder, a card with a line input, the Dock's own
// recorder on it, and a hand-set clock of milliseconds.
class DockGround : public ::testing::Test {
  protected:
    DockGround() { EXPECT_TRUE(store::CreateUserFolders(installation.user)); }

    // The portable plays `seconds` of a loud square wave (or quiet, at amplitude 0) while the
    // clock and the recorder's reports move on a buffer at a time.
    void Play(double seconds, int16_t amplitude = 8192) {
        std::vector<int16_t> samples(static_cast<size_t>(seconds * 8000));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int16_t>((i / 8 % 2 == 0) ? amplitude : -amplitude);
        card->Virtual().Capture(0)->Feed(samples);
        for (int step = 0; step < static_cast<int>(seconds * 10 + 0.5); ++step) {
            card->Virtual().Advance(100);
            elapsedMs += 100;
            platform::MainDispatcher().Pump();
        }
    }

    testing_support::TestFolder folder;
    store::Installation installation = testing_support::InstallationIn(folder);
    std::shared_ptr<LinedBackend> card =
        std::make_shared<LinedBackend>(std::vector<std::string>{"Mic", "Line", "CD", "Aux"});
    audio::SoundRecorder recorder{*card, platform::MainDispatcher()};
    // The steady clock's stand-in: milliseconds that follow the sound card's clock.
    int64_t elapsedMs = 0;
    std::function<int64_t()> clock = [this] { return 1000000 + elapsedMs; };
};

}  // namespace dock_testing
