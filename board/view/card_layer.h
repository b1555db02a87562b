// The tile sprite: one scene object per visible tile. The board writes its fields and calls Apply;
// the sprite picks its picture for the current tier and places itself (tile_geometry.h). The
// pictures and plates are scene entities owned by the engine; the sprite keeps plain references.
// UI thread only.
#pragma once
#include <cstdint>

#include "board/view/tile_geometry.h"
#include "board/view/tile_pictures.h"
#include "engine/core/visual_object.h"

class CMahjongBoard;
class PictureEntity;
class SurfaceEntity;

// Places of a sprite (m_place).
enum TilePlace : int32_t {
    PLACE_FREE = 0,
    PLACE_WALL = 1,
    PLACE_HAND = 2,
    PLACE_DISCARD = 5,
    PLACE_THROWN = 6,
    PLACE_LAID_DOWN = 7
};
constexpr int32_t kNoTile = 200;
// Redraw request a sprite answers with Apply.
constexpr uint32_t EVT_TILE_REAPPLY = 80000120;
constexpr uint32_t kCoverFollowFlags = 98538;
// How much wider and taller than its tile a thrown tile's plate is.
constexpr int32_t kThrowPlateMargin = 28;

class CMahjongCardLayer : public VisualObject {
public:
    // The board the sprite belongs to; it outlives the sprite (both are the scene's).
    explicit CMahjongCardLayer(CMahjongBoard* board) : m_board(board) {}
    ~CMahjongCardLayer() override = default;

    void OnCreate() override;
    uint32_t HandleEvent(const ObjectEvent* ev) override;

    virtual void Apply();
    virtual void Reset();
    virtual void ResetPicture();
    virtual void SelectPicture();
    // The sprite's state as the picture choice reads it.
    TilePictureFields PictureFields() const;
    virtual TilePoint GetWallPosition();
    virtual TilePoint GetHandPosition();
    virtual TilePoint GetThrownPosition();
    virtual TilePoint GetDiscardPosition();
    virtual TilePoint GetLaidDownPosition();
    virtual int32_t GetMeldOrigin(int seat);
    virtual int32_t GetTileFrame(int tile) { return TileFrame(tile); }
    virtual void SetClickEvent(uint32_t code);

    // ---- fields the board writes ----
    int32_t m_tile = kNoTile;
    int32_t m_faceShown = 0;
    int32_t m_direction = 0;
    int32_t m_standing = 0;
    int32_t m_selected = 0;
    int32_t m_busy = 0;
    int32_t m_present = 0;
    int32_t m_disabled = 0;
    int32_t m_claimedPlace = 0;
    int32_t m_meldKind = 0;
    int32_t m_seat = -1;
    int32_t m_jokerMark = 0;
    int32_t m_index = -1;
    int32_t m_groupSize = 0;
    int32_t m_faded = 0;
    int32_t m_hover = 0;
    uint32_t m_depth = 2400;
    int32_t m_place = PLACE_FREE;
    // ---- written by Apply ----
    int32_t m_sideMargin = 0, m_edgeMargin = 0, m_innerMargin = 0, m_topMargin = 0, m_bottomGap = 0;
    double m_scale = 1.0;
    // The click event last bound (0 none); kept for the board's own checks.
    uint32_t m_clickEvent = 0;

    PictureEntity* GetPictureEntity() { return m_picture; }
    // The plate under a thrown tile (null until one was thrown).
    SurfaceEntity* GetThrowPlate() const { return m_throwBack; }

protected:
    TilePlacement MakePlacement();
    int CurrentTier();
    // Shows the choice on the picture and runs the common end of the picture choice.
    void ShowChoice(const TilePictureChoice& choice, bool mahjongChoice);
    // Picture and plates (0 size without an engine).
    double PictureWidth();
    double PictureHeight();
    void MoveToPoint(const TilePoint& p);
    void HideThrowPlate();
    void CreatePictures();
    // The plate under a thrown tile, made on first use (null without an engine).
    SurfaceEntity* ThrowPlate();

    CMahjongBoard* m_board;
    PictureEntity* m_picture = nullptr;
    SurfaceEntity* m_shadow = nullptr;
    SurfaceEntity* m_throwBack = nullptr;
    int32_t m_shadowHeight = 0;
};

class CKwzpCardLayer : public CMahjongCardLayer {
public:
    explicit CKwzpCardLayer(CMahjongBoard* board) : CMahjongCardLayer(board) {}

    void OnCreate() override;
    void SelectPicture() override;
    void ShowJokerCover(bool show);

    bool IsJokerCoverShown() const { return m_coverShown; }
    int32_t m_isJoker = 0;

private:
    // The cover over a joker in the hand, made on first use (never for an onlooker).
    SurfaceEntity* JokerCover();

    SurfaceEntity* m_jokerCover = nullptr;
    bool m_coverShown = false;
};

// A tile that is on the table and standing in a hand (not laid down).
inline bool PresentStanding(const CKwzpCardLayer* t) { return t && t->m_present && t->m_standing; }
