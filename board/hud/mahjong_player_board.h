// CMahjongPlayerBoard, the mahjong layer's name board of one seat: a skinned plate with the seated
// player's character picture and name, and the seat's marks (banker dice, flower count, the badge
// that shows the rank, auto-play or offline pulse, the ready animation). A left press opens the
// player's card in the main view, a right press closes it. The game board creates one per seat and
// adds it as its child; the engine owns it. UI thread only.
#pragma once
#include <cstdint>
#include <string>

#include "board/player_plate.h"
#include "engine/core/visual_object.h"

class CMahjongBoard;
class NumberText;
class PictureEntity;
class SurfaceEntity;

// Pointer enter / leave of a plate, bound to the plate itself. A left / right press of a plate
// sends UiEvent::ViewPlayerHover / ViewPlayerHoverEnd to the main view (p1: the user id).
enum class PlateEvent : uint32_t { PointerEnter = 80000001, PointerLeave = 80000002 };
constexpr uint32_t Wire(PlateEvent e) { return static_cast<uint32_t>(e); }

// The plate's children move, turn, change depth and redraw with it but are shown only explicitly.
constexpr uint32_t kPlateChildFollow = 98466;
constexpr uint32_t kPlateKeyColour = 0xFF00FF;

class CMahjongPlayerBoard : public VisualObject, public CPlayerBoard {
public:
    // board: the game board that owns the plate (its rectangle and metrics); seat 0..3.
    CMahjongPlayerBoard(CMahjongBoard* board, int seat);
    ~CMahjongPlayerBoard() override = default;

    uint32_t HandleEvent(const ObjectEvent* ev) override;

    // ---- the plate's operations, in their order ----
    // Builds the plate and its children; the plate must be in the scene.
    void Create(int seat) override;
    virtual void Redraw();
    // Binds the plate to a chair and shows it; -1 changes nothing.
    void SetChair(int chair) override;
    void Reset() override;
    void ShowReady() override;
    virtual void ShowAnimation(const char* name);
    // Two die values 1..6; anything else leaves the dice cleared.
    void ShowBankerDice(const int dice[2]) override;
    void HideBankerDice() override;
    void HideReady() override;
    void HideAnimation() override;
    void SetOffline(int flag) override;
    int IsOffline() override { return m_offline; }
    void Layout() override;
    virtual void LayoutAnimation();
    void AddFlower() override;
    // Forgets the flowers counted so far (a restored table counts them again).
    void ClearFlowers();
    void SetSeatIndex(int seat) override { m_seat = seat; }
    virtual void SetHighlight(int flag);
    // The plate has no place for the value; it only redraws.
    virtual void SetProgress(int value, int maximum);
    void ClearRound() override;
    void HideBadge() override;
    virtual void Reserved1(int) {}
    void SetAutoPlay(int flag) override;
    virtual void DrawFlowerCount();
    // A name under 10 bytes whole, a longer one as its first 8 bytes and "..".
    virtual void ShortenName(const char* source, char* destination);

    int GetChair() const { return m_chair; }
    int GetSeat() const { return m_seat; }
    int GetFlowerCount() const { return m_flowerCount; }
    int IsHover() const { return m_hover; }
    int GetHighlight() const { return m_highlight; }
    NumberText* GetFlowerDigits() const { return m_flowerDigits; }
    PictureEntity* GetBadge() const { return m_badge; }
    PictureEntity* GetAnimation() const { return m_animation; }
    SurfaceEntity* GetDiceSurface() const { return m_diceSurface; }
    SurfaceEntity* GetBackground() const { return m_background; }
    // The frame of "PlayerBoardSmall" the last redraw drew (-1: none).
    int GetDrawnFrame() const { return m_drawnFrame; }
    // The name the last redraw wrote on the plate, as cut to its room ("": none).
    const std::string& GetDrawnName() const { return m_drawnName; }

protected:
    // Steps 1 to 3 of the creation, with the badge at (x offset from the plate's left or right).
    void CreatePlate(int seat, bool badgeLeft);
    // Draws the plate with the background frame given.
    void DrawPlate(int frame);
    // Keeps the name off a mark lying over the plate: the mark's left and right edges (the
    // plate's coordinates while it stands unturned); one left of the plate's middle narrows the
    // name's room from the left, one right of it from the right.
    void KeepNameClearOf(SceneEntity* mark);
    // Shows the rank badge of the chair, or hides the badge without one.
    void RestoreRankBadge();
    void StartBadgePulse(const char* picture, int cycles);
    // The scene id of the main view (0 without one).
    uint32_t MainViewId();
    void ShowChild(SceneEntity* child, bool show);
    void SetBadgePicture(const char* name, int frame);

    CMahjongBoard* m_board = nullptr;
    int32_t m_chair = -1;
    int32_t m_seat = -1;
    int32_t m_flowerCount = 0;
    int32_t m_hover = 0;
    int32_t m_offline = 0;
    int32_t m_highlight = 0;
    int32_t m_drawnFrame = -1;
    std::string m_drawnName;
    NumberText* m_flowerDigits = nullptr;
    PictureEntity* m_badge = nullptr;
    PictureEntity* m_animation = nullptr;
    SurfaceEntity* m_diceSurface = nullptr;
    SurfaceEntity* m_background = nullptr;
    // The room the marks on the plate leave the name, in the plate's pixels (right -1: its width).
    int32_t m_nameLeft = 0;
    int32_t m_nameRight = -1;
};
