// CMahjongBoard, the mahjong layer of the game board: the tiles on the table (a pool of 168
// sprites filed by role), the seat mapping, the tier metrics, the wall, hands, melds, discards,
// the turn pointer, and the operations of the later board layers in their fixed order. Operations
// marked "later" do nothing yet. Seats: 3 own (bottom), 1 top, 0 left, 2 right. UI thread only.
// Operations marked "never called in this game" belong to the board's named set of operations
// and stay for that reason; no code of this game reaches them.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "board/game_board.h"
#include "board/model/round_model.h"
#include "board/model/seat_map.h"
#include "board/play/board_requests.h"
#include "board/sound/board_sound.h"
#include "board/player_plate.h"
#include "board/round_actions.h"
#include "board/board_events.h"
#include "board/view/board_geometry.h"
#include "board/view/card_layer.h"
#include "board/view/claim_row_view.h"
#include "board/view/clock_view.h"
#include "board/view/deal_view.h"
#include "board/view/dice_view.h"
#include "board/view/discard_view.h"
#include "board/view/hand_sort_view.h"
#include "board/view/hand_tile_view.h"
#include "board/view/hand_view.h"
#include "board/view/info_panel_view.h"
#include "board/view/meld_view.h"
#include "board/view/skill_panel_view.h"
#include "board/view/tile_functions.h"
#include "board/view/tile_pool.h"
#include "board/view/wait_picture_view.h"
#include "board/view/wall_view.h"
#include "engine/kernel/entity_geometry.h"

class CGameApp;
class CKwzpGameData;
class Button;
class CKwzpCardLayer;
class NumberText;
class Button;
class SurfaceEntity;
class PictureEntity;
struct PictureInfo;

constexpr int kHandSlots = 32;
constexpr int kSeats = 4;
constexpr int kTileListSize = 32;

// The meld placement record's words.
constexpr int MP_OWNER = 3, MP_SOURCE = 4, MP_CLAIMED = 5, MP_OWN = 6, MP_WORDS = 20;

// The board's command ranges (its events: board_events.h).
constexpr uint32_t CMD_PLAY_FIRST = 80001104, CMD_PLAY_LAST = 80001113;
constexpr uint32_t CMD_TILE_FIRST = 80001114, CMD_TILE_LAST = 80001126;
constexpr uint32_t CMD_BUTTON_FIRST = 80001127, CMD_BUTTON_LAST = 80001152;
constexpr uint32_t CMD_TIMED_FIRST = 80001153, CMD_TIMED_LAST = 80001164;
// Room-type bits the table controls read.
constexpr int kRoomBit2 = 0x2, kRoomBit40 = 0x40;
// Byte offset of the table's subsidy id in the table record.
constexpr size_t kTableSubsidyIdAt = 1084;
constexpr uint32_t kSkillToggleFollowFlags = 0x3C0EB;

class CMahjongBoard : public CGameBoard {
public:
    explicit CMahjongBoard(CGameApp* app);
    ~CMahjongBoard() override = default;

    // ---- LayoutObject and the application's interface ----
    void OnCreate() override;
    void OnLayout() override;
    uint32_t HandleEvent(const ObjectEvent* ev) override;
    void OnInitDone() override;
    void ClearTable() override;
    // A lost connection: the claim row, the clock, the start button and the control panel go.
    void HideTableControls() override;
    float GetEffectVolume() override { return m_effectVolume; }

    // The side panel beside the board is open (the main view tells; narrow views shrink tiles).
    void SetSidePanelOpen(bool open) override { m_geometry.SetSidePanelOpen(open); }
    // Searches from (*x, *y) outward inside the board's rectangle (board/board_free_spot.cpp).
    bool FindFreeSpot(int width, int height, int* x, int* y) override;
    bool FindRoomOffControls(SceneEntity* self, const EntityRect& beside, int* x, int* y) override;
    // The same for a thing of the table, at its size and not in its own way.
    bool FindFreeSpot(SceneEntity* self, int* x, int* y);
    // For a window over the table: the centre nearest to (*x, *y) where it covers each tile and
    // control wholly or not at all and leaves the control panel and `kept` free; where the tiles
    // leave no such room, the controls, plates and own row, then the controls and plates alone.
    // False, the point as it was, for none.
    bool FindCleanSpot(SceneEntity* self, SceneEntity* kept, int* x, int* y);
    // Has the main view move its auto-play picture off the tiles just laid.
    void FollowTableTiles();
    // Tells the main view the round's table is laid (MainViewServices::OnRoundTableLaid).
    void AnnounceRoundTable();
    // The volume panel above the control panel it opens from, and above every shown decision
    // button that reaches into its column (board/board_layout.cpp).
    void PlaceVolumePanel();
    // The buttons of the table's decisions: the claim row (this game adds its declarations).
    virtual std::vector<Button*> DecisionButtons();
    // The board's rectangle and tier metrics (board/view/board_geometry.h).
    BoardGeometry& Geometry() { return m_geometry; }
    const BoardGeometry& Geometry() const { return m_geometry; }
    // Takes the first free sprite of the pool; null when all 168 are in use.
    CKwzpCardLayer* TakeFreeTile();

    // ---- the mahjong layer's operations, in their order ----
    virtual void CreateTileObjects();
    virtual void CreatePlayerBoards(int chairCount);
    virtual void CreateActionButtons();
    virtual void CreateClock();
    virtual void CreateCursor();
    virtual void ReadAIWeights() {}
    virtual CGameApp* GetGameApp();
    virtual CKwzpGameData* GetGameData();
    // A picture button at depth 10000 with the two button sounds; null without a scene.
    virtual Button* CreateButton(const char* picture, uint32_t clickEvent, const Markup* tip = nullptr,
                                 int handCursor = 1, uint32_t style = 0, uint32_t extra = 0);
    virtual void OnTableEntered();
    void UpdatePlayerBoards() override;
    // The argument is the chair of the user record the event carries; another value changes nothing.
    virtual void OnPlayerSeated(int chair);
    virtual void OnPlayerLeftTable(int chair);
    // The argument is the user id of the onlooker record the event carries.
    virtual void OnLookerEntered(int) {}
    virtual void OnLookerLeft(int) {}
    virtual void OnTableArranged();
    // A match's new table: the name plates follow the players it seats.
    void OnEliminationRound() override;
    // Every plate of the table rebound to its chair; with occupiedOnly, a chair nobody sits on
    // keeps no plate.
    void RebindPlates(bool occupiedOnly);
    virtual void OnStartClicked();
    virtual void OnClockTick();
    virtual void ToggleAutoPlay();
    virtual void OnAskCardView();
    bool AnswerLookOn(int userId, int allow) override;
    virtual int GetTileObjectCount() { return 168; }  // never called in this game
    virtual uint32_t GetRuleFlags() { return 0; }
    virtual int ShowJokerMarks() { return 1; }
    virtual int GetTileIdCount() { return 152; }
    virtual int GetReservedCount() { return 0; }  // never called in this game
    virtual int GetHandSlotCount() { return 18; }
    virtual int GetHandSize() { return 14; }
    // The seat mapping of the table (board/model/seat_map.h).
    const SeatMap& Seats() const { return m_seats; }
    // The tile arithmetic and rule tests (board/view/tile_functions.h).
    const TileFunctions& Tiles() const { return m_tiles; }
    // The wall (board/view/wall_view.h).
    WallView& Wall() { return m_wallView; }
    // The melds (board/view/meld_view.h).
    MeldView& Melds() { return m_meldView; }
    // The tile sprites (board/view/tile_pool.h).
    const TilePool& Pool() const { return m_tilePool; }
    // The dice (board/view/dice_view.h).
    DiceView& Dice() { return m_diceView; }
    // The board's own sounds and the volume panel (board/sound/board_sound.h); a test may put a
    // recording part in the board's place.
    BoardSound& Sound() { return *m_sound; }
    void SetSound(std::unique_ptr<BoardSound> sound);
    // The operations on the hand slots (board/view/hand_view.h).
    HandView& Hand() { return m_handView; }
    const HandView& Hand() const { return m_handView; }
    // The thrown tiles and the discard rows (board/view/discard_view.h).
    DiscardView& Discards() { return m_discardView; }
    // The turn pointer and the countdown (board/view/clock_view.h); a test may put a recording
    // clock in the board's place.
    ClockView& Clock() { return *m_clock; }
    void SetClock(std::unique_ptr<ClockView> clock);
    // The deal and a restored table's hands (board/view/deal_view.h; this game's: KwzpDeal).
    DealView& Deal() { return *m_deal; }
    // Which hand tiles are present, known or disabled, and what a click on an own tile sends
    // (board/view/hand_tile_view.h; this game's: KwzpHandTiles).
    HandTileView& HandTiles() { return *m_handTiles; }
    // The round information panel (board/view/info_panel_view.h; this game's: KwzpInfoPanel).
    InfoPanelView& InfoPanel() { return *m_infoPanel; }
    virtual int GetTurnActive() { return m_roundState[RS_TURN_ACTIVE]; }  // never called in this game
    virtual int GetClaimPhase() { return m_roundState[RS_CLAIM_PHASE]; }  // never called in this game
    virtual int GetSelectionMode() { return m_roundState[RS_SELECTION_MODE]; }
    virtual void SetSelectionMode(int mode);
    virtual void ClearRoundState();
    virtual void StartTurn();
    // The requests to the server (board/play/board_requests.h); a test may put a recording part
    // in the board's place.
    BoardRequests& Requests() { return *m_requests; }
    void SetRequests(std::unique_ptr<BoardRequests> requests);
    // The notification handlers of the mahjong layer (board/play); records are checked against
    // their length before a word is read.
    void OnPlayerStarted(int chair) override;
    void OnReadyReset() override;
    void OnPeng(const uint8_t* payload, uint32_t length) override;
    void OnPengLaid(const uint8_t* payload, uint32_t length) override;
    void OnChi(const uint8_t* payload, uint32_t length) override;
    void OnChiLaid(const uint8_t* payload, uint32_t length) override;
    virtual void ShowGangLaid(uint32_t id, const uint8_t* payload, uint32_t length);
    void OnHua(const uint8_t* payload, uint32_t length) override;
    void OnGameMessageReply(const uint8_t* payload, uint32_t length) override;
    virtual void OnPlayerReturned(int type, const uint8_t* payload, uint32_t length);
    virtual void OnGameMsgOther(const uint8_t*, uint32_t) {}
    void OnPlayerOffline(int userId) override;
    virtual void PlayTileVoice(int, int) {}
    virtual void PlayVoice(int, const char*) {}
    virtual void ShowWinEffect(int) {}
    void ResetSeats() override;
    virtual void ScheduleTingPhase();
    virtual void StartPlay();
    virtual void EndOwnChoice();
    virtual void BeginTurnControls();
    virtual void ToggleSettingsBoard() {}
    virtual void OnTurnTimeout();
    virtual void AutoPlayStep();
    virtual void PrepareNextRound();
    virtual void StartNextRound();
    virtual void ResetForNewTable();
    virtual void SetRoundRunning() { m_roundRunning = 1; }
    virtual void ClearRoundRunning() { m_roundRunning = 0; }
    // Own actions (board/play/own_actions.cpp); each answers 1 when it was applied.
    virtual int DiscardAt(int) { return 0; }  // this game's
    virtual int CatchCard() { return 0; }     // this game's
    virtual int MakePeng() { return 0; }      // this game's
    virtual int MakeChi();
    virtual int LayOutFlower(int slot);
    virtual void PlayJokerAnimation();
    virtual int MakeGangOnDiscard() { return 0; }     // this game's
    virtual int MakeConcealedGang(int) { return 0; }  // this game's
    virtual int MakeAddedGang(int) { return 0; }      // this game's
    virtual int DeclareHu() { return 0; }             // this game's
    virtual void CheckConcealedGang() {}              // this game's
    virtual void CheckSelfDrawnHu(int flags);
    virtual void BeforeOwnTurnChecks() {}
    // Claim buttons (board/play/claim_buttons.cpp).
    virtual void OnPassClicked();
    virtual void OnPengClicked();
    virtual void OnGangClicked() {}  // this game's
    virtual void OnChiClicked();
    virtual void OnHuClicked();
    // Command handlers (board/play/command_handlers.cpp); each answers 1.
    virtual int OnPlayCommand(const ObjectEvent* ev);
    virtual int OnButtonCommand(const ObjectEvent* ev);
    virtual void OnTimedCommand(const ObjectEvent*);
    // Own hand interaction (board/play/own_hand.cpp; the picks and drags: HandTiles()).
    virtual int OnHandTileEvent(const ObjectEvent*) { return 0; }  // this game's
    virtual void OnHandTileClick(CMahjongCardLayer*) {}            // this game's
    virtual void GetSeatEffectPoint(int seat, int* x, int* y);
    virtual void SetAutoPlay(int flag);
    virtual void OnAutoPlayStarted(int chair);
    virtual void OnAutoPlayStopped(int chair);

    // ---- seams for the controls other parts build (null: the control does not exist) ----
    // The seat's player name board, made and added as the board's child.
    virtual CPlayerBoard* MakePlayerBoard(int seat) {
        (void)seat;
        return nullptr;
    }
    CPlayerBoard* GetPlayerBoard(int seat) { return ValidSeat(seat) ? m_playerBoards[seat] : nullptr; }

    // The animated sort of the own hand (board/view/hand_sort_view.h).
    HandSortView& HandSort() { return m_handSort; }
    // The waiting picture (board/view/wait_picture_view.h).
    WaitPictureView& WaitPicture() { return m_waitPictureView; }
    // The control panel and its volume panel (board/view/skill_panel_view.h).
    SkillPanelView& SkillPanel() { return m_skillPanelView; }
    // The claim buttons (board/view/claim_row_view.h); a test may put its own row in the board's
    // place.
    ClaimRowView& ClaimRow() { return *m_claimRow; }
    void SetClaimRow(std::unique_ptr<ClaimRowView> row);
    // Clock of the auto-play re-enable rule (the engine's, or the platform clock without one).
    uint32_t NowMs();

    // The round's state; the names below read and write it for the code that still uses them.
    RoundModel m_model;
    enum {
        RS_TURN_ACTIVE = RoundModel::RS_TURN_ACTIVE,
        RS_CLOCK_TARGET = RoundModel::RS_CLOCK_TARGET,
        RS_CLOCK_SHOWN = RoundModel::RS_CLOCK_SHOWN,
        RS_SELECTION_MODE = RoundModel::RS_SELECTION_MODE,
        RS_CLAIM_PHASE = RoundModel::RS_CLAIM_PHASE
    };
    int32_t (&m_roundState)[RoundModel::kRoundStateWords] = m_model.roundState;
    int32_t& m_chairCount = m_model.chairCount;
    std::array<BoardClaimOption, 9>& m_claimOptions = m_model.claimOptions;
    // Play state of the own chair: a claim waits for the server's decision; the auto-play
    // switch and its step counter; the chi and gang buttons show their claim face (1) or the
    // cancel face (0).
    int32_t m_turnPending = 0;
    int32_t m_autoPlay = 0;
    int32_t m_autoTicks = 0;
    int32_t m_gangOffer = 1;
    int32_t m_chiOffer = 1;
    // The five claim buttons (made with the board's controls; null until then).
    Button* m_btnGuo = nullptr;
    Button* m_btnHu = nullptr;
    Button* m_btnGang = nullptr;
    Button* m_btnPeng = nullptr;
    Button* m_btnChi = nullptr;
    int32_t m_wallSides = 4;
    int32_t m_turnTicks = 0;
    float m_musicVolume = 0.5f;
    float m_effectVolume = 0.5f;
    int32_t m_roundRunning = 0;
    int32_t m_autoThreshold = 2;
    int32_t m_musicChannel = 0;
    int32_t m_musicOn = 1;
    int32_t m_effectsOn = 1;
    int32_t m_autoPlayOffTime = 0;
    // Rule flags of the own drawn tile as the last draw's reply gave them (0x8: hu allowed); the
    // turn's controls check the self-drawn hu with them.
    int32_t m_drawnTileFlags = 0;
    std::array<PictureEntity*, 4> m_dice{};
    PictureEntity* m_jokerDisplay = nullptr;
    SceneEntity* m_winEffect = nullptr;
    SurfaceEntity* m_sloganSurface = nullptr;
    SurfaceEntity* m_skillPanel = nullptr;
    SurfaceEntity* m_volumePanel = nullptr;
    SceneEntity* m_musicSlider = nullptr;
    SceneEntity* m_effectSlider = nullptr;
    Button* m_btnStartGame = nullptr;
    Button* m_btnAutoPlay = nullptr;
    Button* m_btnVolume = nullptr;
    Button* m_btnSort = nullptr;
    Button* m_btnMusicSwitch = nullptr;
    Button* m_btnEffectSwitch = nullptr;
    Button* m_btnHideSkill = nullptr;
    Button* m_btnShowSkill = nullptr;
    Button* m_btnAskCardView = nullptr;
    // Serial of the latest dice throw; the end events of an earlier throw carry an older one.
    int32_t m_diceThrow = 0;
    // Where a round's start stands: 1 the dice roll, 2 the tiles are dealt and the deal's end is
    // pending, 3 the deal was ended early and its own end event is still to come, 0 play.
    int32_t m_dealStage = 0;
    // A move of the round that comes while the dice roll or the tiles are dealt (a server quicker
    // than the animation, a replay stepped or sought past them) finds the table dealt: the dice and
    // the deal end at once, and their late ends deal nothing over it. Each move's handler calls it
    // first; this game's board does it (CKwzpBoard).
    virtual void FinishDealNow() {}
    // The round's own timers and animations (see RoundActions): started through Round().Start,
    // they are cancelled with the table they act on.
    RoundActions& Round() { return m_roundActions; }
    // The table is replaced (a new round, a restored table, a replay rebuilt from its start):
    // nothing the round before it started plays over it. Its timers and tile glides are
    // cancelled, the dice and a deal under way stop, the sort sweep and the joker flash go.
    void CancelRoundActions();

    // A chair of the table.
    bool ValidChair(int chair) const { return chair >= 0 && chair < m_chairCount && chair < kSeats; }

protected:
    bool FindFreeSpot(int width, int height, int* x, int* y, SceneEntity* self);

    friend class BoardRequests;
    friend class WallView;
    friend class MeldView;
    friend class DiceView;
    friend class BoardSound;
    friend class HandView;
    friend class DiscardView;
    friend class ClockView;
    friend class HandSortView;
    friend class WaitPictureView;
    friend class SkillPanelView;
    friend class ClaimRowView;
    friend class DealView;
    friend class HandTileView;
    friend class InfoPanelView;
    // Own chair and look-on flag from the application (chair 0 / not watching without one).
    int MyChair();
    bool IsLookOn();
    // The board plays a replay: its viewer makes no move, the recorded round's moves are all there.
    bool IsReplay();
    bool ValidSeat(int seat) const { return seat >= 0 && seat < kSeats; }
    void ApplyTile(CKwzpCardLayer* t);
    // Every sprite in use back to the pool, every tile array emptied, the wall stood up again.
    void ReturnAllTiles();
    // A picture object / a surface with the whole picture drawn on it (key colour 0xFF00FF).
    PictureEntity* MakePicture(const char* name);
    SurfaceEntity* MakeSurface(const char* name);
    void ReturnToPool(CKwzpCardLayer* t);

    BoardGeometry m_geometry{*this};
    TilePool m_tilePool;
    RoundActions m_roundActions{*this};
    CKwzpCardLayer* m_handSlots[kSeats][kHandSlots] = {};
    std::array<CPlayerBoard*, kSeats> m_playerBoards{};
    std::unique_ptr<BoardRequests> m_requests;
    TileFunctions m_tiles{*this};
    WallView m_wallView{*this};
    MeldView m_meldView{*this};
    HandView m_handView{*this};
    DiceView m_diceView{*this};
    std::unique_ptr<BoardSound> m_sound = std::make_unique<BoardSound>(*this);
    DiscardView m_discardView{*this};
    HandSortView m_handSort{*this};
    WaitPictureView m_waitPictureView{*this};
    SkillPanelView m_skillPanelView{*this};
    std::unique_ptr<ClockView> m_clock = std::make_unique<ClockView>(*this);
    std::unique_ptr<ClaimRowView> m_claimRow = std::make_unique<ClaimRowView>(*this);
    // A game's board (or a test's) puts its own parts here in its constructor.
    std::unique_ptr<DealView> m_deal = std::make_unique<DealView>(*this);
    std::unique_ptr<HandTileView> m_handTiles = std::make_unique<HandTileView>(*this);
    std::unique_ptr<InfoPanelView> m_infoPanel = std::make_unique<InfoPanelView>(*this);
    SeatMap m_seats{m_model.chairCount, [this] { return MyChair(); }};
};
