// The real SDL backend, in a program of its own: SDL and the system libraries it loads keep
// allocations for the life of the process, which the leak checker would report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/window.h"

extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

using namespace plat;

namespace {

// The real SDL backend (offscreen driver): open a window, present a frame, read it back.
TEST(DisplaySdlTest, OffscreenWindowShowsThePresentedFrame) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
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

} // namespace
