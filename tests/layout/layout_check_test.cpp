// Every screen at the four usual window sizes, built headless with the generated skin and checked
// by the probe (see layout_check.h). A finding fails the test unless it is in the reviewed list below.
// Each screen's frame and report stay in the build tree.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/utf8_text.h"

namespace {

struct Size {
    int w, h;
};

const Size kSizes[] = {{800, 600}, {1024, 768}, {1366, 768}, {1920, 1080}};
const char* const kScreens[] = {
    "table",         "result",    "settings",      "exit",      "request",     "card",          "safebox",
    "keypad",        "lottery",   "matchwait",     "matchlist", "matchresult", "replay",        "faces",
    "chat",          "marks",     "decisions",     "matchcard", "panelopen",   "decisionsopen", "lateround",
    "chatopen",      "facesopen", "matchlistopen", "panelslid", "longnames",   "comeback",      "nextround",
    "nextroundopen", "matchdeal", "matchdealopen"};

// Findings reviewed and let stand, each with why: screen and size ("*": any) and a pattern for
// the whole line "kind|first|second|detail" ('*' any text, as in file names).
struct Known {
    const char* screen;
    const char* size;
    const char8_t* pattern;
};
const Known kKnownFindings[] = {
    // Panels slid out of the window on purpose (the probe tells them): at 800x600 the window starts
    // with the side panel folded beyond the right edge, and the splitter's arrow at the edge brings
    // it back (SplitterCheck); with the side panel opened there the control panel stays tucked
    // beyond the left edge (slid in it would lie on the own plate) until its show arrow slides it in.
    {"*", "800x600", u8"outside|*|window|*, slid away"},
    // The exit request box names the asker in the system's pure red, 3.5:1 on its light face (whose
    // shade there follows the box's width).
    {"request", "*",
     u8"contrast|text '东风不败'|SurfaceEntity in CExitRequestBox|3.[56]:1, #FE0000 on #E[9B]F[23]E[89], #FF0000 14px "
     u8"@*"},
    // The docked match card (340x350) where no place on the board leaves the pot panel, the clock,
    // every seat's discard rows, the plates, the own hand and the buttons free (the probe scans the
    // board for one): beside the match list, over the side panel.
    {"match*", "*", u8"covered|match card|* (side panel)|*, no room on the board"},
};

bool Matches(const Known& k, const std::string& screen, const std::string& size, const std::string& line) {
    return fnmatch(k.screen, screen.c_str(), 0) == 0 && fnmatch(k.size, size.c_str(), 0) == 0 &&
           fnmatch(U8(k.pattern).c_str(), line.c_str(), 0) == 0;
}

bool IsKnown(const std::string& screen, const std::string& size, const std::string& line) {
    for (const Known& k : kKnownFindings)
        if (Matches(k, screen, size, line)) return true;
    return false;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Builds the screen at the size with the probe (with the fault `plant` planted); the report's
// text, or a failure.
::testing::AssertionResult RunProbe(const std::string& screen, const Size& s, std::string* report,
                                    const std::string& plant = "") {
    const std::string size = std::to_string(s.w) + "x" + std::to_string(s.h);
    const std::string base =
        std::string(KWZP_LAYOUT_DIR) + "/" + (plant.empty() ? "" : "plant_" + plant + "_") + screen + "_" + size;
    std::error_code ec;
    std::filesystem::remove(base + ".txt", ec);
    const std::string cmd = std::string("KWZP_LAYOUT_PLANT='") + plant + "' '" + KWZP_LAYOUT_PROBE + "' " + screen +
                            " " + std::to_string(s.w) + " " + std::to_string(s.h) + " '" + base + ".png' '" + base +
                            ".txt' '" + KWZP_LAYOUT_SKIN_DIR + "'";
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

// A fault planted on a screen and what the check must report of it: a line of that kind that
// holds every one of the texts.
struct Plant {
    const char* name;
    const char* screen;
    Size size;
    const char* kind;
    std::vector<const char8_t*> texts;
};

const Plant kPlants[] = {
    // The pass button on the clock's hand.
    {"pass_on_clock", "table", {1024, 768}, "overlap", {u8"Button 'btn_Guo_big' (过)", u8" clock"}},
    // The player card 100 px past the window's left edge.
    {"card_past_edge", "card", {1024, 768}, "outside", {u8"|window|@-100,"}},
    // The settings board's OK button beyond the right edge of the narrow window, where the folded
    // side panel lies.
    {"ok_off_window",
     "settings",
     {800, 600},
     "outside",
     {u8"Button '系统信息框_确定' (确定) in CKwzpSettingsBoard", u8"|window|", u8"wholly"}},
    // The table's pass button there too (a button of the board, linked to it by its command only).
    {"pass_off_window", "table", {800, 600}, "outside", {u8"Button 'btn_Guo_big' (过)", u8"|window|", u8"wholly"}},
    // The OK button below its board, on the wall.
    {"ok_below_dialog",
     "settings",
     {1024, 768},
     "outside",
     {u8"Button '系统信息框_确定' (确定) in CKwzpSettingsBoard", u8"|SurfaceEntity"}},
    // The top seat's ting mark on one of its tiles.
    {"badge_on_tile", "marks", {1024, 768}, "overlap", {u8"PictureEntity", u8"玩家姓名板1", u8"seat 1 place 2|"}},
    // A label 40 px narrower than its text: the renderer leaves the rest out.
    {"label_narrow", "settings", {1024, 768}, "cut", {u8"打开背", u8"景音乐"}},
    // The top seat's plate on its hand.
    {"plate_on_tiles", "table", {1024, 768}, "overlap", {u8"SurfaceEntity", u8"玩家姓名板1", u8"seat 1 place 2|"}},
    // A grey chat line (#949494, 2.8:1 on the pane), at a size where the chat sits at half pixels.
    {"chat_contrast", "chat", {1366, 768}, "contrast", {u8"灰色的一行字", u8"|2.8:1"}},
    {"button_on_button",
     "settings",
     {1024, 768},
     "overlap",
     {u8"Button '系统信息框_确定' (确定) in CKwzpSettingsBoard",
      u8"Button '系统信息框_取消' (取消) in CKwzpSettingsBoard"}},
    {"button_on_tile", "table", {1024, 768}, "overlap", {u8"Button 'btn_Hu", u8"seat 3 place 2|"}},
    {"small_text", "settings", {1024, 768}, "small", {u8"游戏音效", u8" 10px"}},
    {"low_contrast", "settings", {1024, 768}, "contrast", {u8"保持安静"}},
    {"text_under_button",
     "settings",
     {1024, 768},
     "overlap",
     {u8"|text '", u8"Button '系统信息框_确定' (确定) in CKwzpSettingsBoard"}},
    {"text_outside", "settings", {1024, 768}, "outside", {u8"|text '", u8"|window|"}},
    {"cut_text", "settings", {1024, 768}, "cut", {u8"看牌"}},
    // Windows over windows: the table's 抽奖 button on the open volume panel's music slider.
    {"lottery_on_slider", "decisions", {1366, 768}, "overlap", {u8"Button 'choujiang' (抽奖)", u8"CMahjongSlider"}},
    // A window over the table on what a player needs while it is up: the result window on the
    // control panel.
    {"result_on_panel", "result", {1366, 768}, "covered", {u8"|CKwzpResultBoard 'GameResult'|", u8"(control panel)"}},
    // The match result's dimming, which may lie on the board's control panel, over the side panel too.
    {"dimming_on_side_panel", "matchresult", {1366, 768}, "covered", {u8"covered|SurfaceEntity|", u8"(side panel)"}},
    // A chat line 7 px below the one above it, in a band of the pane cleared first (what was
    // written there before is gone, the two lines are not).
    {"chat_line_on_line", "matchlistopen", {800, 600}, "overlap", {u8"text '上面的一行字'", u8"text '下面的一行字'"}},
    // Text over text: the result table's 状态 column on the names.
    {"status_on_names", "result", {1024, 768}, "overlap", {u8"|text '东", u8"in CKwzpResultBoard"}},
    // Tile over tile: the own hand 0.6 of a tile apart, where no button is near.
    {"hand_crowded", "table", {1366, 768}, "overlap", {u8"CardLayer seat 3 place 2|", u8"tile on tile"}},
    // Picture digits: 下局底银 at its panel's edge, "120" of "1200 两" showing.
    {"deposit_cut", "result", {1024, 768}, "cut", {u8"text '120", u8"in CKwzpResultBoard"}},
    // A list's edge through a row's text.
    {"row_cut_by_view", "result", {1024, 768}, "cut", {u8"text '东风吹'", u8"in CKwzpResultBoard"}},
    // The docked match card on the pot panel and the discard rows beside it.
    {"card_on_pot", "matchdeal", {1366, 768}, "covered", {u8"|match card|pot panel|"}},
    {"card_on_discards", "matchdeal", {1366, 768}, "covered", {u8"|match card|discard rows of seat"}},
    // The docked match card over the side panel where the board has room for it.
    {"card_on_side_panel", "matchdeal", {1920, 1080}, "covered", {u8"|match card|", u8"(side panel)|"}},
    // Text on text where each character lies wholly on one of the other: a figure on a name's
    // letters, cell on cell.
    {"figure_on_name", "longnames", {1366, 768}, "overlap", {u8"|its own '", u8"in CUserListBlock|"}},
};

void PrintTo(const Plant& p, std::ostream* os) { *os << p.name; }

class PlantedFault : public ::testing::TestWithParam<Plant> {};

TEST_P(PlantedFault, IsReported) {
    const Plant& p = GetParam();
    std::string report;
    ASSERT_TRUE(RunProbe(p.screen, p.size, &report, p.name));
    std::istringstream lines(report);
    bool seen = false;
    for (std::string line; !seen && std::getline(lines, line);) {
        // Reported, and not let stand by a reviewed entry.
        seen = line.rfind(std::string(p.kind) + "|", 0) == 0 &&
               !IsKnown(p.screen, std::to_string(p.size.w) + "x" + std::to_string(p.size.h), line);
        for (const char8_t* text : p.texts) seen = seen && line.find(U8(text)) != std::string::npos;
    }
    EXPECT_TRUE(seen) << p.name << " on " << p.screen << " not reported as " << p.kind << "; the report:\n" << report;
}

INSTANTIATE_TEST_SUITE_P(Plants, PlantedFault, ::testing::ValuesIn(kPlants),
                         [](const ::testing::TestParamInfo<Plant>& info) { return std::string(info.param.name); });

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
