// DeclarationController: the declarations after a waiting discard, a part the board owns: the
// declaration buttons' group and the seat pictures, the analyses behind them (which discard
// waits, the tiles of a ting or koudajiang declaration, the dance's shown tiles, whether a
// declared player may gang), the round result's ting mark and the automatic moves of a player
// who has declared. The buttons are the board's (its clock row and dice show them too); the
// round's declaration tables are the board's model. UI thread only.
#pragma once
#include <memory>

class CKwzpBoard;
class DeclarationAnalysis;

class DeclarationController {
public:
    explicit DeclarationController(CKwzpBoard& board) : m_board(board) {}
    DeclarationController(const DeclarationController&) = delete;
    DeclarationController& operator=(const DeclarationController&) = delete;

    // ---- controls ----
    void CreateDeclareControls();
    void GetDeclareEffectPoint(int seat, int* x, int* y);
    void ShowDeclareButtons(int kouDaJiangAllowed, int tingBarred);
    void HideDeclareButtons();
    void CancelDeclareMarks();
    void AutoDeclaredMove();
    // The round result's ting mark at a seat (status 32 only).
    void ShowTingMark(int seat, int status);
    // The buttons' operations that the dispatch reaches.
    void BeginTingDeclaration();
    void AutoSelectDanceTiles();
    void BeginKouDaJiang();

    // ---- analysis: the own hand's summaries that set up the analysis table, the markings behind
    // the declaration buttons, the revealed mark of one slot ----
    int CountOwnGangs();
    int HasAtMostTwoSuits();
    int HasAtMostTwoSuitsWithout(int tile);
    int HasOneSuit();
    int HasOneSuitWithout(int tile);
    int GetMeldSuitDigits();
    // The analysis table of the own hand (null without a chair of 0..3).
    std::unique_ptr<DeclarationAnalysis> MakeAnalysis(int twoSuits, int oneSuit);
    void ToggleShownMark(int slot);
    // The dance's manual pick: enabled when the marked own tiles (slots 1..18) make whole melds of
    // a waiting hand without `tile`; disabled with no mark.
    void UpdateManualDanceButton(int tile);
    // 1 when discarding the slot's tile leaves a waiting hand (with the two declarations' verdicts).
    int CheckDeclarationDiscard(int slot, int* kouDaJiangAllowed, int* tingBarred);
    void MarkTingTiles();
    void DisableForbiddenKinds();
    void MarkKouDaJiangTiles();
    int IsGangAllowed(int tile);

    // ---- the declaration marks of a chair (the round's tables in the board's model, written
    // through to the game data's snapshot); reads answer 0 for a chair outside 0..3 ----
    int Declared(int mark, int chair);
    void SetDeclared(int mark, int chair, int value);
    // The own chair declared ting, dance or koudajiang (withEarly: or the opening ting).
    bool OwnDeclared(bool withEarly);
    // Any mark of the own chair.
    bool OwnChairMarked();
    // Copies the round's declaration tables from the game data (after the round's information).
    void LoadDeclarations();
    // The short "碰" / "杠" / "听" / "吃" effect (kind 1..4) at the chair's seat.
    void PlayDeclareEffect(int chair, int kind);

private:
    CKwzpBoard& m_board;
};
