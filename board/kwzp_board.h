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
    void HideTableControls() override;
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
    CPlayerBoard* MakePlayerBoard(int seat) override;
    void StartPlay() override;
    void LayoutClaimButtons() override;
    void SetAllClaimButtons(int enable) override;
    void BeginTurnControls() override;
    void DrawInfoPanel() override;
    void ShowInfoPanel(int show) override;
    void ToggleSettingsBoard() override;

    // ---- this game's own operations, in their order ----
    virtual CKwzpGameData* GetGameDataEx() { return GetGameData(); }
    virtual void ShowResult() {}                       // later
    virtual int ChooseDiscard() { return -1; }         // later
    virtual int EvaluateDiscard(int) { return 0; }     // later
    void OnWin(const uint8_t*, uint32_t) override {}   // later
    virtual void LayDownHand(int seat);
    virtual int SendGangOnDiscardEx() { return 0; }    // later
    virtual int SendAddedGangEx() { return 0; }        // later
    virtual int SendConcealedGangEx() { return 0; }    // later
    virtual void OfferSelfDrawnHu() {}                 // later
    virtual void ShowClaimButton4(int) {}              // later
    virtual int AutoChooseGang() { return 0; }         // later
    virtual int IsGangAllowed(int) { return 1; }       // later
    virtual void LockOwnHand() {}                      // later
    virtual void CreateQrControls() {}                 // later
    virtual void OpenMobileAppPage() {}                // later
    virtual void CreateChangeTableButton() {}          // later
    virtual void OnChangeTableClicked() {}             // later
    void OnTablePlayers(const uint8_t*, uint32_t) override {}   // later
    virtual void StartCloseCountdown() {}              // later
    virtual void OnCloseWarning10() {}                 // later
    virtual void OnCloseWarning5() {}                  // later
    virtual void OnCloseTimeout() {}                   // later
    virtual void CancelCountdownAction() {}            // later
    virtual int MakeQrPicture(const char*) { return 0; }   // later
    virtual void DrawPanelTile(int tile);
    void OnNotify2291xx(uint32_t, const uint8_t*, uint32_t) override {}   // later
    virtual void CreateDeclareControls() {}            // later
    virtual void GetDeclareEffectPoint(int, int* x, int* y) { *x = 0; *y = 0; }   // later
    virtual void ShowDeclareButtons() {}               // later
    virtual void HideDeclareButtons() {}               // later
    virtual int CheckDeclarationDiscard(int) { return 0; }   // later
    virtual void CancelDeclareMarks() {}               // later
    virtual void DiscardForDeclaration(int) {}         // later
    virtual void DiscardTile(int) {}                   // later
    virtual void DiscardTileAt(int) {}                 // later
    virtual int SendTiaowuThrow() { return 0; }        // later
    virtual int SendDeclareThrow() { return 0; }       // later
    virtual void AutoDeclaredMove() {}                 // later
    virtual void ClearRevealedMarks();
    virtual void SortOwnHand() {}                      // later
    virtual void ShowLotteryButton() {}                // later
    virtual int GetTilesLeft();

    // Plain members.
    // After the deal: sort, clock, turn, panels, the face-down wall tile, then the ting phase.
    void FinishDeal();
    // Slides the control panel to its tucked place at the board's left edge.
    void TuckControlPanel();
    // Redraws and shows the joker panel in the top-left corner.
    void DrawJokerPanel();
    // Creates the joker panel's two surfaces (with the board's other controls).
    void CreateJokerPanel();
    void GroupRevealedTiles();
    void DisableOwnHand();
    void MeldChairHook(int, int, SceneEntity*) {}
    void MeldPlacedHook(int, const int32_t*) {}
    // The chair that plays before / after a chair, skipping chairs that have won; -1 (logged) when
    // too few chairs are left.
    int GetPrevChair(int chair);
    int GetNextChair(int chair);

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
    // The info panel's tiles-left line, the joker panel, the settings board.
    NumberText* m_tilesLeftDigits = nullptr;
    SurfaceEntity* m_jokerInfoBack = nullptr;
    SurfaceEntity* m_jokerInfoTile = nullptr;
    SceneEntity* m_settingsBoard = nullptr;
    // The declaration buttons on the claim row's line and their two group state words.
    Button* m_btnTing = nullptr;
    Button* m_btnCancelTing = nullptr;
    Button* m_btnTing2 = nullptr;
    Button* m_btnCancelTing2 = nullptr;
    Button* m_btnTiaowuAuto = nullptr;
    Button* m_btnTiaowuManual = nullptr;
    Button* m_btnKouDaJiang = nullptr;
    int32_t m_tiaowuGroupState = 0;
    int32_t m_ting2GroupState = 0;
    // Snapshots dropped by the restore as malformed (for the log and the tests).
    int32_t m_rejectedSnapshots = 0;

private:
    bool OwnChairMarked();
};
