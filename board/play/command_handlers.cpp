// The board's command ids from its controls, its tile objects and its own timed actions: the play
// commands (dice, deal, ting phase, replacement tiles) and the button commands.
#include "app/core/game_app.h"
#include "app/core/ui_events.h"
#include "board/kwzp_board.h"
#include "engine/widgets/button.h"
#include "rules/gamedata/kwzp_game_data.h"

int CMahjongBoard::OnPlayCommand(const ObjectEvent* ev) {
    if (!ev) return 1;
    // The dice's pauses carry their throw's serial: the hud drops those of an earlier throw.
    if (Dice().OnHudEvent(ev)) return 1;
    switch (ev->code) {
    case Wire(BoardEvent::DealSeat):
        Hand().ShowDealtSeat(static_cast<int>(ev->p1));
        break;
    case Wire(BoardEvent::DealDone):
        StartPlay();
        break;
    default:
        break;
    }
    return 1;
}

int CKwzpBoard::OnPlayCommand(const ObjectEvent* ev) {
    if (!ev) return 1;
    switch (ev->code) {
    case Wire(BoardEvent::DealDone):
        // A deal ended early by a move of the round is not ended again.
        if (m_dealStage == 3)
            m_dealStage = 0;
        else
            FinishDeal();
        return 1;
    case Wire(BoardEvent::TingPhase): {
        // Every chair decided already (the server ended the phase while the tiles were dealt).
        if (m_openingTingDone) return 1;
        CKwzpGameData* gd = GetGameData();
        const int seconds = gd ? std::max(0, gd->GetTianjiaoWait()) : 0;
        Clock().SetClockSeconds(seconds);
        Clock().SetClockDirection(0);
        SetSelectionMode(100);
        const ObjectEvent over = MakeObjectEvent(GetId(), Wire(BoardEvent::OpeningTingTimeOver), 0, 0);
        Round().Start(&SceneObject::StartDelay, static_cast<uint32_t>(seconds) * 1000u + 2000u, &over);
        if (!IsLookOn()) {
            HandSort().SortHandAnimated();
            SendOpeningTing(0);
        }
        return 1;
    }
    case Wire(BoardEvent::GangReplacement):
    case Wire(BoardEvent::FlowerReplacement): {
        // Only the board's own reply copies are taken.
        const bool gang = ev->code == Wire(BoardEvent::GangReplacement);
        const int32_t* reply = gang ? m_gangReply.data() : m_flowerReply.data();
        if (reinterpret_cast<const int32_t*>(ev->p1) != reply) return 1;
        const int tile = reply[1], position = reply[2], flags = reply[3];
        if (!Tiles().ValidTile(tile) || position < 0 || position >= kWallEntries) return 1;
        Wall().DrawFromWall(3, position, tile);
        if (Tiles().IsJoker(tile) && ShowJokerMarks()) PlayJokerAnimation();
        HandTiles().ApplyOwnTileCursors();
        if (!HandTiles().RestrictToFlowers() && (!gang || !IsLookOn())) {
            BeforeOwnTurnChecks();
            CheckConcealedGang();
            CheckSelfDrawnHu(flags);
        }
        if (gang)
            HandTiles().ClearTileMarks();
        else
            Hand().RefreshSeatTiles(3);
        return 1;
    }
    default:
        return CMahjongBoard::OnPlayCommand(ev);
    }
}

int CMahjongBoard::OnButtonCommand(const ObjectEvent* ev) {
    if (!ev) return 1;
    // A claim pressed by hand ends auto-play first.
    if (m_autoPlay && ev->code >= Wire(BoardEvent::ButtonChi) && ev->code <= Wire(BoardEvent::ButtonGuo))
        ToggleAutoPlay();
    switch (ev->code) {
    case Wire(BoardEvent::ButtonStart):
        OnStartClicked();
        break;
    case Wire(BoardEvent::ButtonCardView):
        OnAskCardView();
        break;
    case Wire(BoardEvent::ButtonChi):
        OnChiClicked();
        break;
    case Wire(BoardEvent::ButtonPeng):
        OnPengClicked();
        break;
    case Wire(BoardEvent::ButtonGang):
        OnGangClicked();
        break;
    case Wire(BoardEvent::ButtonHu):
        OnHuClicked();
        break;
    case Wire(BoardEvent::ButtonGuo):
        OnPassClicked();
        break;
    case Wire(BoardEvent::ButtonVolume):
        Sound().OnVolumeClicked();
        break;
    case Wire(BoardEvent::ButtonMusicSwitch):
        Sound().ToggleMusic();
        break;
    case Wire(BoardEvent::ButtonEffectSwitch):
        Sound().ToggleEffects();
        break;
    case Wire(BoardEvent::ButtonSort):
        HandSort().SortHandAnimated();
        break;
    case Wire(BoardEvent::ButtonAutoplay):
        ToggleAutoPlay();
        break;
    case Wire(BoardEvent::ButtonHideSkill):
        SkillPanel().SlideSkillPanel(0);
        break;
    case Wire(BoardEvent::ButtonShowSkill):
        SkillPanel().SlideSkillPanel(1);
        break;
    case Wire(BoardEvent::ButtonClose):
        if (CGameApp* app = GetGameApp())
            if (GameFrameServices* frame = app->GetMainFrame()) frame->PostClose();
        break;
    case Wire(UiEvent::BoardResultOk):
        PrepareNextRound();
        break;
    case Wire(BoardEvent::NextRound):
        StartNextRound();
        break;
    case Wire(BoardEvent::VolumePanelBlur): {
        // p2 is the input record's copy: the pointer position when the focus went.
        const auto* input = reinterpret_cast<const InputState*>(ev->p2);
        Sound().OnVolumePanelBlur(input ? input->x : -1, input ? input->y : -1);
        break;
    }
    case Wire(BoardEvent::MusicSlider):
        Sound().OnMusicSlider();
        break;
    case Wire(BoardEvent::EffectSlider):
        Sound().OnEffectSlider();
        break;
    default:
        break;
    }
    return 1;
}
