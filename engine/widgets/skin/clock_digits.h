// CMahjongNumberDisplay: a number in picture digits (the turn clock's seconds, the base silver) with
// an optional leading zero for one-digit values and a digit picture that can be switched after
// creation. UI thread only.
#pragma once
#include <cstdint>
#include <string>

#include "engine/widgets/bitmap_font_text.h"

class CMahjongNumberDisplay : public NumberText {
public:
    CMahjongNumberDisplay() = default;

    // The text refresh of the number: called on every value change and when the suffix is cleared.
    void UpdateText() override { RefreshText(); }
    virtual void RefreshText();
    // Replaces the digit glyphs by frames 0..9 of another picture; the display becomes two of its
    // frames wide and one high, and keeps its value.
    virtual void SetDigitPicture(const char* pictureName);
    virtual void SetZeroPad(int32_t on) { m_zeroPad = on ? 1 : 0; }

    int32_t GetZeroPad() const { return m_zeroPad; }
    // The text the display shows for its value, suffix and padding.
    std::string BuildText();

private:
    int32_t m_zeroPad = 0;
};
