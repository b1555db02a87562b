// CKwzpBoard, this game's layer of the game board: win marks, revealed tiles, the table restore
// from the round's snapshot and this game's own operations in their fixed order (those marked
// "later" do nothing yet). It owns its parts (the lottery window, the QR board, the subsidy, the
// voices, the declarations' controller, the joker panel, the look-on asks and the idle table's
// close countdown), hands them the events and notices that are theirs and gives access to them;
// this game's claim row, deal, hand-tile rules and info panel take the mahjong layer's parts' place.
//
// The main view creates it with `new CKwzpBoard`, names it "MainGame", adds it to the scene as its
// child (the engine owns it from then on), sets its rectangle with SetLayoutRect and tells it
// whether the side panel is open with SetSidePanelOpen. UI thread only.
// Operations marked "never called in this game" belong to the board's named set of operations
// and stay for that reason; no code of this game reaches them.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "rules/analysis/discard_evaluator.h"
#include "board/close_countdown.h"
#include "board/hud/joker_panel.h"
#include "board/look_on_asks.h"
#include "board/mahjong_board.h"
#include "board/play/declarations.h"
#include "board/sound/board_voices.h"
#include "board/windows/lottery_window.h"
#include "board/windows/qr_board.h"
#include "board/windows/board_subsidy.h"

class CursorObject;

// The game message that carries the lottery's phone number to the server.
constexpr uint32_t GAMEMSG_LOTTERY_PHONE = 19840340;

// The forum page that the hand-type picture opens (after the forum's host, a setting).
constexpr const char* kHandTypeTopicPath = "/showtopic.aspx?forumpage=1&topicid=11348&page=end&jump=pid#36323";

class CKwzpBoard : public CMahjongBoard {
    // The parts make their controls with the board's helpers.
    friend class BoardSubsidy;
    friend class BoardVoices;
    friend class DeclarationController;
    friend class JokerPanel;
    friend class KwzpDeal;
    friend class KwzpHandTiles;
    friend class KwzpInfoPanel;
    friend class LookOnAsks;
    friend class CloseCountdown;
    friend class LotteryWindow;
    friend class QrBoard;

public:
    explicit CKwzpBoard(CGameApp* app);
    ~CKwzpBoard() override = default;

    // ---- LayoutObject, application interface and frame operations ----
    void OnCreate() override;
    void OnLayout() override;
    uint32_t HandleEvent(const ObjectEvent* ev) override;
    void OnInitDone() override;
    void ClearTable() override;
    void HideTableControls() override;
    std::vector<Button*> DecisionButtons() override;
    void RestoreTable() override;

    // ---- replaced mahjong-layer operations ----
    void CreateCursor() override;
    uint32_t GetRuleFlags() override { return 0xB001272Bu; }
    int GetTileObjectCount() override { return 136; }  // never called in this game
    int GetTileIdCount() override { return 136; }
    int GetReservedCount() override { return 28; }  // never called in this game
    int GetHandSlotCount() override { return 19; }
    void ResetSeats() override;
    CPlayerBoard* MakePlayerBoard(int seat) override;
    void StartPlay() override;
    void BeginTurnControls() override;
    void ToggleSettingsBoard() override;
    // Notifications this game handles itself (board/play).
    void OnRoundInfo() override;
    void OnAskLookOn(const uint8_t* payload, uint32_t length) override;
    void OnAnswerLookOn(const uint8_t* payload, uint32_t length) override;
    bool HasLookOnAsk(int userId) override { return m_lookOnAsks.IsOpen(userId); }
    bool IsLookOnAllowed(int userId) override { return m_lookOnAsks.IsAllowed(userId); }
    void OnLookerLeft(int userId) override { m_lookOnAsks.Forget(userId); }
    void OnCardsThrown(const uint8_t* payload, uint32_t length) override;
    void OnCardCaught(const uint8_t* payload, uint32_t length) override;
    void OnClaimWait(const uint8_t* payload, uint32_t length) override;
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
    void OnGangClicked() override;
    int OnPlayCommand(const ObjectEvent* ev) override;
    int OnHandTileEvent(const ObjectEvent* ev) override;
    void OnHandTileClick(CMahjongCardLayer* tile) override;
    // Table controls of this game.
    void OnTableEntered() override;
    void OnPlayerLeftTable(int chair) override;
    void OnStartClicked() override;
    void OnClockTick() override;
    void OnAskCardView() override;
    // Opening the volume panel shows the settings' volumes on its sliders.
    // Auto-play, time-out, seat points and between rounds of this game (board/play/auto_play.cpp,
    // between_rounds.cpp).
    void ToggleAutoPlay() override;
    void AutoPlayStep() override;
    void OnTurnTimeout() override;
    void GetSeatEffectPoint(int seat, int* x, int* y) override;
    void PrepareNextRound() override;
    void StartNextRound() override;

    // ---- this game's own operations, in their order ----
    virtual CKwzpGameData* GetGameDataEx() { return GetGameData(); }  // never called in this game
    virtual void ShowResult();
    virtual int ChooseDiscard();
    virtual int EvaluateDiscard(const int32_t* candidates, const int32_t* unseen, const int32_t* meldShapes,
                                int position);
    void OnWin(const uint8_t* payload, uint32_t length) override;
    virtual void LayDownHand(int seat);
    virtual int SendGangOnDiscardEx(int32_t record[20], int32_t reply[12]);
    virtual int SendAddedGangEx(const int32_t three[3], int32_t record[20], int32_t reply[12]);
    virtual int SendConcealedGangEx(int tile, int32_t record[20], int32_t reply[12]);
    virtual void OfferSelfDrawnHu(int flags, int a, int b);  // never called in this game
    virtual void ShowClaimButton4(int kind, int enable, int a, int b);
    virtual int AutoChooseGang();
    virtual void LockOwnHand();
    virtual void CreateChangeTableButton();
    virtual void OnChangeTableClicked();
    void OnTablePlayers(const uint8_t* payload, uint32_t length) override;
    void OnGangLaid(uint32_t id, const uint8_t* payload, uint32_t length) override;
    // The declarations' controller (board/play/declarations.cpp); its discard check stays a board
    // operation that the play flow calls.
    DeclarationController& Declare() { return m_declare; }
    virtual int CheckDeclarationDiscard(int slot, int* kouDaJiangAllowed, int* tingBarred) {
        return m_declare.CheckDeclarationDiscard(slot, kouDaJiangAllowed, tingBarred);
    }
    virtual int DiscardForDeclaration(int slot, int kouDaJiangAllowed, int tingBarred);
    virtual int DiscardTile(int tile, uint8_t playSound);
    virtual int DiscardTileAt(int slot);
    virtual int SendTiaowuThrow(int tile);
    virtual int SendDeclareThrow(int tile);
    virtual void ClearRevealedMarks();
    virtual void SortOwnHand();
    virtual int GetTilesLeft();

    // ---- seams for the windows other parts build (null: the window does not exist) ----
    // The round result window and the game settings board, made and added as the board's children.
    virtual SceneEntity* MakeResultBoard();
    virtual SceneEntity* MakeSettingsBoard();
    // The same two, made on first use and placed at the board's centre (null without an engine).
    SceneEntity* ResultWindow();
    SceneEntity* SettingsWindow();
    // Where the layout puts the result window and the settings board: the board's centre.
    void PlaceAtBoardCentre(SceneEntity* window);
    // The subsidy button at the bottom-right corner where it leaves the own tiles and the
    // change-table button free; the change-table button shown or hidden, the subsidy button with it.
    void PlaceSubsidyButton();
    void ShowChangeTable(bool show);
    // The turn clock's digits and the volume panel's sliders (board/windows/board_windows.cpp).
    void CreateClock() override;

    // Plain members.
    // The own discard once the server took it: the turn moves on and the tile goes to the table.
    int FinishOwnDiscard(int tile);
    // In a match: the advert bar's page refreshes its ranking ("刷新排名"); the knock-out round
    // of the match's table arrangement (0 none).
    void RefreshMatchRankingPage();
    int KnockOutRound();
    // After the deal: sort, clock, turn, panels, the face-down wall tile, then the ting phase.
    // animated 0: the hand is sorted at once (play is already under way).
    void FinishDeal(bool animated = true);
    void FinishDealNow() override;
    // Slides the control panel to its tucked place at the board's left edge.
    void TuckControlPanel();
    void GroupRevealedTiles();
    void DisableOwnHand();
    void MeldChairHook(int, int, SceneEntity*) {}
    void MeldPlacedHook(int, const int32_t*) {}
    // The gang payments of a gang record (words 16..19) go to the hooks above before the meld view
    // places a gang (kind 1 exposed, 2 added, 3 concealed).
    void BeforeGangPlaced(int kind, const int32_t* record, int restore);
    // The chair that plays before / after a chair, skipping chairs that have won; -1 (logged) when
    // too few chairs are left.
    int GetPrevChair(int chair);
    int GetNextChair(int chair);
    // The opening ting decision (0 decline, 1 declare, 2 time over) and its outcome for all chairs.
    void SendOpeningTing(int choice);
    void OnTingResult(const uint8_t* payload, uint32_t length) override;
    // The board cursor's key: 0 the arrow, 1 the hand over an own tile.
    void UseCursorKey(int32_t key);
    // Declaration marks of a chair (the round's tables live in the game data's snapshot; the board
    // keeps its copy beside them). Reads answer 0 for a chair outside 0..3.
    enum DeclMark { DECL_EARLY_TING = 0, DECL_TING = 1, DECL_DANCE = 2, DECL_TING_TABLE = 3 };
    // A claim the server (or the board) refused: the chat pane says which and why, and the other
    // offers of the moment come back. kind: 1 peng, 2 gang, 3 chi, 4 hu.
    void SayClaimRefused(int kind, int result);

    // The board's copy of the round's declaration state, read from the snapshot by the restore.
    // Revealed counts are consumed here, never in the shared snapshot.
    // (They live in the round model's declaration tables.)
    DeclarationTables& m_declarations = m_model.declarations;
    std::array<std::array<int32_t, 64>, 4>& m_revealedCounts = m_declarations.revealedCounts;
    std::array<std::array<int32_t, 4>, 4>& m_revealMarks = m_declarations.marks;  // [mark][chair]
    std::array<int32_t, 64>& m_forbiddenTiles = m_declarations.forbiddenTiles;
    std::array<int32_t, 4>& m_winKind = m_declarations.winKind;
    std::array<int32_t, 4>& m_winTile = m_declarations.winTile;
    std::array<int32_t, 32>& m_shownFlags = m_declarations.shownFlags;
    int32_t& m_openingTingDone = m_declarations.openingTingDone;
    int32_t& m_hiddenWallPos = m_model.hiddenWallPos;
    int32_t m_gangTile = -1;
    int32_t m_declareTile = -1;
    // Set while the claims-over notice plays the turn's default step: that is no time-out of the
    // user's own, so it never switches auto-play on.
    bool m_claimsOverStep = false;
    SceneEntity* m_resultBoard = nullptr;
    SceneEntity* m_settingsBoard = nullptr;
    CursorObject* m_cursorObject = nullptr;
    std::array<SceneEntity*, 4> m_seatEffects{};
    QrBoard m_qr{*this};
    // The joker panel in the top-left corner.
    JokerPanel m_joker{*this};
    Button* m_btnChangeTable = nullptr;
    std::array<std::array<PictureEntity*, 4>, 5> m_seatObjects{};  // m_seatObjects1 .. 5, by seat
    PictureEntity* m_handTypePicture = nullptr;
    Button* m_btnSubsidy = nullptr;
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
    // Reply copies handed to the replacement draw 200 ms after a gang or a flower; the events
    // carry their address and the handler takes no other.
    std::array<int32_t, 12> m_gangReply{};
    std::array<int32_t, 8> m_flowerReply{};
    // Snapshots dropped by the restore as malformed (for the log and the tests).
    int32_t m_rejectedSnapshots = 0;

    // ---- sounds and the discard choice (board/sound, evaluator); the application's calls for the
    // voices, the subsidy and the lottery, forwarded to the parts that own them ----
    void ReadAIWeights() override;
    // The voices go to the voice part.
    void PlayTileVoice(int seat, int tile) override { m_voices.PlayTileVoice(seat, tile); }
    void PlayVoice(int seat, const char* key) override { m_voices.PlayVoice(seat, key); }
    void ShowWinEffect(int seat) override;
    // Moves the seat's win or ting picture to its point, or to the nearest room there where it
    // covers no tile, plate or control.
    void PlaceSeatEffect(int seat);
    void PlayQuickSpeakSound(int chair, int phrase) override { m_voices.PlayQuickSpeakSound(chair, phrase); }
    BoardVoices& Voices() { return m_voices; }
    // The application's subsidy calls go to the subsidy part.
    bool IsAutoSubsidyCheck() override { return m_subsidy.IsAutoSubsidyCheck(); }
    int CheckDibao(const uint8_t* config) override { return m_subsidy.CheckDibao(config); }
    void GetDibaoConfig(int activityId) override { m_subsidy.GetDibaoConfig(activityId); }
    void TakeDibao(int activityId, int destination) override { m_subsidy.TakeDibao(activityId, destination); }
    BoardSubsidy& Subsidy() { return m_subsidy; }
    void OnUiEvent(const GameUiEvent& event) override;
    // The lottery's notices go to the lottery window.
    void OnLotteryState(const uint8_t* payload, uint32_t length) override;
    LotteryWindow& Lottery() { return m_lottery; }
    // The idle table's close countdown.
    CloseCountdown& Countdown() { return m_closeCountdown; }
    discard_eval::Weights m_aiWeights;
    // ---- the replay board (board_replay.cpp): made in replay mode and while rounds are recorded ----
    void CreateReplayBoard() override;
    SceneEntity* MakeReplayBoard(bool matchReplay) override;
    const uint8_t* GetReplayFileData(size_t* size) override;
    const uint8_t* GetReplayTableBlock(size_t* size) override;
    // The own melds and replacement draws the server tells every chair but the melder's: the
    // recorder gets them as the records the others got (the meld's 20 words; a concealed gang
    // carries its replacement, the other gangs' replacements go as own draws).
    void RecordOwnMeld(uint32_t id, const int32_t* meld, int replacementTile = -1, int replacementPosition = -1);
    void RecordOwnDraw(int tile, int position);

private:
    LotteryWindow m_lottery{*this};
    CloseCountdown m_closeCountdown{*this};
    BoardSubsidy m_subsidy{*this};
    BoardVoices m_voices{*this};
    DeclarationController m_declare{*this};
    LookOnAsks m_lookOnAsks{*this};
};
