// InfoPanelView: the round information panel beside the clock (the base stake in silver, in bitmap
// digits with a unit glyph, on a big or, drawing area at most 600 high, small form) and the
// pictures made with it (the slogan, the sort-hand picture). The operations are virtual so that a
// game's own panel (this game's: KwzpInfoPanel) can take the board's place. UI thread only.
#pragma once

class CMahjongBoard;
class NumberText;
class SceneObject;
class SurfaceEntity;

class InfoPanelView {
public:
    explicit InfoPanelView(CMahjongBoard& board) : m_board(board) {}
    virtual ~InfoPanelView() = default;
    InfoPanelView(const InfoPanelView&) = delete;
    InfoPanelView& operator=(const InfoPanelView&) = delete;

    virtual void CreateInfoPanels();
    virtual void DrawInfoPanel();
    virtual void ShowInfoPanel(int show);
    // Creates the info panel with its base-stake renderer.
    void CreateInfoSurface();

    SurfaceEntity* m_infoSurface = nullptr;
    SurfaceEntity* m_infoTileSurface = nullptr;
    NumberText* m_baseSilverDigits = nullptr;

protected:
    // The pictures of one form of the panel.
    struct PanelForm {
        const char* background;
        const char* digits;
        const char* liang;
        const char* zhang;
    };
    static const PanelForm kSmallForm;
    static const PanelForm kBigForm;

    // A digit renderer (never shown) as the board's child; null without a scene.
    static NumberText* NewDigits(SceneObject* board);
    // Writes "<value><unit>" with the form's digit strip and unit glyph, its line's top at y.
    static void DrawValue(SceneObject* board, NumberText* digits, SurfaceEntity* target, const char* strip,
                          const char* unit, const char* unitPicture, int value, int x, int y);
    static void DrawLabel(SceneObject* board, SurfaceEntity* target, const char* name, int x, int y);
    // Clears the panel and gives it the form's background and size; answers the form.
    static const PanelForm& PaintBackground(SceneObject* board, SurfaceEntity* panel);
    // The panel's left edge on the board's centre line, at the clock's height, or below the clock
    // on that line where it would meet the right seat's discards (BoardGeometry::PlaceClockAndPanel).
    static void PlacePanel(CMahjongBoard& board, SurfaceEntity* panel);

    CMahjongBoard& m_board;
};
