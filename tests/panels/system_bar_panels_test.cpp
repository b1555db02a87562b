// What the side panel passes on to its named panels for the screens that only know the bar.
#include "side_panel_fixture.h"

#include "panels/advert/advert_bar.h"

namespace {

// "AdvertBar" recording the page scripts it is asked to run.
class ScriptBar : public CAdvertBar {
public:
    ScriptBar() : CAdvertBar(nullptr) {}
    void CallPageScript(const std::string& text) override { scripts.push_back(text); }
    std::vector<std::string> scripts;
};

TEST_F(SidePanelTest, RankingRefreshRunsTheAdvertPageScriptAndNeedsNoAdvertBar) {
    MakeBar();
    bar->RefreshRankingPage();  // no "AdvertBar": nothing happens
    auto* advert = new ScriptBar;
    advert->SetName("AdvertBar");
    root->AddChild(advert);
    bar->RefreshRankingPage();
    EXPECT_EQ(advert->scripts, std::vector<std::string>{"刷新排名"});
}

// An advert page host with nothing to show.
class QuietAdvertHost : public AdvertBarHost {
public:
    std::string GetAdvertUrl() override { return "http://127.0.0.1:1/advert"; }
    bool IsRandomTableRoom() override { return false; }
    bool IsLookOn() override { return false; }
    bool IsSilverRoom() override { return false; }
    int GetChairCount() override { return 4; }
    bool IsChairOccupied(int) override { return false; }
    std::string GetUserNameAtChair(int) override { return ""; }
    int GetRoundCount() override { return 0; }
    int GetRoundScore(int, int) override { return 0; }
    int GetScoreTotal(int) override { return 0; }
};

TEST_F(SidePanelTest, TheAdvertBarComesFromTheHostTheBarsHostMakes) {
    host.advertHost = std::make_shared<QuietAdvertHost>();
    MakeBar();
    EXPECT_NE(dynamic_cast<CAdvertBar*>(bar->FindObjectByName("AdvertBar")), nullptr);
}

TEST_F(SidePanelTest, NoAdvertBarWithoutAHostForIt) {
    MakeBar();
    EXPECT_EQ(bar->FindObjectByName("AdvertBar"), nullptr);
}

}  // namespace
