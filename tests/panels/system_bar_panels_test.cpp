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

}  // namespace
