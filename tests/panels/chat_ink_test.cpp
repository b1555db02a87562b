// The chat pane's readable colours: a colour below 4.5:1 against the pane moves just far enough
// towards black or white, keeping its hue; readable colours stay as asked.
#include <gtest/gtest.h>

#include <vector>

#include "panels/chat/chat_ink.h"

namespace {

uint32_t RgbOf(uint32_t colorref) { return (colorref & 0xFF) << 16 | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF); }

struct InkCase {
    const char* name;
    uint32_t colorref;
    uint32_t pane;
    bool unchanged;
};

TEST(ChatInk, EveryColourReadsOnThePaneAndKeepsItsHue) {
    const InkCase cases[] = {
        {"black on the light pane", 0x000000, 0xF3F7F1, true},
        {"blue on the light pane", 0xFF0000, 0xF3F7F1, true},
        {"red on the light pane", 0x0000FF, 0xF3F7F1, false},
        {"the welcome green on the light pane", 0x408000, 0xF3F7F1, false},
        {"white on the light pane", 0xFFFFFF, 0xF3F7F1, false},
        {"yellow on a dark pane", 0x00FFFF, 0x1E503A, true},
        {"dark blue on a dark pane", 0x800000, 0x1E503A, false},
    };
    for (const InkCase& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t ink = chat_ink::ReadableInk(c.colorref, c.pane);
        EXPECT_GE(chat_ink::Contrast(RgbOf(ink), c.pane), chat_ink::kMinContrast);
        if (c.unchanged) {
            EXPECT_EQ(ink, c.colorref);
            continue;
        }
        // Just far enough: a little less would not read.
        EXPECT_LT(chat_ink::Contrast(RgbOf(ink), c.pane), chat_ink::kMinContrast + 0.3);
        // The strongest channel stays the strongest (red stays red).
        const uint32_t asked = RgbOf(c.colorref), got = RgbOf(ink);
        for (int s : {0, 8, 16})
            for (int t : {0, 8, 16}) {
                if (((asked >> s) & 255) > ((asked >> t) & 255)) {
                    EXPECT_GE((got >> s) & 255, (got >> t) & 255);
                }
            }
    }
}

TEST(ChatInk, PaneColourIsTheMedianOfTheOpaquePixels) {
    // A light pane with a dark frame line and a transparent corner.
    std::vector<uint32_t> px(32 * 32, 0xFFF3F7F1);
    for (int x = 0; x < 32; ++x) px[x] = 0xFF204020;
    for (int y = 16; y < 32; ++y)
        for (int x = 16; x < 32; ++x) px[y * 32 + x] = 0x00000000;
    EXPECT_EQ(chat_ink::PaneColour(px.data(), 32, 32, 0x123456), 0xF3F7F1u);
    EXPECT_EQ(chat_ink::PaneColour(nullptr, 32, 32, 0x123456), 0x123456u);
    std::vector<uint32_t> clear(16, 0);
    EXPECT_EQ(chat_ink::PaneColour(clear.data(), 4, 4, 0x123456), 0x123456u);
}

}  // namespace
