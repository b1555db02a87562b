// The round result window filled from result records: a win on a discard, a self-drawn win by the
// dealer, several winners, a drawn round, bad chairs and short records; row selection and OK.
#include "engine/widgets/widget_fixture.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/button.h"
#include "board/windows/result_board.h"
#include "platform/bytes.h"

namespace {

constexpr size_t kBase = RoundResult::kRecordBytes, kChair = RoundResult::kChairRecordBytes;

// A round result record with room for four per-chair records.
struct RecordBuilder {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kBase + 4 * kChair, 0);

    RecordBuilder& R(int word, int32_t v) {
        plat::StoreLe32(bytes.data() + 4 * word, static_cast<uint32_t>(v));
        return *this;
    }
    // Per-chair record r (0..3), word n.
    RecordBuilder& P(int r, int word, int32_t v) {
        plat::StoreLe32(bytes.data() + kBase + kChair * r + 4 * word, static_cast<uint32_t>(v));
        return *this;
    }
    RecordBuilder& FanNames(const char* text) {
        std::memcpy(bytes.data() + 1216, text, std::strlen(text) + 1);
        return *this;
    }
    // Records 0..count-1 carry the chairs in `chairs`.
    RecordBuilder& Chairs(std::initializer_list<int32_t> chairs) {
        int r = 0;
        for (int32_t c : chairs) P(r++, 0, c);
        return R(145, r);
    }
};

class FakeResultHost : public ResultBoardHost {
public:
    int OwnChair() override { return own; }
    int DealerChair() override { return dealer; }
    std::string UserName(int chair) override { return chair >= 0 && chair < 4 ? names[chair] : "?"; }
    std::array<std::string, 4> names{"东家", "南家", "西家", "北家"};
    std::string CharacterPicture(int) override { return "Character1Type2"; }
    int own = 2;
    int dealer = 1;
};

class ResultBoardTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        AddPicture("bit_Result_BK", 640, 420, 1);
        AddPicture("list_itemBK", 64, 28, 5);
        AddPicture("list_title", 64, 24, 1);
        AddPicture("list_item01", 64, 28, 1);
        AddPicture("btn_ResultOK", 80, 30, 4);
        AddPicture("digit_basesdeposit_big", 12, 18, 10);
        AddPicture("Character1Type2", 48, 48, 1);
        mainGame = new Recorder(&boardEvents);
        root->AddChild(mainGame);
        mainGame->SetName("MainGame");
        auto host = std::make_unique<FakeResultHost>();
        this->host = host.get();
        board = new CKwzpResultBoard(std::move(host));
        root->AddChild(board);
        board->MoveTo(400, 300);
        WidgetTest::Show(board);
    }
    void Show(const RecordBuilder& r) { board->SetResult(r.bytes.data(), r.bytes.size()); }
    std::vector<std::string> Row(int chair) {
        CKwzpResultListItem* row = board->GetPlayerRow(chair);
        return row ? row->Texts() : std::vector<std::string>{};
    }
    std::vector<std::vector<std::string>> Fans() {
        std::vector<std::vector<std::string>> out;
        for (CKwzpResultListItem* r : board->GetFanRows()) out.push_back(r->Texts());
        return out;
    }
    int Frame(int chair) {
        CKwzpResultListItem* row = board->GetPlayerRow(chair);
        return row && row->GetHostedPicture() ? row->GetHostedPicture()->GetCurrentFrame() : -1;
    }
    void ClickRow(int chair) {
        CKwzpResultListItem* row = board->GetPlayerRow(chair);
        ASSERT_NE(row, nullptr);
        const ObjectEvent ev = MakeObjectEvent(board->GetPlayerList()->GetId(), Wire(ListEvent::RowSelected),
                                               reinterpret_cast<intptr_t>(row), 0);
        board->GetPlayerList()->HandleEvent(&ev);
    }

    std::vector<EventRecord> boardEvents;
    Recorder* mainGame = nullptr;
    FakeResultHost* host = nullptr;
    CKwzpResultBoard* board = nullptr;
};

using Texts = std::vector<std::string>;

TEST_F(ResultBoardTest, WinOnADiscardNamesTheDiscarderAndListsTheFans) {
    RecordBuilder r;
    r.R(23, 10).R(48, 300).R(49, -100).R(50, -50).R(51, -150).R(56, 20).R(104, 500);
    r.R(129, 1).R(134, 0).R(140, 1).R(141, 32).R(142, 0).R(143, 7);
    r.FanNames("平胡|门清|碰碰胡|杠上开花|海底捞月|清一色");
    r.Chairs({0, 1, 2, 3});
    r.P(0, 39, 3).P(0, 3 + 2, 4).P(0, 3 + 5, -2).P(0, 35, 6).P(0, 36, 1).P(0, 37, 1);
    r.P(1, 36, 2);
    Show(r);

    EXPECT_EQ(board->GetShownSeat(), 0);
    EXPECT_EQ(Row(0), (Texts{"东家", "北家  放炮", "20两", "300两"}));
    EXPECT_EQ(Row(1), (Texts{"南家    (庄家)", "听牌", "20两", "-100两"}));
    EXPECT_EQ(Row(2), (Texts{"西家", "未听牌", "0两", "-50两"}));
    EXPECT_EQ(Row(3), (Texts{"北家", "未听牌", "0两", "-150两"}));
    // The own row in red; the others black.
    EXPECT_EQ(board->GetPlayerRow(2)->GetTextColor(), 0xFF0000u);
    EXPECT_EQ(board->GetPlayerRow(0)->GetTextColor(), 0u);
    // The winner's fans, with their absolute values, in fan order.
    EXPECT_EQ(Fans(), (std::vector<Texts>{{"碰碰胡", "4番"}, {"清一色", "2番"}}));
    EXPECT_EQ(board->GetSeatIcon(), "icon_hu");
    EXPECT_EQ(board->GetSeatName(), "东家");
    EXPECT_EQ(board->GetTotalFanText(), "6番");
    EXPECT_EQ(board->GetSilverText(), "300两");  // 20 + 300 - 2 x 10
    EXPECT_EQ(board->GetDepositText(), "500 两");
    // The record's seat is highlighted; the other rows show their parity frames.
    EXPECT_EQ(Frame(0), 2);
    EXPECT_EQ(Frame(1), 1);
    EXPECT_EQ(Frame(2), 0);
}

// A fan row's 12 px text keeps clear of the row's top line and of its bottom line with the
// separator above it: no ink in the top row nor in the two bottom rows.
TEST_F(ResultBoardTest, FanRowTextKeepsOffTheRowLines) {
    RecordBuilder r;
    r.R(129, 1).R(134, 0).R(140, 1);
    r.FanNames("平胡|门前清|碰碰胡|清一色");
    r.Chairs({0, 1, 2, 3});
    r.P(0, 3 + 1, 2).P(0, 3 + 2, 4).P(0, 3 + 3, 8);
    Show(r);
    ASSERT_EQ(Fans().size(), 3u);
    for (CKwzpResultListItem* row : board->GetFanRows()) {
        SurfaceEntity* label = row->GetLabel();
        ASSERT_NE(label, nullptr);
        const int32_t w = label->GetSurfaceWidth(), h = label->GetSurfaceHeight();
        int32_t top = h, bottom = -1;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (label->GetPixels()[y * w + x] != 0) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        SCOPED_TRACE(row->Texts()[0]);
        ASSERT_GE(bottom, 0);  // drawn
        EXPECT_GE(top, 1);
        EXPECT_LE(bottom, h - 3) << "row height " << h;
    }
}

TEST_F(ResultBoardTest, DealerSelfDrawnWinAddsTheDealerFanLast) {
    host->dealer = 1;
    RecordBuilder r;
    r.R(129 + 1, 1).R(134, 1).R(141, 2);
    r.FanNames("自摸底|门清");
    r.Chairs({1, 0, 2, 3});
    // Fan 0 shows 0 whatever its value; fan 28 (word 31) marks the dealer's win.
    r.P(0, 3, 5).P(0, 4, 2).P(0, 31, 1).P(0, 35, 3);
    Show(r);
    EXPECT_EQ(Row(1)[1], "自摸");
    EXPECT_EQ(Fans(), (std::vector<Texts>{{"自摸底", "0番"}, {"门清", "2番"}, {"", "1番"}, {"庄家胡", "1番"}}));
    EXPECT_EQ(board->GetTotalFanText(), "3番");
}

TEST_F(ResultBoardTest, SeveralWinnersAndShowingAnotherSeat) {
    RecordBuilder r;
    r.R(129, 1).R(131, 1).R(134, 2).R(140, 1).R(142, 4).R(141, 32);
    r.FanNames("a|b");
    r.Chairs({0, 1, 2, 3});
    r.P(0, 39, 1).P(0, 4, 1).P(0, 35, 1).P(2, 4, 3).P(2, 35, 3);
    Show(r);
    EXPECT_EQ(board->GetShownSeat(), 2);
    EXPECT_EQ(Row(0)[1], "南家  放炮");
    EXPECT_EQ(Row(2)[1], "抢杠");
    EXPECT_EQ(Fans(), (std::vector<Texts>{{"b", "3番"}}));

    // Another winner's row: his seat with his own fans.
    ClickRow(0);
    EXPECT_EQ(board->GetShownSeat(), 0);
    EXPECT_EQ(board->GetSeatIcon(), "icon_hu");
    EXPECT_EQ(board->GetSeatName(), "东家");
    EXPECT_EQ(Fans(), (std::vector<Texts>{{"b", "1番"}}));
    EXPECT_EQ(board->GetTotalFanText(), "1番");
    EXPECT_EQ(Frame(0), 4);
    // The same row again: deselected, the seat stays.
    ClickRow(0);
    EXPECT_EQ(board->GetShownSeat(), 0);
    EXPECT_EQ(Frame(0), 0);
    ClickRow(1);
    EXPECT_EQ(board->GetSeatIcon(), "icon_ting");
    ClickRow(2);
    EXPECT_EQ(Fans(), (std::vector<Texts>{{"b", "3番"}}));
    // A row object that is not the list's is ignored.
    const ObjectEvent stray = MakeObjectEvent(board->GetPlayerList()->GetId(), Wire(ListEvent::RowSelected),
                                              reinterpret_cast<intptr_t>(mainGame), 0);
    board->GetPlayerList()->HandleEvent(&stray);
    EXPECT_EQ(board->GetShownSeat(), 2);
}

// One round, two winners: the user (chair 2) wins self-drawn with a concealed gang, then a computer
// player (chair 0) wins on a discard and is the record's seat. Every row shows its own chair's fans,
// total fan and silver; a chair that did not win shows no fans and no total, even when its record
// holds the fans of a ready hand.
TEST_F(ResultBoardTest, EachSeatShowsItsOwnFansTotalAndSilver) {
    RecordBuilder r;
    r.R(23, 64).R(134, 0).R(129, 1).R(129 + 2, 1).R(140, 1).R(140 + 2, 2).R(140 + 1, 32);
    r.R(48, 120).R(48 + 1, -300).R(48 + 2, 400).R(48 + 3, -220);
    r.R(56, 6).R(56 + 2, 20);
    r.FanNames("a|b|c|d|e");
    r.Chairs({0, 1, 2, 3});
    r.P(0, 39, 3).P(0, 3 + 1, 1).P(0, 35, 1);
    r.P(1, 3 + 4, 2).P(1, 35, 2).P(1, 36, 1);
    r.P(2, 3 + 2, 2).P(2, 3 + 3, 1).P(2, 35, 3).P(2, 37, 1);
    Show(r);

    struct Expect {
        int chair;
        std::vector<Texts> fans;
        const char* total;
        const char* silver;
    };
    const Expect shown[] = {
        {2, {{"c", "2番"}, {"d", "1番"}}, "3番", "356两"},  // 20 + 400 - 64
        {1, {}, "0番", "-364两"},                           // ready, not a winner: -300 - 64
        {3, {}, "0番", "-220两"},
        {0, {{"b", "1番"}}, "1番", "126两"},
    };
    EXPECT_EQ(board->GetShownSeat(), 0);
    EXPECT_EQ(Fans(), shown[3].fans);
    EXPECT_EQ(board->GetTotalFanText(), "1番");
    EXPECT_EQ(board->GetSilverText(), "126两");
    for (const Expect& e : shown) {
        SCOPED_TRACE(e.chair);
        ClickRow(e.chair);
        EXPECT_EQ(board->GetShownSeat(), e.chair);
        EXPECT_EQ(Fans(), e.fans);
        EXPECT_EQ(board->GetTotalFanText(), e.total);
        EXPECT_EQ(board->GetSilverText(), e.silver);
    }
}

TEST_F(ResultBoardTest, DrawnRoundWithoutPerChairRecordsShowsZeros) {
    RecordBuilder r;
    r.R(23, 10).R(48 + 2, -20).R(56 + 2, 5).R(134, -1).R(104, 100);
    r.R(140, 32).R(141, 0).R(142, 32).R(143, 0);
    Show(r);
    EXPECT_EQ(board->GetShownSeat(), 2);  // the own chair
    EXPECT_EQ(board->GetSeatIcon(), "icon_standoff");
    EXPECT_TRUE(Fans().empty());
    EXPECT_EQ(Row(0), (Texts{"东家", "听牌", "0两", "0两"}));
    EXPECT_EQ(Row(2), (Texts{"西家", "听牌", "0两", "-20两"}));
    EXPECT_EQ(board->GetTotalFanText(), "0番");
    EXPECT_EQ(board->GetSilverText(), "-15两");
    EXPECT_EQ(Frame(2), 2);  // the own row highlighted
}

TEST_F(ResultBoardTest, BadChairsAndShortRecordsAreReadSafely) {
    struct Case {
        const char* what;
        int32_t seat;       // R[134]
        int32_t discarder;  // P[39] of record 0
        int32_t count;      // R[145]
        size_t length;
        int expectShown;
        const char* status0;
    };
    const Case cases[] = {
        {"seat beyond the chairs", 7, 3, 4, kBase + 4 * kChair, 2, "北家  放炮"},
        {"negative seat", -5, 3, 4, kBase + 4 * kChair, 2, "北家  放炮"},
        {"seat 4", 4, 3, 4, kBase + 4 * kChair, 2, "北家  放炮"},
        {"discarder beyond the chairs", 0, 9, 4, kBase + 4 * kChair, 0, "  放炮"},
        {"negative discarder", 0, -1, 4, kBase + 4 * kChair, 0, "  放炮"},
        {"count far above the block", 0, 3, 100000, kBase + 4 * kChair, 0, "北家  放炮"},
        {"negative count", 0, 3, -2, kBase + 4 * kChair, 0, "  放炮"},
        {"block holds one record", 0, 3, 4, kBase + kChair, 0, "北家  放炮"},
        {"block holds half a record", 0, 3, 4, kBase + kChair / 2, 0, "  放炮"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordBuilder r;
        r.R(129, 1).R(134, c.seat).R(140, 1).R(145, c.count);
        r.P(0, 0, 0).P(0, 39, c.discarder).P(0, 4, 2).P(1, 0, 99).P(2, 0, 2).P(3, 0, 3);
        board->SetResult(r.bytes.data(), c.length);
        EXPECT_EQ(board->GetShownSeat(), c.expectShown);
        EXPECT_EQ(Row(0)[1], c.status0);
        for (const RoundResult::ChairRecord& p : board->GetResult().chairs) {
            EXPECT_GE(p.discarder, -1);
            EXPECT_LE(p.discarder, 3);
        }
    }
    // A record too short to hold the result: an empty result, nothing read beyond it.
    RecordBuilder r;
    r.R(48, 77).R(129, 1).R(134, 0);
    board->SetResult(r.bytes.data(), kBase - 4);
    EXPECT_EQ(Row(0), (Texts{"东家", "未听牌", "0两", "0两"}));
    EXPECT_EQ(board->GetSeatIcon(), "icon_standoff");
    board->SetResult(nullptr, 0);
    EXPECT_TRUE(Fans().empty());
    // A fan-name text that fills the record to its end without a NUL is cut there.
    RecordBuilder full;
    std::memset(full.bytes.data() + 1216, 'x', kBase - 1216);
    full.R(129, 1).R(134, 0).Chairs({0}).P(0, 3 + 1, 1);
    board->SetResult(full.bytes.data(), kBase + kChair);
    ASSERT_EQ(board->GetResult().fanNames.size(), 1u);
    EXPECT_EQ(board->GetResult().fanNames[0].size(), kBase - 1216);
    EXPECT_EQ(Fans(), (std::vector<Texts>{{"", "1番"}}));
}

// Names and fan names stay as they were written until they are drawn (the screens' test reads
// what is drawn): their tags and '#' codes are kept, not escaped into the rows' texts.
TEST_F(ResultBoardTest, NamesAndFanNamesStayAsWritten) {
    host->names[0] = "<a>#<b>";
    host->names[3] = "<c=255>红#r";
    RecordBuilder r;
    r.R(129, 1).R(134, 0).R(140, 1).FanNames("<u>平胡|x").Chairs({0}).P(0, 39, 3).P(0, 3, 1);
    Show(r);
    const Texts row = Row(0);
    ASSERT_EQ(row.size(), 4u);
    EXPECT_EQ(row[0], "<a>#<b>");
    EXPECT_EQ(row[1], "<c=255>红#r  放炮");
    EXPECT_EQ(board->GetSeatName(), "<a>#<b>");
    EXPECT_EQ(Fans()[0][0], "<u>平胡");
}

TEST_F(ResultBoardTest, OkHidesTheWindowAndTellsTheBoard) {
    RecordBuilder r;
    Show(r);
    Button* ok = board->GetOkButton();
    ASSERT_NE(ok, nullptr);
    const ObjectEvent command = ok->GetCommand();
    scene->FindObject(command.target)->HandleEvent(&command);
    EXPECT_FALSE(board->IsActive());
    ASSERT_FALSE(boardEvents.empty());
    EXPECT_EQ(boardEvents.back().code, Wire(UiEvent::BoardResultOk));
    EXPECT_EQ(boardEvents.back().p1, 0);
    EXPECT_EQ(boardEvents.back().p2, 0);
}

// The window lives for the whole visit and shows one result after another: the rows of an earlier
// result go with it, so the scene holds as many objects after each round as after the first.
TEST_F(ResultBoardTest, ResultAfterResultLeavesNoRowsBehind) {
    RecordBuilder many, few;
    many.R(129, 1).R(134, 0).R(140, 2).FanNames("a|b|c|d|e|f|g");
    many.Chairs({0, 1, 2, 3});
    for (int fan = 0; fan < 7; ++fan) many.P(0, 3 + fan, fan + 1);
    few.R(129 + 3, 1).R(134, 3).R(143, 1).FanNames("x|y");
    few.Chairs({3, 0});
    few.P(0, 4, 2);
    Show(many);
    Settle();
    ASSERT_EQ(Fans().size(), 7u);
    const size_t objects = scene->GetObjectCount();
    for (int round = 0; round < 5; ++round) {
        Show(few);
        Settle();
        EXPECT_EQ(Fans().size(), 1u);
        ClickRow(0);  // another seat's view empties the fan list
        Settle();
        Show(many);
        Settle();
        ASSERT_EQ(Fans().size(), 7u);
        EXPECT_EQ(scene->GetObjectCount(), objects) << "after round " << round;
    }
}

}  // namespace
