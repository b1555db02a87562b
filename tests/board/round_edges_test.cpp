// What the round's start and result add around the play: the knock-out line of a match, the
// advert bar's ranking refresh while a match is played, and the subsidy button only when the
// round's snapshot offers it.
#include <cstring>

#include "board/play_fixture.h"
#include "engine/widgets/button.h"

namespace playtest {
namespace {

// A derived struct may name an inherited protected member, and the pointer it forms also works on
// an application object that is not a MatchFlag. No MatchFlag is ever created.
struct MatchFlag : CKwzpApp {
    static constexpr auto kMatch = &MatchFlag::m_matchProgram;
};

// The side panel as the board reaches it through the main view; it counts the ranking refreshes.
class RankingBar : public SystemBarServices {
public:
    void OnInitDone() override {}
    void NavigateAdvert() override {}
    void RefreshMatchList() override {}
    void RefreshRankingPage() override { ++refreshes; }
    int refreshes = 0;
};

class RankingView : public boardtest::FakeView {
public:
    SystemBarServices* GetSystemBar() override { return &bar; }
    RankingBar bar;
};

class RoundEdgesTest : public PlayTest {
public:
    void SetUp() override {
        PlayTest::SetUp();
        board->CreatePlayerBoards(4);
    }
    // Sets the match flag, the knock-out round as a little-endian word at byte 224 of the match
    // header, and the name. Clearing the name first leaves no tail of a longer earlier one, and
    // snprintf cuts a name that does not fit.
    void SetMatch(bool on, int knockOutRound, const char* name) {
        static_cast<CKwzpApp&>(*app).*MatchFlag::kMatch = on ? 1 : 0;
        plat::StoreLe32(reinterpret_cast<uint8_t*>(&app->MatchHeader()) + 224, static_cast<uint32_t>(knockOutRound));
        std::memset(app->Match().name, 0, sizeof app->Match().name);
        std::snprintf(app->Match().name, sizeof app->Match().name, "%s", name);
    }
    std::string Chat() const {
        std::string all;
        for (const std::string& l : app->chat) all += l;
        return all;
    }
};

TEST_F(RoundEdgesTest, RoundStartLineNamesTheKnockOutRoundInAMatch) {
    const struct {
        const char* name;
        bool match;
        int round;
        const char* line;
    } cases[] = {
        {"knock-out round 2", true, 2, "淘汰赛第二轮"},
        {"match before its knock-out", true, 0, "【第"},
        {"no match", false, 3, "【第"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetMatch(c.match, c.round, "");
        // Without this, the line of the case before could satisfy the search.
        app->chat.clear();
        board->OnRoundInfo();
        EXPECT_NE(Chat().find(c.line), std::string::npos) << Chat();
        // The last case keeps round 3 in the header with the match flag off, so a round number
        // alone must not bring the knock-out line.
        if (c.round == 0 || !c.match) {
            EXPECT_EQ(Chat().find("淘汰赛"), std::string::npos);
        }
    }
}

TEST_F(RoundEdgesTest, AdvertBarRefreshesTheRankingAtRoundStartAndResultOfAMatch) {
    RankingView view;
    app->view = &view;
    for (const char* name : {"", "春季赛"}) {
        SCOPED_TRACE(name);
        // The empty name doubles as the case without a match: it turns the flag off.
        SetMatch(name[0] != 0, 0, name);
        view.bar.refreshes = 0;
        board->OnRoundInfo();
        board->OnGameResult(Rec(600).data(), 2400);
        // The 2 is the total over both calls above.
        EXPECT_EQ(view.bar.refreshes, name[0] ? 2 : 0);
    }
    // The view is a local, so the application must let go of it before it is destroyed.
    app->view = nullptr;
}

TEST_F(RoundEdgesTest, SubsidyButtonAfterTheResultOnlyWhenTheSnapshotOffersIt) {
    auto* button = new Button;
    board->AddChild(button);
    button->Deactivate();
    board->m_btnSubsidy = button;
    const struct {
        int32_t welfare, activity;
        int lookOn;
        bool shown;
    } cases[] = {
        {1, 7, 0, true},   {0, 7, 0, false}, {1, 0, 0, false},
        {1, -3, 0, false}, {1, 7, 1, false},  // a watcher never gets it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.welfare) + "/" + std::to_string(c.activity) + "/" + std::to_string(c.lookOn));
        app->Launch().lookOn = c.lookOn;
        std::vector<uint8_t> s(kwzp_record::SNAPSHOT_BYTES, 0);
        plat::StoreLe32(s.data() + kwzp_record::SN_SOAP_WELFARE, static_cast<uint32_t>(c.welfare));
        // A negative id keeps its bits through the cast: -3 is stored as 0xFFFFFFFD.
        plat::StoreLe32(s.data() + kwzp_record::SN_DIBAO_ID, static_cast<uint32_t>(c.activity));
        ASSERT_EQ(app->GetGameData()->StoreTableSnapshot(s.data(), s.size()), 1);
        // The first case leaves the button active, which would fail the second if it stayed so.
        button->Deactivate();
        // The size is in bytes: 600 words of 4 make 2400.
        board->OnGameResult(Rec(600).data(), 2400);
        EXPECT_EQ(button->IsActive(), c.shown);
    }
}

}  // namespace
}  // namespace playtest
