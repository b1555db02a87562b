// JokerPanel: the round's joker panel in the table's top-left corner with the first joker's face,
// a part the board owns. Its two surfaces are the board's children (null: not made). UI thread
// only.
#pragma once

class CKwzpBoard;
class SurfaceEntity;

class JokerPanel {
public:
    explicit JokerPanel(CKwzpBoard& board) : m_board(board) {}
    JokerPanel(const JokerPanel&) = delete;
    JokerPanel& operator=(const JokerPanel&) = delete;

    // Creates the panel's two surfaces (with the board's other controls).
    void CreateJokerPanel();
    // Redraws and shows the panel.
    void DrawJokerPanel();

    SurfaceEntity* m_jokerInfoBack = nullptr;
    SurfaceEntity* m_jokerInfoTile = nullptr;

private:
    CKwzpBoard& m_board;
};
