#pragma once

#include <QBrush>
#include <QWidget>

#include <array>
#include <cstdint>

namespace audio {
struct LevelRecord;
}

namespace ui {

// A live level meter: one horizontal band per channel (at most 8), green up to the level or
// 0 dB, red from 0 dB up to a level above it, black beyond; plain grey with no channels or
// while disabled. Levels are limited to −36 … +12 dB; a new record repaints only what moved.
class LDBDisplay final : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kClassName = "LDBDisplay";
    // Style bit: a one-pixel highlight line along the bottom and right edges, bars inside it.
    static constexpr uint32_t kFramed = 0x1000;
    static constexpr int kMaxChannels = 8;

    LDBDisplay(QWidget* parent, uint32_t style);

    // Makes the class available to dialog templates; false when it was registered already.
    static bool Register();

    void UpdateMeter(const audio::LevelRecord& levels);
    int Channels() const { return m_channels; }
    int Level(int channel) const;

    // The patterns of the bars, repeated from the top of each band.
    static QPixmap GreenPattern();
    static QPixmap RedPattern();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    int BarWidth() const;
    int BarHeight() const;

    uint32_t m_style;
    uint16_t m_channels = 0;
    std::array<int8_t, kMaxChannels> m_levels;
    QBrush m_green;
    QBrush m_red;
};

}  // namespace ui
