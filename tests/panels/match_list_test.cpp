// The match list bar: rows rebuilt from the ranking with their styles and the "出局" column, the
// rank digits, the match clock (3725 s -> 01:02:05) and its single timer, the sign-up line, the
// row menu, a long match name, and rankings whose counts are out of range.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

#include "app/notifications/visit_data.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/bitmap_font_text.h"
#include "engine/widgets/menu.h"
#include "engine/widgets/rich_text_markup.h"
#include "engine/widgets/widget_fixture.h"
#include "app/core/ui_events.h"
#include "panels/lists/match_list.h"
#include "panels/lists/match_list_bar.h"
#include "panels/lists/match_list_host.h"
#include "tests/panels/side_panel_fixture.h"
#include "support/ink_lines.h"
#include "support/outside_text.h"

namespace {

class FakeMatchListHost : public MatchListHost {
public:
    const GameMatchRanking* GetRanking() override { return &ranking; }
    int GetUserId() override { return 1001; }
    bool GetOwnRound(int* r) override {
        *r = round;
        return hasRecord;
    }
    int GetElapsedWord() override { return elapsed; }
    bool IsMatchStarted() override { return started; }
    std::string GetMatchName() override { return name; }
    std::string GetOwnPortrait() override { return ""; }
    int GetUserChair(int userId) override { return chairs.count(userId) ? chairs[userId] : -1; }
    bool IsRandomTableRoom() override { return randomTable; }
    void RequestPlayer(int userId) override { log.push_back("201230 " + std::to_string(userId)); }
    bool CallPlayer(int userId, int chair) override {
        log.push_back("call " + std::to_string(userId) + " " + std::to_string(chair));
        return true;
    }
    bool CopyText(const std::string& text) override {
        log.push_back("copy " + text);
        return true;
    }
    // An entry as the server sends it.
    void Entry(int i, int userId, int score, int rank, int state, int out, const char* player) {
        auto* e = reinterpret_cast<uint8_t*>(&ranking.entries[i]);
        std::memset(e, 0, 64);
        const int32_t words[] = {userId, score, 0, rank, state, out};
        std::memcpy(e, words, sizeof words);
        std::strncpy(reinterpret_cast<char*>(e + 32), player, 31);
    }

    GameMatchRanking ranking{};
    int round = 2, elapsed = 0;
    bool hasRecord = true, started = false, randomTable = false;
    std::string name = "周末麻将公开赛";
    std::map<int, int> chairs;
    std::vector<std::string> log;
};

class MatchListTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        AddPicture("SystemMatchListBar", 250, 330, 1);
        AddPicture("digitUserRank", 16, 24, 10);
        AddPicture("digitUserRest", 12, 18, 10);
        AddPicture("bitDivision", 10, 24, 1);
        AddPicture("MatchListBlock", 230, 24, 5);
    }
    CMatchListBar* MakeBar() {
        bar = new CMatchListBar(&host);
        root->AddChild(bar);
        bar->MoveTo(675, 200);
        bar->SetSize(250, 330);
        bar->Activate();
        bar->Refresh();
        return bar;
    }
    void Ranking(int count, int stillIn, int zone, int zoneFlag) {
        host.ranking.count = count;
        host.ranking.unused3[0] = stillIn;
        host.ranking.topCount = zone;
        host.ranking.topFlag = zoneFlag;
    }
    uint32_t ToList(uint32_t code, intptr_t p1 = 0) {
        const ObjectEvent ev = MakeObjectEvent(bar->GetList()->GetId(), code, p1, 0);
        return bar->GetList()->HandleEvent(&ev);
    }
    uint32_t ToBar(uint32_t code, intptr_t p1 = 0) {
        const ObjectEvent ev = MakeObjectEvent(bar->GetId(), code, p1, 0);
        return bar->HandleEvent(&ev);
    }

    FakeMatchListHost host;
    CMatchListBar* bar = nullptr;
};

TEST(MatchListRows, StylesScoresAndClockLines) {
    // index, zone flag, zone count -> style
    const int styles[][4] = {{0, 1, 4, 5}, {1, 1, 4, 2}, {2, 1, 4, 1}, {3, 1, 4, 2},
                             {4, 1, 4, 3}, {5, 1, 4, 4}, {1, 0, 4, 4}, {2, 0, 4, 3}};
    for (const auto& s : styles) EXPECT_EQ(MatchRowStyle(s[0], s[1] != 0, s[2]), s[3]) << s[0];
    MatchRankRow row;
    row.score = 37;
    EXPECT_EQ(MatchRowScoreText(row), "37");
    row.out = 1;
    EXPECT_EQ(MatchRowScoreText(row), "出局");
    row.state = -4;
    EXPECT_EQ(MatchRowScoreText(row), "37");
    EXPECT_NE(MatchClockLine(3725, true, 2).find("<rgb=198,255,10> 03 "), std::string::npos);
    EXPECT_NE(MatchClockLine(3725, true, 2).find("01小时02分05秒"), std::string::npos);
    EXPECT_NE(MatchClockLine(0, true, INT32_MAX).find("<rgb=198,255,10> 2147483648 "), std::string::npos);
    EXPECT_EQ(MatchClockLine(3725, false, 0), "           <rgb=115,226,149>比赛进行:<rgb=198,255,10>01小时02分05秒");
    const auto runs = ParseRgbMarkup(MatchSignUpLine(12));
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].text, "    ");
    EXPECT_EQ(runs[1].colour, 0x95E273u);
    EXPECT_EQ(runs[2].text, " 12 ");
    EXPECT_EQ(runs[2].colour, 0xFFFFFFu);
}

TEST_F(MatchListTest, RebuildShowsOneRowPerEntryWithItsStyle) {
    MakeBar();
    host.Entry(0, 1001, 120, 3, 0, 0, "自己");
    host.Entry(1, 2002, 300, 1, 0, 0, "张三");
    host.Entry(2, 3003, 250, 2, 0, 0, "李四");
    host.Entry(3, 4004, 10, 7, 0, 1, "王五");
    host.Entry(4, 5005, 5, 8, -4, 1, "赵六");
    Ranking(5, 12, 3, 1);
    ToBar(Wire(UiEvent::BarMatchList));
    const auto& rows = bar->GetList()->GetRows();
    ASSERT_EQ(rows.size(), 5u);
    const int styles[] = {5, 2, 1, 4, 3};
    const int frames[] = {1, 2, 1, 4, 3};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->GetStyle(), styles[i]) << i;
        EXPECT_EQ(rows[i]->GetFrame(), frames[i]) << i;
    }
    EXPECT_EQ(rows[0]->GetName(), "自己");
    EXPECT_EQ(MatchRowScoreText(rows[3]->GetRow()), "出局");
    EXPECT_EQ(MatchRowScoreText(rows[4]->GetRow()), "5");
    // The rank and the number still in count up to their values.
    Run(2000);
    EXPECT_EQ(bar->GetRankDigits()->GetValue(), 3);
    EXPECT_EQ(bar->GetRestDigits()->GetValue(), 12);
    EXPECT_TRUE(bar->GetDivision()->IsActive());
    // A refill replaces the rows and forgets the selection.
    ToList(MATCHROW_RPRESS, reinterpret_cast<intptr_t>(rows[1]));
    Ranking(2, 12, 3, 1);
    ToBar(Wire(UiEvent::BarMatchList));
    EXPECT_EQ(bar->GetList()->GetRows().size(), 2u);
    EXPECT_EQ(bar->GetList()->GetSelected(), nullptr);
}

TEST_F(MatchListTest, RebuildFramesTheListWithAFivePixelBorder) {
    MakeBar();
    host.Entry(0, 1001, 120, 3, 0, 0, "自己");
    Ranking(1, 12, 0, 0);
    ToBar(Wire(UiEvent::BarMatchList));
    SurfaceEntity* canvas = bar->GetList()->GetCanvas();
    ASSERT_NE(canvas, nullptr);
    const int w = canvas->GetSurfaceWidth(), h = canvas->GetSurfaceHeight();
    ASSERT_GT(w, 12);
    ASSERT_GT(h, 12);
    struct Point {
        int x, y;
        bool border;
    };
    for (const Point& p : {Point{0, 0, true}, Point{4, h / 2, true}, Point{w - 5, h / 2, true},
                           Point{w / 2, h - 1, true}, Point{w / 2, 4, true}, Point{5, 5, false}}) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(canvas->GetPixelColour(p.x, p.y) == 0 && canvas->GetPixelAlpha(p.x, p.y) > 0, p.border);
    }
}

TEST_F(MatchListTest, SpecialOwnStateShowsTheRankAlone) {
    MakeBar();
    host.Entry(0, 1001, 120, 4, -2, 0, "自己");
    Ranking(1, 6, 0, 0);
    ToBar(Wire(UiEvent::BarMatchList));
    EXPECT_TRUE(bar->GetRankDigits()->IsActive());
    EXPECT_FALSE(bar->GetDivision()->IsActive());
    EXPECT_FALSE(bar->GetRestDigits()->IsActive());
}

TEST_F(MatchListTest, CountsOutOfRangeAreRefusedWithoutACrash) {
    MakeBar();
    for (int i = 0; i < kRankingSlots; ++i) host.Entry(i, 1001 + i, i, i + 1, 0, 0, "玩家");
    Ranking(500, 100, 1000, 1);
    ToBar(Wire(UiEvent::BarMatchList));
    EXPECT_EQ(bar->GetList()->GetRows().size(), static_cast<size_t>(kRankingSlots));
    Ranking(-3, -1, -5, 1);
    ToBar(Wire(UiEvent::BarMatchList));
    EXPECT_TRUE(bar->GetList()->GetRows().empty());
    EXPECT_FALSE(bar->GetRankDigits()->IsActive());
    // A name that fills its field without a zero stays inside it.
    auto* e = reinterpret_cast<uint8_t*>(&host.ranking.entries[0]);
    std::memset(e + 32, 'N', 32);
    Ranking(1, 1, 0, 0);
    ToBar(Wire(UiEvent::BarMatchList));
    EXPECT_EQ(bar->GetList()->GetRows()[0]->GetName(), std::string(32, 'N'));
}

TEST_F(MatchListTest, ClockResumesFromTheElapsedWordAndRunsOneTimer) {
    MakeBar();
    host.elapsed = -3724;
    bar->ResumeClock();
    Run(1050);
    EXPECT_EQ(bar->GetSeconds(), 3725u);
    EXPECT_NE(bar->GetStatusLine().find("01小时02分05秒"), std::string::npos) << bar->GetStatusLine();
    EXPECT_NE(bar->GetStatusLine().find("总第"), std::string::npos);
    // The match begins while the resumed clock runs: the start replaces it.
    ToBar(Wire(UiEvent::BarMatchBegin));
    Run(3050);
    EXPECT_EQ(bar->GetSeconds(), 3u);
    ToBar(Wire(UiEvent::BarMatchClockStop));
    Run(3000);
    EXPECT_EQ(bar->GetSeconds(), 3u);
    // Without a match record the line has no round.
    host.hasRecord = false;
    bar->OnClockTick();
    EXPECT_EQ(bar->GetStatusLine().find("总第"), std::string::npos);
}

TEST_F(MatchListTest, SignUpCountOnlyBeforeTheStart) {
    MakeBar();
    ToBar(Wire(UiEvent::BarSignupCount), 12);
    EXPECT_EQ(bar->GetStatusLine(), MatchSignUpLine(12));
    host.started = true;
    ToBar(Wire(UiEvent::BarMatchBegin));
    Run(1050);
    const std::string clock = bar->GetStatusLine();
    ToBar(Wire(UiEvent::BarSignupCount), 30);
    EXPECT_EQ(bar->GetStatusLine(), clock);
}

TEST_F(MatchListTest, RowMenuAsksCallsAndCopies) {
    MakeBar();
    host.Entry(0, 1001, 120, 3, 0, 0, "自己");
    host.Entry(1, 2002, 300, 1, 0, 0, "张三");
    Ranking(2, 2, 0, 0);
    ToBar(Wire(UiEvent::BarMatchList));
    CMatchListBlock* other = bar->GetList()->GetRows()[1];
    ToList(MATCHROW_RPRESS, reinterpret_cast<intptr_t>(other));
    EXPECT_EQ(bar->GetList()->GetSelected(), other);
    EXPECT_EQ(other->GetHighlight(), 1);
    Menu* menu = bar->GetList()->GetMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->IsActive());
    // Without a chair the call is refused and the menu stays.
    ToList(MATCHROW_CALL);
    EXPECT_TRUE(host.log.empty());
    EXPECT_TRUE(menu->IsActive());
    host.chairs[2002] = 1;
    ToList(MATCHROW_CALL);
    EXPECT_EQ(host.log.back(), "call 2002 1");
    EXPECT_FALSE(menu->IsActive());
    ToList(MATCHROW_COPY_NAME);
    EXPECT_EQ(host.log.back(), "copy 张三");
    ToList(MATCHROW_DETAILS);
    EXPECT_EQ(host.log.back(), "201230 2002");
    // Leaving the row takes its highlight; a left press selects and asks.
    ToList(MATCHROW_LEAVE, reinterpret_cast<intptr_t>(other));
    EXPECT_EQ(other->GetHighlight(), 0);
    ToList(MATCHROW_PRESS, reinterpret_cast<intptr_t>(bar->GetList()->GetRows()[0]));
    EXPECT_EQ(host.log.back(), "201230 1001");
    // An event that names no row of the list is ignored.
    int notARow = 0;
    ToList(MATCHROW_RPRESS, reinterpret_cast<intptr_t>(&notARow));
    EXPECT_EQ(bar->GetList()->GetSelected(), bar->GetList()->GetRows()[0]);
}

TEST_F(MatchListTest, LongMatchNameShrinksToTheTitle) {
    host.name = "公开赛";
    MakeBar();
    EXPECT_EQ(bar->GetTitleFontSize(), 32);  // 6 bytes fit at 16 a byte
    host.name = "二零二六年冬季全国麻将锦标赛总决赛第一阶段";
    bar->DrawMatchName();
    const int bytes = static_cast<int>(host.name.size());
    EXPECT_EQ(bar->GetTitleFontSize(), (250 - 30) / bytes * 2);
}

// The players' names and the match's name come from the server: drawn, every character of them
// prints as far as its place holds it (a tag that took effect would print none of its characters).
TEST_F(MatchListTest, NamesFromTheServerPrintAsWritten) {
    struct Place {
        const char* name;
        std::function<void()> show;
        std::string shown;  // a row's name column holds the name's head (then dots)
    };
    const Place places[] = {
        {"a player's row",
         [&] {
             host.Entry(0, 2002, 300, 1, 0, 0, outside::kName.c_str());
             Ranking(1, 12, 3, 1);
             ToBar(Wire(UiEvent::BarMatchList));
         },
         "<c=255>\xD5\xC5<url="},
        {"the match's name in the title",
         [&] {
             host.name = outside::kName;
             bar->DrawMatchName();
         },
         outside::kName},
    };
    MakeBar();
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        glyphs.calls.clear();
        p.show();
        Settle();
        EXPECT_NE(glyphs.Text().find(p.shown), std::string::npos) << glyphs.Text();
    }
}

// The longest names an account takes are wider than a row's name column (the middle half): they
// end in dots there, and the rank and the score beside them show whole in their own quarters.
TEST_F(MatchListTest, ALongNameStaysInItsColumn) {
    const char* const names[] = {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde", "一二三四五六七八九十甲乙丙丁戊A",
                                 "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"};
    MakeBar();
    for (int i = 0; i < 3; ++i) host.Entry(i, 2002 + i, 123456789, 100 + i, 0, 0, names[i]);
    Ranking(3, 12, 3, 1);
    ink::Recording recording;
    ToBar(Wire(UiEvent::BarMatchList));
    const auto& rows = bar->GetList()->GetRows();
    ASSERT_EQ(rows.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        SurfaceEntity* s = rows[i]->GetSurface();
        ASSERT_NE(s, nullptr);
        const int32_t w = s->GetSurfaceWidth();
        const int32_t edges[] = {0, w / 4, w * 3 / 4, w};
        std::string texts[3];
        for (const ink::DrawnLine& line : ink::LinesIn(s->GetPixels()))
            for (const TextInkCell& cell : line.cells)
                for (int k = 0; k < 3; ++k)
                    if (cell.left >= edges[k] && cell.left < edges[k + 1]) {
                        EXPECT_LE(cell.left + cell.width, edges[k + 1])
                            << "'" << ink::CharOf(cell.code) << "' of column " << k << " reaches into the next";
                        texts[k] += ink::CharOf(cell.code);
                    }
        EXPECT_EQ(texts[0], std::to_string(100 + i));
        EXPECT_EQ(texts[2], "123456789");
        const std::string& name = texts[1];
        ASSERT_GE(name.size(), 4u) << name;
        EXPECT_EQ(name.substr(name.size() - 2), "..") << name;
        const std::string head = name.substr(0, name.find_last_not_of('.') + 1);
        EXPECT_EQ(std::string(names[i]).compare(0, head.size(), head), 0) << name;
    }
}

TEST_F(MatchListTest, MissingBackgroundBuildsNothing) {
    paint->RemoveImage("SystemMatchListBar");
    MakeBar();
    EXPECT_EQ(bar->GetList(), nullptr);
    ToBar(Wire(UiEvent::BarMatchList));
    ToBar(Wire(UiEvent::BarSignupCount), 3);
    bar->StartClock();
    Run(1050);
}

// The side panel in match mode: the end of start-up draws the match's name; a table snapshot (a
// client back in a running match) resumes the clock from the match's elapsed time and leaves the
// rows alone; a sorted ranking rebuilds the rows.
class MatchBarInSidePanelTest : public SidePanelTest {
protected:
    void SetUp() override {
        SidePanelTest::SetUp();
        host.match = true;
        AddPicture("SystemMatchListBar", 250, 330, 1);
        AddPicture("digitUserRank", 16, 24, 10);
        AddPicture("digitUserRest", 12, 18, 10);
        AddPicture("bitDivision", 10, 24, 1);
        AddPicture("MatchListBlock", 230, 24, 5);
    }
    FakeMatchListHost lists;
};

TEST_F(MatchBarInSidePanelTest, SnapshotResumesTheClockAndRankingRebuildsTheRows) {
    MakeBar();
    auto* list = new CMatchListBar(&lists);
    bar->AddChild(list);
    Settle();
    lists.Entry(0, 1001, 120, 3, 0, 0, "自己");
    lists.Entry(1, 2002, 300, 1, 0, 0, "张三");
    lists.ranking.count = 2;
    lists.ranking.unused3[0] = 8;
    lists.elapsed = -3724;
    lists.started = true;

    // The hall's data applied: the match's name goes into the title.
    lists.name = "二零二六年冬季全国麻将锦标赛总决赛第一阶段";
    bar->OnInitDone();
    EXPECT_EQ(list->GetTitleFontSize(), (250 - 30) / static_cast<int>(lists.name.size()) * 2);

    bar->OnMatchTableSnapshot();
    Run(1050);
    EXPECT_EQ(list->GetSeconds(), 3725u);
    EXPECT_NE(list->GetStatusLine().find("01小时02分05秒"), std::string::npos) << list->GetStatusLine();
    EXPECT_TRUE(list->GetList()->GetRows().empty());  // the snapshot does not refill the ranking

    bar->RefreshMatchList();
    EXPECT_EQ(list->GetList()->GetRows().size(), 2u);
    Run(1000);
    EXPECT_EQ(list->GetSeconds(), 3726u);  // the clock runs on, one timer

    // A client that started before the match began has no elapsed time: nothing starts.
    list->StopClock();
    lists.elapsed = 0;
    bar->OnMatchTableSnapshot();
    Run(2000);
    EXPECT_EQ(list->GetSeconds(), 3726u);
}

}  // namespace
