// KwzpInfoPanel: this game's info panel: the base stake and the tiles left in the wall, the joker
// panel drawn with it, and this game's table pictures and side controls, made with the info panels
// in the board's fixed creation order.
#pragma once
#include <array>

#include "board/view/info_panel_view.h"

class CKwzpBoard;
class PictureEntity;

class KwzpInfoPanel : public InfoPanelView {
public:
    explicit KwzpInfoPanel(CKwzpBoard& board);

    void CreateInfoPanels() override;
    void DrawInfoPanel() override;
    void ShowInfoPanel(int show) override;
    virtual void DrawPanelTile(int tile);  // never called in this game

    NumberText* m_tilesLeftDigits = nullptr;
    std::array<SurfaceEntity*, 4> m_infoBacks{};
    std::array<NumberText*, 4> m_infoNumbers{};
    PictureEntity* m_minusSign = nullptr;
    PictureEntity* m_plusSign = nullptr;
    PictureEntity* m_unitPicture0 = nullptr;
    PictureEntity* m_unitPicture1 = nullptr;
    PictureEntity* m_rainPicture = nullptr;
    PictureEntity* m_windPicture = nullptr;

protected:
    CKwzpBoard& m_kwzp;
};
