// The advert bar: its pages and tabs, the automatic return to the advert page, the score page's
// columns and scrolling.
#include "engine/widgets/widget_fixture.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/windows/web_view_ctrl.h"
#include "engine/core/surface_entity.h"
#include "panels/advert/advert_bar.h"
#include "panels/advert/advert_bar_host.h"
#include "support/ink_lines.h"
#include "engine/widgets/widget_support.h"
#include "engine/widgets/skin/list_scroll_bar.h"

namespace {

// Drives a CMahjongAdvertBar through a scripted host and checks which page shows, when the timer
// brings the advert back and what the score page draws. The host answers from plain fields and
// logs the score reads. A test sets those fields, builds the bar with MakeBar, then sends events
// or lets time pass with Run; a round count changed later needs a refresh event. The
// ScorePageColumns tests call the column arithmetic directly, without a bar.
class FakeAdvertHost : public AdvertBarHost {
public:
    std::string GetAdvertUrl() override { return "http://127.0.0.1:1/advert"; }
    // Two keys are scripted; any other gets the caller's default back.
    int GetIniInt(const char*, const char* key, int defaultValue) override {
        if (std::string(key) == "AdvertACSencond") return seconds;
        if (std::string(key) == "AdvertACMaxCount") return maxCount;
        return defaultValue;
    }
    bool IsRandomTableRoom() override { return randomTable; }
    bool IsLookOn() override { return lookOn; }
    bool IsSilverRoom() override { return silver; }
    int GetChairCount() override { return 4; }
    bool IsChairOccupied(int chair) override { return occupied.count(chair) != 0; }
    std::string GetUserNameAtChair(int chair) override {
        return names.count(chair) ? names[chair] : "玩家" + std::to_string(chair);
    }
    int GetRoundCount() override { return rounds; }
    // Logs the read and returns a value that tells chair and slot apart: chair 2, slot 4 gives
    // 204.
    int GetRoundScore(int chair, int slot) override {
        asked.emplace_back(chair, slot);
        return chair * 100 + slot;
    }
    int GetScoreTotal(int chair) override { return totals.count(chair) ? totals[chair] : chair; }

    // With a one-second timer, Run(1100) lets one timer length pass but not two.
    int seconds = 1, maxCount = 3, rounds = 0;
    bool randomTable = false, lookOn = false, silver = false;
    std::set<int> occupied{0, 2, 3};
    std::vector<std::pair<int, int>> asked;
    std::map<int, std::string> names;
    std::map<int, int> totals;
};

class AdvertBarTest : public WidgetTest {
protected:
    // Builds the bar under the root with its left edge at x 500. withPage loads a small page by
    // hand; without one the bar does not leave the score page. A test that builds several bars
    // removes each before the next.
    CAdvertBar* MakeBar(bool withPage = true, int width = 250) {
        bar = new CMahjongAdvertBar(&host);
        root->AddChild(bar);
        bar->Activate();
        bar->SetPanelRect(500, 30, width, 200);
        if (withPage) bar->GetWebView()->Web().ShowHtml("<p>ad</p>", "http://127.0.0.1/");
        return bar;
    }
    void PointerAway() { MoveTo(10, 500); }
    void PointerOver() { MoveTo(600, 100); }
    // Hands the event straight to the bar, with no button or hit testing in between, so its effect
    // can be checked at once.
    void Send(uint32_t code) {
        const ObjectEvent ev{bar->GetId(), code, 0, 0};
        bar->HandleEvent(&ev);
    }

    FakeAdvertHost host;
    CAdvertBar* bar = nullptr;
};

TEST_F(AdvertBarTest, StartsOnTheScorePageAndReturnsToTheAdvert) {
    MakeBar();
    EXPECT_EQ(bar->GetName(), std::string("AdvertBar"));
    EXPECT_EQ(bar->GetCurrentPage(), 1);
    // Three returns are configured, and the timer started with the bar has already used one.
    EXPECT_EQ(bar->GetAutoReturnsLeft(), 2);
    EXPECT_TRUE(bar->GetPageSurface()->IsActive());
    PointerAway();
    Run(1100);
    EXPECT_EQ(bar->GetCurrentPage(), 0);
    EXPECT_EQ(bar->IsAdvertPageShown(), 1);
    EXPECT_TRUE(bar->GetWebSurface()->IsActive());
    EXPECT_FALSE(bar->GetPageSurface()->IsActive());
}

TEST_F(AdvertBarTest, PointerOverTheBarRearmsWithoutUsingTheCount) {
    MakeBar();
    PointerOver();
    // The timer runs out under the pointer: the page stays and no return is spent.
    Run(1100);
    EXPECT_EQ(bar->GetCurrentPage(), 1);
    EXPECT_EQ(bar->GetAutoReturnsLeft(), 2);
    Run(1000);
    EXPECT_EQ(bar->GetCurrentPage(), 1);
    PointerAway();
    Run(1100);
    EXPECT_EQ(bar->GetCurrentPage(), 0);
}

TEST_F(AdvertBarTest, ReturnsAtMostTheConfiguredNumberOfTimes) {
    struct Case {
        int maxCount;
        std::vector<int> pagesAfterVisits;  // the page one timer length after each visit by tab
    } cases[] = {
        {3, {0, 0, 1}},  // creation used one; the second and third visits return, the fourth stays
        {0, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxCount);
        host.maxCount = c.maxCount;
        MakeBar();
        PointerAway();
        // Lets the timer from creation run out first, so the visits below start from a settled
        // state.
        Run(1100);
        for (size_t visit = 0; visit < c.pagesAfterVisits.size(); ++visit) {
            Send(EVT_ADVERT_SHOW_SCORES);
            EXPECT_EQ(bar->GetCurrentPage(), 1);
            Run(1100);
            EXPECT_EQ(bar->GetCurrentPage(), c.pagesAfterVisits[visit]) << "visit " << visit;
            // Leaves the score page by hand, so the next visit is a real change of page even where
            // the timer brought no return.
            Send(EVT_ADVERT_SHOW_ADVERT);
        }
        root->RemoveObject(bar, false);
    }
}

TEST_F(AdvertBarTest, AClickOnTheScorePageStopsFutureReturns) {
    MakeBar();
    Send(EVT_ADVERT_STOP_RETURN);
    EXPECT_EQ(bar->GetAutoReturnsLeft(), 0);
    PointerAway();
    Run(1100);  // the timer already running still returns once
    EXPECT_EQ(bar->GetCurrentPage(), 0);
    // This visit finds the count at 0 and starts no timer, so two timer lengths change nothing.
    Send(EVT_ADVERT_SHOW_SCORES);
    Run(2200);
    EXPECT_EQ(bar->GetCurrentPage(), 1);
}

TEST_F(AdvertBarTest, WithoutAPageTheScorePageStays) {
    MakeBar(false);
    // The advert address is refused (no whitelist key), so no page ever comes.
    bar->NavigateAdvert();
    PointerAway();
    Run(1100);
    EXPECT_EQ(bar->GetCurrentPage(), 1);
    Send(EVT_ADVERT_SHOW_ADVERT);
    EXPECT_EQ(bar->GetCurrentPage(), 1);
    EXPECT_TRUE(bar->GetPageSurface()->IsActive());
    EXPECT_FALSE(bar->GetWebSurface()->IsActive());
}

// A random table has no score page: its tab and surface are null, and both page events leave page
// 0 in place.
TEST_F(AdvertBarTest, RandomTablePlayerHasOnlyTheAdvertTab) {
    host.randomTable = true;
    MakeBar();
    EXPECT_EQ(bar->GetScoreTab(), nullptr);
    EXPECT_EQ(bar->GetPageSurface(), nullptr);
    EXPECT_NE(bar->GetAdvertTab(), nullptr);
    EXPECT_EQ(bar->GetCurrentPage(), 0);
    Send(EVT_ADVERT_SHOW_SCORES);
    Send(EVT_ADVERT_SHOW_ADVERT);
    EXPECT_EQ(bar->GetCurrentPage(), 0);
    // The fake would answer 1, so 10 shows that the bar kept its own value.
    EXPECT_EQ(bar->GetAutoReturnSeconds(), 10);  // the ini is not read
    bar->ShowWebViewIfAdvertPage();
    EXPECT_TRUE(bar->GetWebSurface()->IsActive());
}

TEST_F(AdvertBarTest, SilverRoomShowsTheDepositTabSkin) {
    // The skins differ in width, so the tab's width tells which one was taken.
    AddPicture("btnScoreTab", 50, 20, 4);
    AddPicture("btnDepositTab", 64, 20, 4);
    for (bool silver : {false, true}) {
        host.silver = silver;
        MakeBar();
        EXPECT_DOUBLE_EQ(bar->GetScoreTab()->GetWidth(), silver ? 64 : 50);
        root->RemoveObject(bar, false);
    }
}

// Scores lie in a ring of 30 slots, and column c shows slot (rounds - c) mod 30. With 35 rounds,
// column 1 reads 34 mod 30 = 4, column 5 reads 0, column 6 wraps to 29 and column 30 ends at 5.
TEST(ScorePageColumns, RoundsShownNewestFirst) {
    struct Case {
        int rounds, columns;
        std::vector<int> slots;  // ring slot of columns 1, 2, ...
    } cases[] = {
        {0, 2, {}},
        {5, 6, {4, 3, 2, 1, 0}},
        {35, 31, {4,  3,  2,  1,  0,  29, 28, 27, 26, 25, 24, 23, 22, 21, 20,
                  19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rounds);
        // The count includes the total's column 0, so 5 rounds make 6. It stops at 31, and with no
        // rounds one spare column makes it 2.
        EXPECT_EQ(ScoreRoundColumns(c.rounds), c.columns);
        std::vector<int> slots;
        for (int column = 1; ScoreSlotOfColumn(c.rounds, column) >= 0; ++column)
            slots.push_back(ScoreSlotOfColumn(c.rounds, column));
        EXPECT_EQ(slots, c.slots);
        EXPECT_EQ(ScoreSlotOfColumn(c.rounds, 0), -1);
    }
}

// Column c is headed firstRound + rounds - c. With 32 rounds from round 1, column 1 is 32 and
// column 30 is 1 + 32 - 30 = 3, so rounds 1 and 2 have dropped out of the ring.
TEST(ScorePageColumns, EachColumnIsHeadedWithItsRoundsNumber) {
    struct Case {
        int rounds, firstRound;
        std::vector<int> numbers;  // round number of columns 1, 2, ...
    } cases[] = {
        {0, 1, {}},
        // The live table: every round of the visit from the first.
        {3, 1, {3, 2, 1}},
        {32, 1, {32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18,
                 17, 16, 15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3}},
        // A replay of a visit's seventh round holds that round alone.
        {1, 7, {7}},
        {2, 7, {8, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rounds * 100 + c.firstRound);
        std::vector<int> numbers;
        for (int column = 1; ScoreRoundOfColumn(c.rounds, c.firstRound, column) > 0; ++column)
            numbers.push_back(ScoreRoundOfColumn(c.rounds, c.firstRound, column));
        EXPECT_EQ(numbers, c.numbers);
        EXPECT_EQ(ScoreRoundColumns(c.rounds), static_cast<int>(c.numbers.size()) + 1 + (c.rounds == 0));
    }
}

// Two rounds from INT32_MAX would head the newest column one past the 32-bit range. The number is
// held at INT32_MAX; wrapped to a negative one, it would look like the end of the columns to a
// loop such as the one above.
TEST(ScorePageColumns, TheServersLargestNumbersStayInRange) {
    EXPECT_EQ(ScoreRoundColumns(INT32_MAX), kScoreRounds + 1);
    struct Case {
        int rounds, firstRound, column, number;
    } cases[] = {
        {INT32_MAX, 1, 1, INT32_MAX},
        {INT32_MAX, 1, kScoreRounds, INT32_MAX - kScoreRounds + 1},
        {2, INT32_MAX, 1, INT32_MAX},  // held at the largest number
        {INT32_MAX, INT32_MAX, kScoreRounds, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(ScoreRoundOfColumn(c.rounds, c.firstRound, c.column), c.number);
    }
}

// The page is 110 pixels for the name plus 70 a column: 5 rounds give 6 * 70 + 110 = 530, and no
// rounds give 2 * 70 + 110 = 250. For INT32_MAX, column 1 reads slot 2147483646 mod 30 = 6 and
// column 30 slot 7.
TEST_F(AdvertBarTest, ScorePageAsksEachOccupiedChairForItsRounds) {
    struct Case {
        int rounds;
        int width;      // page width in a 250-pixel bar
        size_t values;  // ring values read (3 occupied chairs)
        std::pair<int, int> first, last;
    } cases[] = {
        {0, 250, 0, {}, {}},
        {5, 6 * 70 + 110, 15, {0, 4}, {3, 0}},
        {35, 31 * 70 + 110, 90, {0, 4}, {3, 5}},
        // The server's largest count: thirty columns, the ring read from the count's slot.
        {INT32_MAX, 31 * 70 + 110, 90, {0, 6}, {3, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rounds);
        host.rounds = c.rounds;
        MakeBar();
        // Drops whatever was read while the bar was built, so the log holds the refresh alone.
        host.asked.clear();
        const ObjectEvent refresh{bar->GetId(), Wire(UiEvent::AdvertRefreshScores), 0, 0};
        bar->HandleEvent(&refresh);
        EXPECT_EQ(int(bar->GetPageSurface()->GetWidth()), c.width);
        // A 22-pixel heading and four rows of 26, although one chair is empty.
        EXPECT_EQ(int(bar->GetPageSurface()->GetHeight()), 22 + 4 * 26);
        ASSERT_EQ(host.asked.size(), c.values);
        if (c.values) {
            EXPECT_EQ(host.asked.front(), c.first);
            EXPECT_EQ(host.asked.back(), c.last);
        }
        // The page starts scrolled to its beginning.
        EXPECT_DOUBLE_EQ(bar->GetPageSurface()->GetLeft(), bar->GetLeft());
        root->RemoveObject(bar, false);
    }
}

TEST_F(AdvertBarTest, ScorePageIsDrawnIntoOneSurfaceAndShowsOnlyItsPart) {
    host.rounds = 5;
    MakeBar(true, 400);
    SurfaceEntity* page = bar->GetPageSurface();
    // Kept from before the refreshes: a page that grew by taking a new surface would change this
    // pointer.
    const uint32_t* pixels = page->GetPixels();
    auto refresh = [&](int rounds) {
        host.rounds = rounds;
        const ObjectEvent ev{bar->GetId(), Wire(UiEvent::AdvertRefreshScores), 0, 0};
        bar->HandleEvent(&ev);
    };
    for (int rounds : {30, 6, 1}) {
        SCOPED_TRACE(rounds);
        refresh(rounds);
        EXPECT_EQ(page->GetPixels(), pixels) << "no new surface";
        EXPECT_EQ(page->GetPicture()->GetWidth(), int(page->GetWidth())) << "shown unscaled";
        EXPECT_EQ(page->GetPicture()->GetHeight(), int(page->GetHeight()));
    }
    // With one round the grid lines of the rounds drawn before (x = 250, 320, 390) are gone.
    const int y = 22 + 3;
    // x = 300 lies between the grid lines and serves as the plain background to compare with.
    for (int x : {250, 320, 390}) EXPECT_EQ(page->GetPixelColour(x, y), page->GetPixelColour(300, y)) << x;
    // The line at 110 + 70 = 180 parts the total from the one round and must survive the clearing.
    EXPECT_NE(page->GetPixelColour(180, y), page->GetPixelColour(300, y)) << "the round's own line";
}

// The longest names an account takes end in dots inside the name column: the total beside a name
// shows whole.
TEST_F(AdvertBarTest, ALongNameStaysInItsColumn) {
    host.names = {{0, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde"}, {2, "一二三四五六七八九十甲乙丙丁戊A"}};
    host.totals = {{0, 123456789}, {2, -12345678}};
    MakeBar(true, 400);
    ink::Recording recording;
    const ObjectEvent refresh{bar->GetId(), Wire(UiEvent::AdvertRefreshScores), 0, 0};
    bar->HandleEvent(&refresh);
    // Rows close up over the empty chair 1, so row 1 shows chair 2; that is why the name is looked
    // up below with row * 2.
    const std::pair<int, const char*> rows[] = {{0, "123456789"}, {1, "-12345678"}};
    for (const auto& [row, total] : rows) {
        SCOPED_TRACE(row);
        std::string name, shownTotal;
        for (const ink::DrawnLine& line :
             ink::LinesIn(bar->GetPageSurface()->GetPixels(), 22 + row * 26, 22 + (row + 1) * 26))
            for (const TextInkCell& cell : line.cells) {
                // A cell belongs to the name or to the total by its left edge; the round columns
                // further right are ignored.
                if (cell.left < kScoreNameColumn) {
                    EXPECT_LE(cell.left + cell.width, kScoreNameColumn) << ink::CharOf(cell.code);
                    name += ink::CharOf(cell.code);
                } else if (cell.left < kScoreNameColumn + 70) {
                    shownTotal += ink::CharOf(cell.code);
                }
            }
        EXPECT_EQ(name.substr(name.size() - 2), "..");
        // Without its dots the shown text must begin the real name: rfind from position 0 can
        // match only at the start.
        EXPECT_EQ(host.names[row * 2].rfind(name.substr(0, name.find_last_not_of('.') + 1), 0), 0u) << name;
        EXPECT_EQ(shownTotal, total);
    }
}

TEST_F(AdvertBarTest, ScrollingSnapsAndStopsAtTheEnd) {
    host.rounds = 10;  // 11 columns: 880 pixels in a 250-pixel bar
    MakeBar();
    const double page = bar->GetPageSurface()->GetWidth();
    // How far the page is pushed left under the bar: 0 at the beginning, growing as it scrolls
    // right.
    auto position = [&] { return int(bar->GetLeft() - bar->GetPageSurface()->GetLeft()); };
    Send(EVT_SCROLL_RIGHT);
    EXPECT_EQ(position(), 100);  // 70 snaps to 100
    Send(EVT_SCROLL_RIGHT);
    EXPECT_EQ(position(), 170);
    Send(EVT_SCROLL_LEFT);
    EXPECT_EQ(position(), 100);
    Send(EVT_SCROLL_LEFT);
    EXPECT_EQ(position(), 0);  // 30 is under 100: back to 0
    // Twenty steps would run far past the end; the page stops at 880 - 250 = 630, its right edge
    // on the bar's.
    for (int i = 0; i < 20; ++i) Send(EVT_SCROLL_RIGHT);
    EXPECT_EQ(position(), int(page - 250));
}

}  // namespace
