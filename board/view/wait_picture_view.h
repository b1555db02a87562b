// WaitPictureView: the "waitsolo" animation in the middle of the board while the table waits for
// its game to start. UI thread only.
#pragma once

class CMahjongBoard;
class PictureEntity;

class WaitPictureView {
public:
    explicit WaitPictureView(CMahjongBoard& board) : m_board(board) {}
    WaitPictureView(const WaitPictureView&) = delete;
    WaitPictureView& operator=(const WaitPictureView&) = delete;

    // Shown (made on first use) only while the game has not started.
    void ShowWaitPicture();
    void HideWaitPicture();

    // The picture (null until first shown).
    PictureEntity* m_waitPicture = nullptr;

private:
    CMahjongBoard& m_board;
};
