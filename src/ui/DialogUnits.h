#pragma once

#include "ui/ControlTemplate.h"

class QFont;

namespace ui {

// Converts dialog units into pixels. A dialog unit is a quarter of the dialog font's average
// character width horizontally and an eighth of its character height vertically, so a
// template keeps its proportions whatever font and screen it meets. The base units are
// measured from the font as the original desktop does: the width of the 52 letters A–Z a–z,
// averaged and rounded, and the font's height.
class DialogUnits {
  public:
    DialogUnits(int baseX, int baseY) : m_baseX(baseX), m_baseY(baseY) {}
    static DialogUnits FromFont(const QFont& font);

    int BaseX() const { return m_baseX; }
    int BaseY() const { return m_baseY; }

    // Each value converts on its own (position and size alike), rounding to the nearest pixel.
    int ToPixelsX(int units) const { return MulDivRounded(units, m_baseX, 4); }
    int ToPixelsY(int units) const { return MulDivRounded(units, m_baseY, 8); }

    // a × b ÷ c rounded to the nearest integer, halves away from zero; 0 when c is 0.
    static int MulDivRounded(int a, int b, int c);

  private:
    int m_baseX;
    int m_baseY;
};

}  // namespace ui
