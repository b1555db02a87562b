// CKwzpBoard, this game's layer of the game board: win marks, revealed tiles, the table restore
// from the round's snapshot and this game's own operations in their fixed order (those marked
// "later" do nothing yet).
//
// The main view creates it with `new CKwzpBoard`, names it "MainGame", adds it to the scene as its
// child (the engine owns it from then on), sets its rectangle with SetLayoutRect and tells it
// whether the side panel is open with SetSidePanelOpen. UI thread only.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "board/mahjong_board.h"

class CKwzpBoard : public CMahjongBoard {
public:
    CKwzpBoard();
    ~CKwzpBoard() override = default;

    // ---- LayoutObject, application interface and frame operations ----
    void OnCreate() override;
    void OnLayout() override;
    uint32_t HandleEvent(const ObjectEvent* ev) override;
    void ClearTable() override;
    void RestoreTable() override;

    // ---- replaced mahjong-layer operations ----
    uint32_t GetRuleFlags() override { return 0xB001272Bu; }
    int GetTileObjectCount() override { return 136; }
    int GetTileIdCount() override { return 136; }
    int GetReservedCount() override { return 28; }
    int GetHandSlotCount() override { return 19; }
    void SetMetrics(int width, int height) override;
    void UpdateWall() override;
    void StartDealAnimation() override;
    void ShowHands() override;
    void RestoreMelds() override;
    bool IsHandFaceKnown(int seat) override;
    bool HasDisabledTile() override { return false; }
    int RestrictToFlowers() override { return 0; }
    void AllowOnlyGangTiles() override;
    void ClearTileMarks() override;
    void ShowLastThrown() override;
    CKwzpCardLayer* DrawFromWall(int seat, int position, int tile) override;
    void SetTileCursor(CMahjongCardLayer* tile) override;
    void ApplyOwnTileCursors() override;
    void PlaceExposedGang(int seat, const int32_t* record, int restore) override;
    void AddGangTile(int seat, const int32_t* record, int restore) override;
    void PlaceConcealedGang(int seat, const int32_t* record, int restore) override;
    void ResetSeats() override;
    // Notifications this game handles itself (board/play).
    void OnRoundInfo() override;
    void OnAskLookOn(const uint8_t* payload, uint32_t length) override;
    void OnAnswerLookOn(const uint8_t* payload, uint32_t length) override;
    void OnCardsThrown(const uint8_t* payload, uint32_t length) override;
    void OnCardCaught(const uint8_t* payload, uint32_t length) override;
    void OnNotify229165(const uint8_t* payload, uint32_t length) override;
    void OnGang(const uint8_t* payload, uint32_t length) override;
    void OnTilesShown(const uint8_t* payload, uint32_t length) override;
    void OnGameResult(const uint8_t* payload, uint32_t length) override;
    // Own actions, claim buttons, commands and own hand of this game.
    int DiscardAt(int slot) override;
    int CatchCard() override;
    int MakePeng() override;
    int MakeGangOnDiscard() override;
    int MakeConcealedGang(int tile) override;
    int MakeAddedGang(int tile) override;
    int DeclareHu() override;
    void CheckConcealedGang() override;
    void ShowClaimButton(int kind, int enable) override;
    void OnGangClicked() override;
    int OnPlayCommand(const ObjectEvent* ev) override;
    int OnHandTileEvent(const ObjectEvent* ev) override;
    void OnHandTileClick(CMahjongCardLayer* tile) override;

    // ---- this game's own operations, in their order ----
    virtual CKwzpGameData* GetGameDataEx() { return GetGameData(); }
    virtual void ShowResult() {}                       // later
    virtual int ChooseDiscard() { return -1; }         // later
    virtual int EvaluateDiscard(int) { return 0; }     // later
    void OnWin(const uint8_t* payload, uint32_t length) override;
    virtual void LayDownHand(int seat);
    virtual int SendGangOnDiscardEx(int32_t record[20], int32_t reply[12]);
    virtual int SendAddedGangEx(const int32_t three[3], int32_t record[20], int32_t reply[12]);
    virtual int SendConcealedGangEx(int tile, int32_t record[20], int32_t reply[12]);
    virtual void OfferSelfDrawnHu(int flags, int a, int b);
    virtual void ShowClaimButton4(int kind, int enable, int a, int b);
    virtual int AutoChooseGang();
    virtual int IsGangAllowed(int) { return 1; }       // later
    virtual void LockOwnHand();
    virtual void CreateQrControls() {}                 // later
    virtual void OpenMobileAppPage() {}                // later
    virtual void CreateChangeTableButton() {}          // later
    virtual void OnChangeTableClicked() {}             // later
    void OnTablePlayers(const uint8_t* payload, uint32_t length) override;
    virtual void StartCloseCountdown() {}              // later
    virtual void OnCloseWarning10() {}                 // later
    virtual void OnCloseWarning5() {}                  // later
    virtual void OnCloseTimeout() {}                   // later
    virtual void CancelCountdownAction() {}            // later
    virtual int MakeQrPicture(const char*) { return 0; }   // later
    virtual void DrawPanelTile() {}                    // later
    void OnNotify2291xx(uint32_t id, const uint8_t* payload, uint32_t length) override;
    virtual void CreateDeclareControls() {}            // later
    virtual void GetDeclareEffectPoint(int, int* x, int* y) { *x = 0; *y = 0; }   // later
    virtual void ShowDeclareButtons(int, int) {}       // later
    virtual void HideDeclareButtons() {}               // later
    virtual int CheckDeclarationDiscard(int, int*, int*) { return 0; }   // later
    virtual void CancelDeclareMarks() {}               // later
    virtual int DiscardForDeclaration(int slot, int kouDaJiangAllowed, int tingBarred);
    virtual int DiscardTile(int tile, uint8_t playSound);
    virtual int DiscardTileAt(int slot);
    virtual int SendTiaowuThrow(int tile);
    virtual int SendDeclareThrow(int tile);
    virtual void AutoDeclaredMove() {}                 // later
    virtual void ClearRevealedMarks();
    virtual void SortOwnHand() {}                      // later
    virtual void ShowLotteryButton() {}                // later
    virtual int GetTilesLeft() { return 0; }           // later

    // Plain members.
    void GroupRevealedTiles();
    void DisableOwnHand();
    void MeldChairHook(int, int, SceneEntity*) {}
    void MeldPlacedHook(int, const int32_t*) {}
    // The chair that plays before / after a chair, skipping chairs that have won; -1 (logged) when
    // too few chairs are left.
    int GetPrevChair(int chair);
    int GetNextChair(int chair);
    // The short "碰" / "杠" / "听" / "吃" effect (kind 1..4) at the chair's seat.
    void PlayDeclareEffect(int chair, int kind);
    // The opening ting decision (0 decline, 1 declare, 2 time over) and its outcome for all chairs.
    void SendOpeningTing(int choice);
    void OnTingResult(const uint8_t* payload, uint32_t length) override;
    // Declaration marks of a chair (the round's tables live in the game data's snapshot; the board
    // keeps its copy beside them). Reads answer 0 for a chair outside 0..3.
    enum DeclMark { DECL_EARLY_TING = 0, DECL_TING = 1, DECL_DANCE = 2, DECL_TING_TABLE = 3 };
    int Declared(int mark, int chair);
    void SetDeclared(int mark, int chair, int value);
    // The own chair declared ting, dance or koudajiang (withEarly: or the opening ting).
    bool OwnDeclared(bool withEarly);
    // Copies the round's declaration tables from the game data (after the round's information).
    void LoadDeclarations();
    // Chinese numerals 0..20, "N" for any other value (GBK).
    static std::string NumberToChinese(int value);

    // The board's copy of the round's declaration state, read from the snapshot by the restore.
    // Revealed counts are consumed here, never in the shared snapshot.
    std::array<std::array<int32_t, 64>, 4> m_revealedCounts{};
    std::array<std::array<int32_t, 4>, 4> m_revealMarks{};   // [mark][chair]
    std::array<int32_t, 64> m_forbiddenTiles{};
    std::array<int32_t, 4> m_winKind{};
    std::array<int32_t, 4> m_winTile{};
    std::array<int32_t, 32> m_shownFlags{};
    int32_t m_openingTingDone = 0;
    int32_t m_hiddenWallPos = -1;
    int32_t m_voiceDialect = -1;
    int32_t m_gangTile = -1;
    // The tile held back by the discard that opened a declaration choice (-1 none).
    int32_t m_declareTile = -1;
    // Reply copies handed to the replacement draw 200 ms after a gang or a flower; the events
    // carry their address and the handler takes no other.
    std::array<int32_t, 12> m_gangReply{};
    std::array<int32_t, 8> m_flowerReply{};
    // Snapshots dropped by the restore as malformed (for the log and the tests).
    int32_t m_rejectedSnapshots = 0;

private:
    bool OwnChairMarked();
};
