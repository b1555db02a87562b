// HandTileView: the state of the hand tiles the play flow asks about and sets: a drawn tile
// present, a hand's faces known, disabled tiles, the flower-only and gang-only restrictions, the
// marks' reset, the event a click on an own tile sends, and the picks and drags of own tiles. The
// operations are virtual so that a game's own rules (this game's: KwzpHandTiles) or a test's can
// take the board's place. UI thread only.
#pragma once

class CMahjongBoard;
class CMahjongCardLayer;

class HandTileView {
public:
    explicit HandTileView(CMahjongBoard& board) : m_board(board) {}
    virtual ~HandTileView() = default;
    HandTileView(const HandTileView&) = delete;
    HandTileView& operator=(const HandTileView&) = delete;

    virtual bool IsDrawnTilePresent(int seat);
    virtual bool IsHandFaceKnown(int seat);
    virtual bool HasDisabledTile();
    // Only the own flowers take clicks; answers their number (0: nothing changed).
    virtual int RestrictToFlowers();
    virtual void AllowOnlyGangTiles();
    virtual void ClearTileMarks();
    virtual void SetTileCursor(CMahjongCardLayer* tile);
    virtual void ApplyOwnTileCursors();
    // Picks and drags of own tiles (the events the click events above lead to).
    virtual void OnChiPickClick(CMahjongCardLayer* tile);
    virtual void OnGangPickClick(CMahjongCardLayer* tile);
    virtual void OnHandTileDragBegin(CMahjongCardLayer* tile);
    virtual void OnHandTileDrop(CMahjongCardLayer* tile);
    virtual void OnHandTileDrag(CMahjongCardLayer* tile, int x, int y);

protected:
    CMahjongBoard& m_board;
};
