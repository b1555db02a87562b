// The main view "GameFrame": the root object of the game window's scene. It draws the window frame
// and its caption buttons, divides the view between the game board ("MainGame", left) and the
// system bar ("SubSystem", right), decides what a wish to leave leads to, shows message boxes and
// passes table events on to its two children. UI thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/core/board_services.h"
#include "app/core/ui_events.h"
#include "engine/core/layout_object.h"
#include "mainview/exit_decision.h"
#include "mainview/main_view_host.h"
#include "engine/widgets/skin/splitter_bar.h"

class SurfaceEntity;
class PictureEntity;
class VisualObject;
class CSystemMessageBox;
class CForceExitReasonBox;
class DeferredMessageQueue;
class PlayerCard;
class MatchDisplay;
class MatchHost;

// Engine settings the frame writes for the side panel.
constexpr int32_t CFG_PANEL_TITLE_HEIGHT = 50007;
constexpr int32_t CFG_PANEL_HEADER_HEIGHT = 50008;
constexpr int32_t CFG_PANEL_ROW_HEIGHT = 50009;
constexpr int32_t CFG_PANEL_COLUMN_WIDTH = 50010;
constexpr int32_t CFG_PANEL_HSCROLL_HEIGHT = 50011;

constexpr uint32_t kFrameFallbackColour = 0x4CB122;
constexpr int kTopEdge = 25;
constexpr int kBottomMargin = 4;
// p1 of UiEvent::ViewCloseWindow from the exit board's OK: give the running match up, then leave.
constexpr intptr_t kExitBoardGiveUp = 1;

class CGameMainView : public LayoutObject, public MainViewServices, public SidePanelHost {
public:
    // host: the window and the application (not owned; outlives the view).
    explicit CGameMainView(MainViewHost* host);
    ~CGameMainView() override;

    void OnCreate() override;
    uint32_t HandleEvent(const ObjectEvent* ev) override;
    void OnLayout() override;
    void OnInitDone() override;

    // ---- frame (constants differ by layer) ----
    virtual void SetFrameMetrics();
    virtual void LoadSkinPacks() {}
    virtual void DrawBackground();
    virtual void LayoutTitleBar();
    virtual void LayoutLeftFrame();
    virtual void LayoutRightFrame();
    virtual void LayoutBottomFrame();
    virtual void LayoutSplitter();
    virtual void CreateFrame();
    virtual void CreateChildren() {}
    virtual void SetMainGame(LayoutObject* board, GameBoardServices* services);
    virtual void SetSubSystem(LayoutObject* bar, SystemBarServices* services);
    int CalcSidePanelWidth() override;
    void SetSidePanelWidth(int width) override { m_nSideWidth = width; }
    void LayoutAgain() override { OnLayout(); }

    // ---- exit ----
    // The steps of a wish to leave the table.
    virtual void ConfirmExit();
    virtual void LeaveGameAndClose();
    // The window's close request: 1 when the window may close now, else 0 (a box, a board or a
    // request took over).
    int OnCloseRequest() override;
    void ShowExitBoard() override;
    void ShowForceQuitBoard() override;
    void ShowExitRequest(const uint8_t* payload, uint32_t length) override;
    // Once every other player agreed to the user's force-quit request, the user leaves.
    void OnExitAnswered(int answererId, int askerId, bool agreed) override;

    // ---- window control ----
    virtual void ToggleFit();
    virtual void Minimize() { m_host->Minimize(); }
    virtual void DragMove();
    virtual void DragBegin(int x, int y);
    virtual void DragEnd() { m_nDragX = m_nDragY = -1; }
    virtual void ToggleSettingsBoard();
    virtual void OpenHelp() {}
    virtual void OpenShop();
    virtual void OpenClothesShop(int clothesId);
    virtual void OnPlayerCardCommand(int) {}
    virtual int GetRestoredWidth();
    virtual int GetRestoredHeight() { return 600; }
    int CheckWindowFillsWorkArea();
    int IsFitWorkArea() override { return m_bFitWorkArea; }

    // ---- messages and broadcasts ----
    void ShowMessageBox(const Markup& text, const BoxAction& ok, const BoxAction& cancel, int seconds, int style,
                        const char* face) override;
    void ShowCloseNotice(const Markup& text, int seconds, int style, const char* face) override {
        ShowNotice(text, seconds, style, face);
    }
    virtual CSystemMessageBox* ShowMessageBoxEv(const Markup& text, const ObjectEvent* ok, const ObjectEvent* cancel,
                                                int seconds, int style, const char* face);
    virtual CSystemMessageBox* ShowNotice(const Markup& text, int seconds, int style, const char* face);
    virtual CSystemMessageBox* ShowLinkNotice(const Markup& text, const std::string& url, int signedFlag, int seconds,
                                              int style, const char* face);
    // Slides the box in at the bottom-right corner (nothing for null).
    bool PopUpNotice(SceneEntity* box) override;
    virtual void ShowAutoPlayAnimation(int on);
    // Under the clock, or while it shows the nearest place the board finds free of tiles and
    // controls (under the clock again when the board finds none).
    void PlaceAutoPlayAnimation() override;
    void OnRoundTableLaid() override;
    void PlayCentreAnimation(const char* picture);
    void HideCentreAnimation();

    void OnPlayerEntered(const GameUserRecord& record) override;
    void OnPlayerLeft(const GameUserRecord& record) override;
    void OnLookerEntered(const GameUserRecord& record) override;
    void OnLookerLeft(const GameUserRecord& record) override;
    void OnRandomTableAssigned() override;
    void OnTableChanged() override;
    void OnSilverChanged(const uint8_t* record) override;
    void OnSeatNamesChanged(const uint8_t* record) override { BroadcastSeatNames(record); }
    // The enter-table steps, after their replies were stored: to the board, then the system bar.
    void BroadcastEvent11() override { Broadcast(Wire(UiEvent::EnterTableRecord), 0, true); }
    void BroadcastEvent12() override { Broadcast(Wire(UiEvent::EnterTablePlayers), 0, true); }
    void BroadcastEvent13() override { Broadcast(Wire(UiEvent::EnterTableState), 0, true); }
    void BroadcastSeatNames(const uint8_t* record);
    void PlaySound(const char* name) override { SceneObject::PlaySound(name, 1, nullptr); }

    // ---- MainViewServices ----
    GameBoardServices* GetGameBoard() override { return m_boardServices; }
    SystemBarServices* GetSystemBar() override { return m_barServices; }
    LayoutObject* GetMainGame() const { return m_pMainGame; }
    LayoutObject* GetSubSystem() const { return m_pSubSystem; }
    // May be null: the match display's queue exists only in match mode.
    DeferredMessageQueue* GetMessageQueue() const override { return m_pMsgQueue; }

    // ---- lookups ----
    // The board's layout rectangle, or the area the last layout gave it when there is no board.
    EntityRect GetMainGameRect();
    EntityRect GetSubSystemRect();
    std::string LoadCharacterPicture(int characterId, int sizeKind);
    std::string GetCharacterPicture(int characterId, int sizeKind) override {
        return LoadCharacterPicture(characterId, sizeKind);
    }

    // ---- state for the layers and tests ----
    int IsMaximized() const { return m_bMaximized; }
    int GetFullSideWidth() const { return m_nFullSideWidth; }
    int GetSideWidth() const { return m_nSideWidth; }
    int GetRestoreX() const { return m_nRestoreX; }
    int GetRestoreY() const { return m_nRestoreY; }
    int GetDragX() const { return m_nDragX; }
    int GetDragY() const { return m_nDragY; }
    CSplitterBar* GetSplitter() const { return m_pSplitter; }
    SurfaceEntity* GetTitleBar() const { return m_pTitleBar; }
    SurfaceEntity* GetTitleStrip() const { return m_pTitleText; }
    SurfaceEntity* GetLeftFrame() const { return m_pLeftFrame; }
    SurfaceEntity* GetRightFrame() const { return m_pRightFrame; }
    SurfaceEntity* GetBottomFrame() const { return m_pBottomFrame; }
    VisualObject* GetCloseButton() const { return m_pCloseBtn; }
    VisualObject* GetFitButton() const { return m_pFitBtn; }
    VisualObject* GetMinButton() const { return m_pMinBtn; }
    VisualObject* GetSettingsButton() const { return m_pSetBtn; }
    VisualObject* GetHelpButton() const { return m_pHelpBtn; }
    VisualObject* GetShopButton() const { return m_pShopBtn; }
    SurfaceEntity* GetExitBoard() const { return m_pExitBoard; }
    CForceExitReasonBox* GetForceQuitBoard() const { return m_pForceQuitBoard; }
    PictureEntity* GetAutoPlayAnimation() const { return m_pAutoPlayAnim; }
    MainViewHost* GetHost() const { return m_host; }
    bool IsLeaving() const { return m_leaving; }

protected:
    // Layer constants.
    virtual int GetFrameMargin() { return 4; }
    virtual int GetCornerInset() { return 0; }
    // How far above the board's centre the auto-play banner of that height is centred.
    virtual int GetAutoPlayLift(double bannerHeight) {
        (void)bannerHeight;
        return 0;
    }
    virtual int GetLeftFrameCentreX(int width) { return width / 2; }
    // Whether a work area this wide folds the side panel when the frame is created or filled.
    virtual bool IsNarrowWorkArea(int width) { return width <= 800; }
    // The extra leftward shift of the help, settings and shop buttons and the help button's lift.
    virtual int GetHelpShift() { return 0; }
    virtual int GetSettingsShift() { return 0; }
    virtual int GetShopShift() { return 0; }
    virtual int GetHelpDrop() { return 0; }
    virtual void RestoreLayout();
    virtual void FillLayout();
    // The window fills the work area in the filling state (the fit button restores it).
    bool IsFilling();
    // Moves and sizes the game window; lays the view out itself when the size stays.
    void MoveWindowAndLayout(int x, int y, int w, int h);

    void OnExitDecision(const ExitDecision& d);
    void ConfirmMatchExit();
    // A direct call of the board's (toBoard) and the system bar's handler with {0, code, p1, 0}.
    void Broadcast(uint32_t code, intptr_t p1, bool toBoard);
    ObjectEvent ToEvent(const BoxAction& action);
    void PlaceFloatingWidgets(const EntityRect& board);
    // Where a popped-up box rests: the board's free room nearest its bottom-right corner, else
    // the window's bottom-right corner.
    void NoticeSpot(SceneEntity* box, int* x, int* y);
    // The popped-up boxes still open go to their rest again (the board has laid out anew).
    void PlacePoppedUpNotices();
    // Moves a box opened over the board off the popped-up boxes at rest there: the nearest place
    // beside one of them inside the board; it stays where it is when it lies on none or no such
    // place is free.
    void KeepClearOfNotices(SceneEntity* box);
    void DrawFramePicture(SurfaceEntity* s, const char* picture);
    SurfaceEntity* MakeFrameSurface(const char* picture, int w, int h);
    int WorkAreaWidth();

    MainViewHost* m_host;
    DeferredMessageQueue* m_pMsgQueue = nullptr;
    int m_bMaximized = 1;
    int m_nRestoreX = 100, m_nRestoreY = 100;
    int m_nDragX = -1, m_nDragY = -1;
    int m_nFullSideWidth = 250;
    int m_nSideWidth = 250;
    LayoutObject* m_pMainGame = nullptr;
    LayoutObject* m_pSubSystem = nullptr;
    GameBoardServices* m_boardServices = nullptr;
    SystemBarServices* m_barServices = nullptr;
    SurfaceEntity* m_pTitleBar = nullptr;
    SurfaceEntity* m_pLeftFrame = nullptr;
    SurfaceEntity* m_pRightFrame = nullptr;
    SurfaceEntity* m_pBottomFrame = nullptr;
    SurfaceEntity* m_pTitleText = nullptr;
    int m_nDefTitleHeight = 25, m_nDefSideWidth = 3, m_nDefBottomHeight = 3;
    VisualObject* m_pCloseBtn = nullptr;
    VisualObject* m_pFitBtn = nullptr;
    VisualObject* m_pMinBtn = nullptr;
    VisualObject* m_pSetBtn = nullptr;
    VisualObject* m_pHelpBtn = nullptr;
    VisualObject* m_pShopBtn = nullptr;
    CSplitterBar* m_pSplitter = nullptr;
    PictureEntity* m_pCentreAnim = nullptr;
    PictureEntity* m_pAutoPlayAnim = nullptr;
    // The boxes PopUpNotice raised (by id: they remove themselves), each one's glide and rest.
    struct PoppedUp {
        uint32_t id;
        uint64_t glide;
        int x, y;
    };
    std::vector<PoppedUp> m_poppedUp;
    SurfaceEntity* m_pExitBoard = nullptr;
    CForceExitReasonBox* m_pForceQuitBoard = nullptr;
    int m_bFitWorkArea = 1;
    bool m_leaving = false;
    bool m_quittingMatch = false;   // the exit board's OK is giving the match up and leaving
    ExitAgreement m_exitAgreement;  // the answers to the user's own force-quit request
    // The areas of the last layout (the lookups' answer while a child is missing).
    EntityRect m_boardArea{};
    EntityRect m_barArea{};

    // ---- player card (mainview/main_view_card.cpp) ----
public:
    void ShowPlayerInfo(int userId, int hideFlag) override;
    void ShowPlayerCard(const GameUserRecord& record) override;
    void ShowSmallPlayerBoard(int userId, int x, int y) override;
    bool IsSmallBoardShowing(int userId) override;
    void RefreshPlayerCard() override;
    int GetPlayerCardUserId() override;
    PlayerCard* GetPlayerCard();
    // The card's UI events; false for any other event.
    bool HandleCardEvent(const ObjectEvent* ev);

private:
    std::shared_ptr<PlayerCard> m_card;

    // ---- match display (mainview/match_main_view.cpp) ----
public:
    // The match data the display reads; without one the running application's is used.
    void SetMatchHost(MatchHost* host) { m_matchHost = host; }
    void CreateMatchDisplay();
    MatchDisplay* GetMatchDisplay() const { return m_match; }
    PictureEntity* GetCentreAnimation() const { return m_pCentreAnim; }
    // The match events; false for any other event (and in table mode but for the queued records).
    bool HandleMatchEvent(const ObjectEvent* ev);
    void OnMatchInfoUpdated() override;
    void ShowMatchBoard(MatchBoard board) override;
    void ShowSignUpSucceeded() override;
    void ShowWithdrawn() override;
    void ShowEliminationRound() override;
    void ShowMatchBegin(const uint8_t* payload, uint32_t length) override;
    void ShowTablesLeft(const uint8_t* payload, uint32_t length) override;
    void PostMatchEnd(const uint8_t* payload, uint32_t length) override;
    void PostMatchResult(const uint8_t* payload, uint32_t length) override;
    void ShowSystemBoard(const Markup& text, uint32_t colour, int size) override;
    void RefreshPlayerPanels(const uint8_t* payload, uint32_t length) override;
    void HideMatchWaitPanel() override;
    void RequestCardUpdate();
    void PlaceMatchWidgets(const EntityRect& board);
    // The hover on a player in match mode: his match card, drawn where the card is.
    void ShowMatchPlayerCard(int userId);

private:
    MatchHost* m_matchHost = nullptr;  // the view host's, or the one SetMatchHost gave
    // Owned; raw so that the view's users need not see the type (freed by the destructor).
    MatchDisplay* m_match = nullptr;
};
