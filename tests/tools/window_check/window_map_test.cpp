// The window check reads the client's screen map: the parse must refuse what is not a map (so a
// torn or foreign file never turns into clicks) and must find the user's own tiles.
#include <gtest/gtest.h>

#include "tools/window_check/window_map.h"

using namespace wcheck;

// Each tile line reads seat, index, tile, x, y, then an optional face flag and an optional joker
// flag. One good map covers several kinds of line together, and the unknown future-kind line must
// be passed over without failing the parse.
TEST(WindowMap, ParsesButtonsTilesAndNames) {
    const std::string text = "seq 12\nview 1280 800\n"
                             "button 80001127 495 671\n"
                             "named SplitterBar -1 -1\n"
                             "tile 1 3 200 389 88\n"
                             "tile 3 1 27 787 715\n"
                             "tile 3 0 84 853 715\n"
                             "tile 3 2 90 733 715\n"
                             "tile 3 5 91 -1 -1\n"
                             "tile 3 3 110 673 715 1 1\n"
                             "autoplay 1\n"
                             "future-kind 1 2 3\n";
    WindowMap map;
    std::string error;
    // Parsing has to succeed before anything else is checked, and the parser's own message is
    // printed when it does not.
    ASSERT_TRUE(ParseWindowMap(text, &map, &error)) << error;
    EXPECT_EQ(map.seq, 12u);
    EXPECT_EQ(map.width, 1280);
    ASSERT_NE(map.Button(80001127), nullptr);
    EXPECT_EQ(map.Button(80001127)->x, 495);
    // A code that no button line gave yields null, so a caller must test the pointer before it
    // reads the point.
    EXPECT_EQ(map.Button(80001132), nullptr);
    ASSERT_NE(map.Named("SplitterBar"), nullptr);
    // A named item at -1 -1 is still found and keeps those coordinates. Finding the name therefore
    // does not prove there is a point to click.
    EXPECT_EQ(map.Named("SplitterBar")->x, -1);
    EXPECT_EQ(map.autoPlay, 1);
    // The own seat is the one lowest on the screen; covered tiles are not offered; left to right.
    EXPECT_EQ(map.OwnSeat(), 3);
    const auto own = map.OwnTiles();
    // Seat 3 has five tile lines, but tile 91 stands at -1 -1 and is left out, which leaves four.
    ASSERT_EQ(own.size(), 4u);
    // The order comes from x, not from the index or the order in the file: 673 (tile 110), 733
    // (tile 90), 787 (tile 27), 853 (tile 84).
    EXPECT_EQ(own[0].tile, 110);
    EXPECT_TRUE(own[0].joker);
    EXPECT_EQ(own[1].tile, 90);
    // Tile 90's line stops after its point, so a missing joker flag counts as no joker.
    EXPECT_FALSE(own[1].joker);
    EXPECT_EQ(own[2].tile, 27);
    EXPECT_EQ(own[3].tile, 84);
}

TEST(WindowMap, RefusesWhatIsNotAMap) {
    // Each row breaks one rule. From the broken button row on, a seq and a view line are both
    // there, so the refusal has to come from the one bad field or line. The plate rows with a bad
    // seat, chair or offline flag carry the valid name 41 for the same reason.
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
        {"seq 1\nview 1280 800\ntile 3 0 84 853 715 2\n", "tile face neither shown nor hidden"},
        {"seq 1\nview 1280 800\ntile 3 0 84 853 715 1 2\n", "tile neither a joker nor not"},
        {"seq 1\nview 1280 800\nplate 3 1 500 780 0\n", "plate without its name"},
        {"seq 1\nview 1280 800\nplate 4 1 500 780 0 41\n", "plate seat out of range"},
        {"seq 1\nview 1280 800\nplate 3 4 500 780 0 41\n", "plate chair out of range"},
        {"seq 1\nview 1280 800\nplate 3 1 500 780 2 41\n", "plate neither offline nor not"},
        {"seq 1\nview 1280 800\nplate 3 1 500 780 0 4\n", "plate name of odd hex"},
    };
    // The map and the error are made anew for each row, so a message left by an earlier row cannot
    // satisfy the check for a later one.
    for (const auto& c : cases) {
        WindowMap map;
        std::string error;
        EXPECT_FALSE(ParseWindowMap(c.text, &map, &error)) << c.why;
        // A refusal must also say why: returning false with an empty message fails the test.
        EXPECT_FALSE(error.empty()) << c.why;
    }
}

// The only tile has the point -1 -1. It parses, but it gives no position from which a lowest seat
// could be judged, so the seat is -1 and the list is empty.
TEST(WindowMap, NoClickableTilesMeansNoOwnSeat) {
    WindowMap map;
    std::string error;
    ASSERT_TRUE(ParseWindowMap("seq 1\nview 800 600\ntile 3 0 84 -1 -1\n", &map, &error)) << error;
    EXPECT_EQ(map.OwnSeat(), -1);
    EXPECT_TRUE(map.OwnTiles().empty());
    // With no autoplay line the value is -1, which keeps "not told" apart from the 0 and 1 a map
    // may state.
    EXPECT_EQ(map.autoPlay, -1);
}

// A replay's own hand is judged by the faces of the bottom seat's tiles, covered ones included.
TEST(WindowMap, TheBottomHandKeepsEveryTileWithItsFace) {
    // Seat 3's lines come in the index order 2, 0, 1, and by x tile 27 (733) would stand before
    // tile 90 (787). The checks below can therefore tell sorting by index from file order and from
    // sorting by x.
    const std::string text = "seq 4\nview 1280 800\n"
                             "tile 2 1 200 120 300 0\n"
                             "tile 2 0 200 120 330 0\n"
                             "tile 3 2 27 733 715 1\n"
                             "tile 3 0 84 -1 -1 0\n"
                             "tile 3 1 90 787 715 1\n";
    WindowMap map;
    std::string error;
    ASSERT_TRUE(ParseWindowMap(text, &map, &error)) << error;
    const std::vector<MapTile> bottom = map.BottomTiles();
    // The covered tile 84 at -1 -1 counts here, unlike in OwnTiles, so all three tiles of seat 3
    // are returned and both tiles of seat 2 are not.
    ASSERT_EQ(bottom.size(), 3u);
    EXPECT_EQ(bottom[0].index, 0);
    EXPECT_EQ(bottom[0].face, 0);
    EXPECT_EQ(bottom[1].face, 1);
    // Tile 27 comes last because its index is 2, although it lies further left than tile 90.
    EXPECT_EQ(bottom[2].tile, 27);
    // A map written before the flag: the faces are untold.
    ASSERT_TRUE(ParseWindowMap("seq 1\nview 800 600\ntile 3 0 84 10 700\n", &map, &error)) << error;
    // The map is the one filled above. A size of one shows that a new parse replaces the old tiles
    // instead of adding to them.
    ASSERT_EQ(map.BottomTiles().size(), 1u);
    EXPECT_EQ(map.BottomTiles()[0].face, -1);
    ASSERT_TRUE(ParseWindowMap("seq 1\nview 800 600\n", &map, &error)) << error;
    EXPECT_TRUE(map.BottomTiles().empty());
    // A hand laid down at the round's end: its tiles by seat, -1 where the back shows.
    ASSERT_TRUE(ParseWindowMap("seq 1\nview 800 600\nlaid 3 42\nlaid 1 -1\n", &map, &error)) << error;
    ASSERT_EQ(map.laid.size(), 2u);
    // Laid tiles keep the order of their lines, so seat 3 comes before seat 1 here.
    EXPECT_EQ(map.laid[0].seat, 3);
    EXPECT_EQ(map.laid[0].tile, 42);
    EXPECT_EQ(map.laid[1].tile, -1);
    // Laid tiles are kept apart from the tiles of a seat: with laid lines alone, seat 3 still has
    // none.
    EXPECT_TRUE(map.SeatTiles(3).empty());
    EXPECT_FALSE(ParseWindowMap("seq 1\nview 800 600\nlaid 3\n", &map, &error));
}

// The same command code means different things in different dialogs: the owner tells them apart.
TEST(WindowMap, ParsesSidePanelPoints) {
    // An owned line reads owner, code, a further number, x, y. Two dialogs share 80000003 and
    // differ by owner, while the two lines of owner "-" share 80000080 and differ only by the
    // further number, 4 or 5.
    const std::string text = "seq 3\nview 1280 800\n"
                             "owned SafeBoxDlg 80000003 0 600 400\n"
                             "owned SaveDepositDlg 80000003 0 700 500\n"
                             "owned - 80000080 4 10 20\n"
                             "owned - 80000080 5 10 40\n"
                             "edit SaveDepositDlg 650 420\n"
                             "row 1 10002 1100 300\n"
                             "keypad 7 500 500\n"
                             // "<b>x</b>" then a line with a link
                             "chat 0 3c623e783c2f623e\n"
                             "chat 1 41c4e3\n";
    WindowMap map;
    std::string error;
    ASSERT_TRUE(ParseWindowMap(text, &map, &error)) << error;
    ASSERT_NE(map.Owned("SaveDepositDlg", 80000003), nullptr);
    // The SafeBoxDlg line with the same code comes first in the text, so a look-up by code alone
    // would give 600 instead of 700.
    EXPECT_EQ(map.Owned("SaveDepositDlg", 80000003)->x, 700);
    EXPECT_EQ(map.Owned("SafeBoxDlg", 80000003)->x, 600);
    EXPECT_EQ(map.Owned("TakeDepositDlg", 80000003), nullptr);
    ASSERT_NE(map.Owned("-", 80000080, 5), nullptr);
    EXPECT_EQ(map.Owned("-", 80000080, 5)->y, 40);
    // The further number must match too: 6 is not in the map, although its owner and code are.
    EXPECT_EQ(map.Owned("-", 80000080, 6), nullptr);
    ASSERT_NE(map.Edit("SaveDepositDlg"), nullptr);
    EXPECT_EQ(map.Edit("SaveDepositDlg")->y, 420);
    ASSERT_NE(map.RowOf(10002), nullptr);
    // The row is looked up by its second number, 10002; its first number, 1, is what comes back as
    // the index.
    EXPECT_EQ(map.RowOf(10002)->index, 1);
    EXPECT_EQ(map.RowOf(10001), nullptr);
    ASSERT_NE(map.Key(7), nullptr);
    EXPECT_EQ(map.Key(3), nullptr);
    // Chat text travels as hex so that spaces and bytes above 127 fit into one field. The look-up
    // takes the decoded bytes.
    const MapChatLine* plain = map.ChatLineWith("<b>x</b>");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->hasLink);
    // The hex 41c4e3 decodes to "A" and the bytes C4 E3, which are compared as they are, with no
    // conversion to UTF-8.
    const MapChatLine* gbk = map.ChatLineWith("A\xC4\xE3");
    ASSERT_NE(gbk, nullptr);
    EXPECT_TRUE(gbk->hasLink);
}

TEST(WindowMap, RefusesBrokenSidePanelLines) {
    const struct {
        const char* line;
        const char* why;
    } cases[] = {
        {"owned SafeBoxDlg 80000003 0 600\n", "owned without its point"},
        {"edit SaveDepositDlg 650\n", "edit without its point"},
        {"row 1 10002 1100\n", "row without its point"},
        {"keypad 10 500 500\n", "keypad digit out of range"},
        {"chat 0 3c6\n", "odd hex"},
        {"chat 0 zz\n", "not hex"},
        {"chat 2 41\n", "link flag not 0 or 1"},
    };
    // Each bad line is appended to a header that is valid by itself, so a refusal can only come
    // from that line.
    for (const auto& c : cases) {
        WindowMap map;
        std::string error;
        EXPECT_FALSE(ParseWindowMap(std::string("seq 1\nview 800 600\n") + c.line, &map, &error)) << c.why;
    }
}

TEST(WindowMap, ReadsTheWallFigure) {
    WindowMap map;
    std::string error;
    ASSERT_TRUE(ParseWindowMap("seq 1\nview 800 600\nwall 83\n", &map, &error)) << error;
    EXPECT_EQ(map.wall, 83);
    ASSERT_TRUE(ParseWindowMap("seq 1\nview 800 600\n", &map, &error)) << error;
    // The same map held 83 a moment ago, so -1 shows that a parse without a wall line resets the
    // figure.
    EXPECT_EQ(map.wall, -1);
    // A negative figure in the file is refused, as is a wall line with no number.
    EXPECT_FALSE(ParseWindowMap("seq 1\nview 800 600\nwall -3\n", &map, &error));
    EXPECT_FALSE(ParseWindowMap("seq 1\nview 800 600\nwall\n", &map, &error));
}

TEST(WindowMap, ReadsTheNamePlatesAndFindsTheOwnOneLowest) {
    // Seat 1 at the top, 0 and 2 at the sides, 3 at the bottom (chair 1); seat 2 offline with no
    // name.
    WindowMap map;
    std::string error;
    // A plate line reads seat, chair, x, y, offline flag, then the name in hex, with "-" for no
    // name. No seat here equals its chair, so mixing up the two shows at once.
    ASSERT_TRUE(ParseWindowMap("seq 1\nview 1280 800\nplate 1 3 500 20 0 41e4\nplate 0 2 20 350 0 42\n"
                               "plate 3 1 500 780 0 c4e3\nplate 2 0 980 350 1 -\n",
                               &map, &error))
        << error;
    ASSERT_EQ(map.plates.size(), 4u);
    ASSERT_NE(map.OwnPlate(), nullptr);
    // The plates have y 20, 350, 780 and 350; the largest, 780, belongs to seat 3.
    EXPECT_EQ(map.OwnPlate()->seat, 3);
    EXPECT_EQ(map.OwnPlate()->name, "\xC4\xE3");
    EXPECT_EQ(map.OwnPlate()->chair, 1);
    ASSERT_NE(map.PlateOfChair(0), nullptr);
    // The search goes by chair: chair 0 is the plate of seat 2, not that of seat 0.
    EXPECT_EQ(map.PlateOfChair(0)->seat, 2);
    ASSERT_NE(map.PlateOfChair(3), nullptr);
    EXPECT_EQ(map.PlateOfChair(3)->name, "A\xE4");
    EXPECT_TRUE(map.PlateOfChair(0)->offline);
    // The "-" becomes an empty name, so a caller can tell a nameless plate without knowing the
    // file's mark for it.
    EXPECT_TRUE(map.PlateOfChair(0)->name.empty());
    EXPECT_FALSE(map.PlateOfChair(2)->offline);
    ASSERT_TRUE(ParseWindowMap("seq 1\nview 1280 800\n", &map, &error)) << error;
    EXPECT_EQ(map.OwnPlate(), nullptr);
    EXPECT_EQ(map.PlateOfChair(1), nullptr);
}
