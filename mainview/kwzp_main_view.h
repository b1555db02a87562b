// The mahjong layer of the main view (its frame constants, the corner pop-up, the pay and props
// pages) and this game's layer (its children, skin packs, help page and fit toggle).
#pragma once
#include <string>
#include <vector>

#include "mainview/game_main_view.h"

class CMahjongMainView : public CGameMainView {
public:
    using CGameMainView::CGameMainView;

    void SetFrameMetrics() override;
    virtual void OpenPayPage();
    virtual void OpenPropsShop();
    uint32_t HandleEvent(const ObjectEvent* ev) override;

protected:
    int GetFrameMargin() override { return 1; }
    int GetCornerInset() override { return 13; }
    // Just under the clock (centred 35 above the board's centre, 40 to its rim): the time and the
    // pot beside it stay readable while the banner shows.
    int GetAutoPlayLift(double bannerHeight) override { return 35 - 40 - 2 - static_cast<int>(bannerHeight / 2); }
    int GetLeftFrameCentreX(int) override { return 1; }
    bool IsNarrowWorkArea(int width) override { return width < 1024; }
    int GetHelpShift() override { return 12; }
    int GetSettingsShift() override { return 15; }
    int GetShopShift() override { return 18; }
    int GetHelpDrop() override { return 1; }
};

class CKwzpMainView : public CMahjongMainView {
public:
    using CMahjongMainView::CMahjongMainView;

    void CreateChildren() override;
    void LoadSkinPacks() override;
    // The skin's packs in load order (GBK paths relative to the program folder).
    static const std::vector<std::string>& SkinPacks();
    void OpenHelp() override;
};
