// SkillPanelView: the control panel at the board's bottom left (auto-play, volume and sort buttons)
// that slides in and out with its show and hide buttons, and the volume panel its volume button
// opens. The controls are the board's fields. UI thread only.
#pragma once

class CMahjongBoard;

class SkillPanelView {
public:
    explicit SkillPanelView(CMahjongBoard& board) : m_board(board) {}
    SkillPanelView(const SkillPanelView&) = delete;
    SkillPanelView& operator=(const SkillPanelView&) = delete;

    void CreateControlPanel();
    // Shows the panel sliding in, or tucked away where slid in it would lie on the own plate (a
    // looker-on gets the ask-to-see button instead).
    void ShowControlPanel();
    // Slides the panel in (1) or out (0); slid in, it tucks itself away after a while.
    void SlideSkillPanel(int show);
    // After a slide: the show button (1) or the hide button (0).
    void SwapSkillButtons(int flag);
    // Whether the panel slid in would lie on the own seat's name plate: on the narrow table (an
    // 800 wide window with the side panel open) the round's start and the board's layout leave
    // it tucked away there.
    bool SlidInMeetsOwnPlate() const;
    // The centre the panel slides in to: the board's bottom left corner, or where there it would
    // lie on the own plate (opened by hand on the narrow table), above the own row's left end.
    void SlidInCentre(double* x, double* y) const;

private:
    CMahjongBoard& m_board;
};
