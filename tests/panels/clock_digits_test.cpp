// The clock digits: the texts for values, padding and suffix, and switching the digit picture.
#include "engine/widgets/widget_fixture.h"

#include "engine/core/surface_entity.h"
#include "engine/widgets/skin/clock_digits.h"

namespace {

class ClockDigitsTest : public WidgetTest {
protected:
    CMahjongNumberDisplay* Make(const char* picture, uint32_t flags) {
        auto* d = Add(new CMahjongNumberDisplay);
        d->MoveTo(300, 200);
        d->CreateDigits(picture, flags);
        Show(d);
        return d;
    }
};

TEST_F(ClockDigitsTest, TextsForValuesPaddingAndSuffix) {
    AddPicture("digit_Clock_big", 14, 20, 10);
    struct Case {
        int32_t value;
        int32_t pad;
        const char* suffix;  // null: none
        const char* text;
    };
    const Case cases[] = {
        {0, 1, nullptr, "00"},    {9, 1, nullptr, "09"}, {10, 1, nullptr, "10"},
        {125, 1, nullptr, "125"}, {5, 0, nullptr, "5"},  {0, 0, nullptr, "0"},
        {5, 1, "两", "5两"},      {12, 1, "两", "12两"}, {-3, 1, nullptr, "-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CMahjongNumberDisplay* d = Make("digit_Clock_big", 2);
        d->SetZeroPad(c.pad);
        if (c.suffix) d->SetSuffix(c.suffix);
        d->SetValue(c.value);
        EXPECT_EQ(d->BuildText(), c.text);
        // The surface is as wide as the text's characters (a digit is half the two-digit cell).
        EXPECT_EQ(d->GetSurface()->GetSurfaceWidth(), d->MeasureWidth(c.text));
    }
}

TEST_F(ClockDigitsTest, CountingDownKeepsTheLeadingZero) {
    AddPicture("digit_Clock_big", 14, 20, 10);
    CMahjongNumberDisplay* d = Make("digit_Clock_big", 2);
    d->SetZeroPad(1);
    d->SetValue(11);
    d->AddValue(-1);
    EXPECT_EQ(d->BuildText(), "10");
    d->AddValue(-5);
    EXPECT_EQ(d->BuildText(), "05");
    // Clearing a suffix refreshes at once, with the padding back.
    d->SetSuffix("秒");
    d->SetValue(5);
    EXPECT_EQ(d->BuildText(), "5秒");
    d->ClearSuffix();
    EXPECT_EQ(d->BuildText(), "05");
}

TEST_F(ClockDigitsTest, SwitchingTheDigitPictureKeepsTheValueAndTakesTheNewSize) {
    AddPicture("digit_basesdeposit_big", 12, 18, 10,
               [](int32_t f, int32_t, int32_t) { return 0xFF000000u | uint32_t(f + 1); });
    AddPicture("digit_basesdeposit_small", 8, 12, 10,
               [](int32_t f, int32_t, int32_t) { return 0xFF000000u | uint32_t(0x100 * (f + 1)); });
    CMahjongNumberDisplay* d = Make("digit_basesdeposit_big", 0);
    d->SetValue(47);
    EXPECT_EQ(d->GetCellWidth(), 24);
    d->SetDigitPicture("digit_basesdeposit_small");
    EXPECT_EQ(d->GetValue(), 47);
    EXPECT_EQ(d->GetCellWidth(), 16);
    EXPECT_EQ(d->GetCellHeight(), 12);
    SurfaceEntity* s = d->GetSurface();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetSurfaceHeight(), 12);
    EXPECT_EQ(s->GetSurfaceWidth(), 16);  // two digits of 8
    // The glyphs are the small picture's: frame 4 for the digit 4.
    const PictureInfo* four = d->FindGlyph('4');
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four->frame, 4);
    EXPECT_EQ(four->width, 8);
    // An unknown picture changes nothing.
    d->SetDigitPicture("no_such_digits");
    EXPECT_EQ(d->GetCellWidth(), 16);
    EXPECT_EQ(d->GetValue(), 47);
}

}  // namespace
