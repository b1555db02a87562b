// The window check reads the client's screen map: the parse must refuse what is not a map (so a
// torn or foreign file never turns into clicks) and must find the user's own tiles.
#include <gtest/gtest.h>

#include "tools/window_check/window_map.h"

using namespace wcheck;

TEST(WindowMap, ParsesButtonsTilesAndNames) {
    const std::string text = "seq 12\nview 1280 800\n"
                             "button 80001127 495 671\n"
                             "named SplitterBar -1 -1\n"
                             "tile 1 3 200 389 88\n"
                             "tile 3 1 27 787 715\n"
                             "tile 3 0 84 853 715\n"
                             "tile 3 2 90 733 715\n"
                             "tile 3 5 91 -1 -1\n"
                             "autoplay 1\n"
                             "future-kind 1 2 3\n";
    WindowMap map;
    std::string error;
    ASSERT_TRUE(ParseWindowMap(text, &map, &error)) << error;
    EXPECT_EQ(map.seq, 12u);
    EXPECT_EQ(map.width, 1280);
    ASSERT_NE(map.Button(80001127), nullptr);
    EXPECT_EQ(map.Button(80001127)->x, 495);
    EXPECT_EQ(map.Button(80001132), nullptr);
    ASSERT_NE(map.Named("SplitterBar"), nullptr);
    EXPECT_EQ(map.Named("SplitterBar")->x, -1);
    EXPECT_EQ(map.autoPlay, 1);
    // The own seat is the one lowest on the screen; covered tiles are not offered; left to right.
    EXPECT_EQ(map.OwnSeat(), 3);
    const auto own = map.OwnTiles();
    ASSERT_EQ(own.size(), 3u);
    EXPECT_EQ(own[0].tile, 90);
    EXPECT_EQ(own[1].tile, 27);
    EXPECT_EQ(own[2].tile, 84);
}

TEST(WindowMap, RefusesWhatIsNotAMap) {
    const struct {
        const char* text;
        const char* why;
    } cases[] = {
        {"", "empty"},
        {"view 1280 800\nbutton 1 2 3\n", "no seq line"},
        {"seq 1\n", "no view line"},
        {"seq 1\nview 0 800\n", "empty view"},
        {"seq 1\nview 1280 800\nbutton 80001127 495\n", "button without its point"},
        {"seq 1\nview 1280 800\ntile 3 0 84 853\n", "tile without its point"},
        {"seq x\nview 1280 800\n", "seq not a number"},
        {"seq 1\nview 1280 800\nautoplay 2\n", "auto-play neither on nor off"},
    };
    for (const auto& c : cases) {
        WindowMap map;
        std::string error;
        EXPECT_FALSE(ParseWindowMap(c.text, &map, &error)) << c.why;
        EXPECT_FALSE(error.empty()) << c.why;
    }
}

TEST(WindowMap, NoClickableTilesMeansNoOwnSeat) {
    WindowMap map;
    std::string error;
    ASSERT_TRUE(ParseWindowMap("seq 1\nview 800 600\ntile 3 0 84 -1 -1\n", &map, &error)) << error;
    EXPECT_EQ(map.OwnSeat(), -1);
    EXPECT_TRUE(map.OwnTiles().empty());
    EXPECT_EQ(map.autoPlay, -1);
}
