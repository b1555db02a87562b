// The real SDL backend, in a program of its own so that SDL's process-wide state stays out of
// the other platform tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/window.h"

using namespace plat;

namespace {

// The real SDL backend (offscreen driver): open a window, present a frame, read it back.
TEST(DisplaySdlTest, OffscreenWindowShowsThePresentedFrame) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The window surface in plain memory: a GL-backed one loads the system's GL driver, whose
    // allocations the leak checker reports (and ASAN_OPTIONS=detect_leaks=1 of the test script
    // overrides any default this program could set).
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    ASSERT_TRUE(SelectDisplay(DisplayKind::Sdl));
    WindowParams p;
    p.proc = DefaultWindowProc;
    p.width = 64;
    p.height = 48;
    p.style = WINDOW_VISIBLE;
    WindowId id = CreateTopWindow(p);
    if (id == 0) {
        std::string why = DisplayError();
        SelectDisplay(DisplayKind::Headless);
        FAIL() << why;
    }
    std::vector<uint32_t> frame(64 * 48);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    ASSERT_TRUE(PresentPixels(id, reinterpret_cast<const uint8_t*>(frame.data()), 64, 48, 64 * 4));
    int32_t w = 0, h = 0;
    auto px = ReadWindowPixels(id, &w, &h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    EXPECT_EQ(px, frame);
    DestroyWindow(id);
    EXPECT_TRUE(SelectDisplay(DisplayKind::Headless));
}

}  // namespace
