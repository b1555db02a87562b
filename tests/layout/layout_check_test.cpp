// Every screen at the four usual window sizes, built headless with the generated skin and checked
// by the probe (see layout_check.h). A finding fails the test unless it is in the reviewed list below.
// Each screen's frame and report stay in the build tree.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/utf8_text.h"

namespace {

struct Size {
    int w, h;
};

const Size kSizes[] = {{800, 600}, {1024, 768}, {1366, 768}, {1920, 1080}};
const char* const kScreens[] = {"table",     "result",        "settings", "exit",      "request",   "card",
                                "safebox",   "keypad",        "lottery",  "matchwait", "matchlist", "matchresult",
                                "replay",    "faces",         "chat",     "marks",     "decisions", "matchcard",
                                "panelopen", "decisionsopen", "lateround"};

// Findings reviewed and let stand, each with why: screen and size ("*": any) and a pattern for
// the whole line "kind|first|second|detail" ('*' any text, as in file names).
struct Known {
    const char* screen;
    const char* size;
    const char8_t* pattern;
};
const Known kKnownFindings[] = {
    // At 800x600 the window starts with the side panel folded: the game's layout lays it beyond
    // the window's right edge, and the splitter's tab at the edge brings it back (SplitterCheck).
    {"*", "800x600", u8"outside|Button#19840*|window|*, wholly"},
    {"*", "800x600", u8"outside|*ScrollBar|window|*, wholly"},
    {"*", "800x600", u8"outside|* in CKwzpInputBar 'InputBar'|window|*, wholly"},
    // The exit request box names the asker in the system's pure red, 3.5:1 on its light face.
    {"request", "*", u8"contrast|text '*'|SurfaceEntity|*, #FF0000 14px @*"},
};

bool IsKnown(const std::string& screen, const std::string& size, const std::string& line) {
    for (const Known& k : kKnownFindings) {
        if (std::string(k.screen) != "*" && k.screen != screen) continue;
        if (std::string(k.size) != "*" && k.size != size) continue;
        if (fnmatch(U8(k.pattern).c_str(), line.c_str(), 0) == 0) return true;
    }
    return false;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Builds the screen at the size with the probe; the report's text, or a failure.
::testing::AssertionResult RunProbe(const std::string& screen, const Size& s, std::string* report) {
    const std::string size = std::to_string(s.w) + "x" + std::to_string(s.h);
    const std::string base = std::string(KWZP_LAYOUT_DIR) + "/" + screen + "_" + size;
    std::error_code ec;
    std::filesystem::remove(base + ".txt", ec);
    const std::string cmd = std::string("'") + KWZP_LAYOUT_PROBE + "' " + screen + " " + std::to_string(s.w) + " " +
                            std::to_string(s.h) + " '" + base + ".png' '" + base + ".txt' '" + KWZP_LAYOUT_SKIN_DIR +
                            "'";
    if (std::system(cmd.c_str()) != 0) return ::testing::AssertionFailure() << cmd;
    if (!std::filesystem::exists(base + ".txt")) return ::testing::AssertionFailure() << "no report: " << cmd;
    *report = ReadAll(base + ".txt");
    return ::testing::AssertionSuccess();
}

class LayoutCheck : public ::testing::TestWithParam<const char*> {};

TEST_P(LayoutCheck, LegibleAtEverySize) {
    const char* screen = GetParam();
    std::string unexpected, known;
    for (const Size& s : kSizes) {
        const std::string size = std::to_string(s.w) + "x" + std::to_string(s.h);
        std::string report;
        ASSERT_TRUE(RunProbe(screen, s, &report));
        std::istringstream lines(report);
        for (std::string line; std::getline(lines, line);) {
            const std::string entry = std::string(screen) + " " + size + ": " + line + "\n";
            (IsKnown(screen, size, line) ? known : unexpected) += entry;
        }
    }
    if (!known.empty()) std::printf("known findings still seen:\n%s", known.c_str());
    EXPECT_TRUE(unexpected.empty()) << "findings (screen size: kind|first|second|where):\n" << unexpected;
}

INSTANTIATE_TEST_SUITE_P(Screens, LayoutCheck, ::testing::ValuesIn(kScreens));

// At every size the side panel comes and goes with the splitter's arrow, clicked where a player sees
// it: on a narrow screen the panel starts folded, and the arrow at the window's edge is all there is
// to bring it back.
TEST(SplitterCheck, ArrowFoldsAndUnfoldsTheSidePanelAtEverySize) {
    for (const Size& s : kSizes) {
        std::string report;
        ASSERT_TRUE(RunProbe("splitter", s, &report));
        EXPECT_EQ(report, "") << s.w << "x" << s.h << " (kind|first|second|where):\n" << report;
    }
}

}  // namespace
