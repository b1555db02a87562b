/*
 * Draws one tile as a picture with an attached shadow, plus a throw plate and a joker cover that
 * are made on first need. Other code sets the plain fields such as place, seat, index and face;
 * Apply then turns them into a picture, a position, a depth and visibility. The picture has to be
 * chosen before the position, because the placement is computed from the picture's current size.
 * CKwzpCardLayer replaces the choice of picture and adds the cover, while Apply and the geometry
 * stay shared. Mouse events go to the object named "MainGame" with the tile's own pointer
 * attached.
 */
#include "board/view/card_layer.h"

#include <algorithm>
#include <string>

#include "app/core/game_app.h"
#include "board/mahjong_board.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/graphics/image_descriptor.h"
#include "rules/gamedata/kwzp_game_data.h"
#include "rules/tiles/tile_ids.h"

namespace {

constexpr uint32_t EVT_TILE_LOOK_ENTER = 80001115, EVT_TILE_LOOK_LEAVE = 80001116, EVT_TILE_ENTER = 80001117,
                   EVT_TILE_LEAVE = 80001118, EVT_TILE_RDOWN = 80001123, EVT_TILE_RDRAG = 80001124,
                   EVT_TILE_RUP = 80001125;
constexpr uint32_t kPictureFlag = 0x4000;

// A missing board or app counts as not looking on.
bool LookingOn(CMahjongBoard* board) {
    CGameApp* app = board ? board->GetGameApp() : nullptr;
    return app && app->IsLookOn();
}

}  // namespace

// Builds the parts that every tile needs. The first picture is a placeholder until SelectPicture
// chooses one from the fields.
void CMahjongCardLayer::CreatePictures() {
    PictureInfo info;
    GetPictureInfo(&info, "1366_largecard", 0);
    m_picture = CreatePicture(&info);
    if (m_picture) SetInner(m_picture, CF_FOLLOW_ALL);

    PictureInfo shadow;
    GetPictureInfo(&shadow, "shadow", 0);
    // Kept because ShowChoice resizes the surface but still offsets it by the height of the
    // original picture.
    m_shadowHeight = shadow.height;
    m_shadow =
        CreateSurface(shadow.width > 0 ? shadow.width : 1, shadow.height > 0 ? shadow.height : 1, kTileColourKey);
    if (m_shadow) {
        if (shadow.image) m_shadow->DrawPicture(&shadow, 0, 0, 0, 0, 0.0, 1.0);
        if (m_picture) {
            // One step below the picture, so the shadow stays behind its tile.
            m_shadow->SetZ(m_picture->GetZ() - 1.0);
            m_picture->AttachComponent(m_shadow, CF_FOLLOW_ALL);
        }
    }

    // The throw plate is made when the tile is first thrown: most tiles never are.

    SceneEntity* board = FindObjectByName("MainGame");
    // Without the board object there is nobody to receive the events, so the tile stays unbound.
    if (!board || !m_picture) return;
    const uint32_t target = board->GetId();
    const intptr_t self = reinterpret_cast<intptr_t>(this);
    // A watcher gets separate enter and leave codes and no right-button events.
    if (LookingOn(m_board)) {
        m_picture->BindEvent(EVT_MOUSE_ENTER, target, EVT_TILE_LOOK_ENTER, self, 0);
        m_picture->BindEvent(EVT_MOUSE_LEAVE, target, EVT_TILE_LOOK_LEAVE, self, 0);
        return;
    }
    m_picture->BindEvent(EVT_MOUSE_ENTER, target, EVT_TILE_ENTER, self, 0);
    m_picture->BindEvent(EVT_MOUSE_LEAVE, target, EVT_TILE_LEAVE, self, 0);
    m_picture->BindEvent(EVT_RBUTTON_DOWN, target, EVT_TILE_RDOWN, self, 0);
    m_picture->BindEvent(EVT_RBUTTON_UP, target, EVT_TILE_RUP, self, 0);
    m_picture->BindEvent(EVT_RDRAG, target, EVT_TILE_RDRAG, self, 0);
}

void CMahjongCardLayer::OnCreate() { CreatePictures(); }

// Makes the plate once and returns the same one afterwards; null without a picture. It is not
// attached to the picture, so Apply has to move, show and hide it separately.
SurfaceEntity* CMahjongCardLayer::ThrowPlate() {
    if (m_throwBack || !m_picture) return m_throwBack;
    PictureInfo plate;
    GetPictureInfo(&plate, "throw_cardbk", 0);
    m_throwBack = CreateSurface(plate.width > 0 ? plate.width : 1, plate.height > 0 ? plate.height : 1, kTileColourKey);
    if (m_throwBack) {
        if (plate.image) m_throwBack->DrawPicture(&plate, 0, 0, 0, 0, 0.0, 1.0);
        // Just below the 3000 that Apply gives a thrown tile.
        m_throwBack->SetZ(2999.0);
    }
    return m_throwBack;
}

uint32_t CMahjongCardLayer::HandleEvent(const ObjectEvent* ev) {
    if (ev && ev->code == EVT_TILE_REAPPLY) {
        // The busy state ends before the tile is laid out again from its present fields.
        m_busy = 0;
        Apply();
        return 1;
    }
    return VisualObject::HandleEvent(ev);
}

int CMahjongCardLayer::CurrentTier() {
    const EntityRect r = m_board ? m_board->Geometry().GetBoardRect() : EntityRect{};
    return TierForView(GetViewWidth(), r.right - r.left, r.bottom - r.top);
}

double CMahjongCardLayer::PictureWidth() { return m_picture ? m_picture->GetWidth() : 0.0; }
double CMahjongCardLayer::PictureHeight() { return m_picture ? m_picture->GetHeight() : 0.0; }

// Gathers the fields for the geometry functions. Width and height come from the picture as it is
// now, so the result is right only after SelectPicture; margins and scale are those last stored by
// Apply and ShowChoice.
TilePlacement CMahjongCardLayer::MakePlacement() {
    TilePlacement p;
    const EntityRect r = m_board ? m_board->Geometry().GetBoardRect() : EntityRect{};
    p.left = r.left;
    p.top = r.top;
    p.right = r.right;
    p.bottom = r.bottom;
    p.w = PictureWidth();
    p.h = PictureHeight();
    p.index = m_index;
    p.groupSize = m_groupSize;
    p.seat = m_seat;
    p.meldKind = m_meldKind;
    p.claimedPlace = m_claimedPlace;
    p.selected = m_selected != 0;
    p.hover = m_hover != 0;
    p.disabled = m_disabled != 0;
    p.scale = m_scale;
    p.edgeMargin = m_edgeMargin;
    p.sideMargin = m_sideMargin;
    p.innerMargin = m_innerMargin;
    p.topMargin = m_topMargin;
    p.bottomGap = m_bottomGap;
    p.metrics = m_board ? m_board->Geometry().GetMetrics() : TierMetrics(800);
    p.handSize = m_board ? m_board->GetHandSize() : 14;
    return p;
}

TilePoint CMahjongCardLayer::GetWallPosition() { return tilegeo::Wall(MakePlacement()); }
TilePoint CMahjongCardLayer::GetThrownPosition() {
    const TilePoint over = tilegeo::Thrown(MakePlacement());
    // The other seats use the plain position, which also serves as the fallback when no free spot
    // is found for the top seat.
    if (m_seat != 1 || !m_board) return over;
    // Over its rows the plate would hide the top seat's newest discards and its wall.
    SceneEntity* hand = m_board->Clock().ClockHand();
    SceneEntity* panel = m_board->InfoPanel().m_infoSurface;
    // The plate as shown, at least as large as it is sized for its tile.
    const double plateW = std::max(m_throwBack ? m_throwBack->GetWidth() : 0.0, PictureWidth() + kThrowPlateMargin);
    const double plateH = std::max(m_throwBack ? m_throwBack->GetHeight() : 0.0, PictureHeight() + kThrowPlateMargin);
    // A clock or panel that does not exist yet counts as having no size.
    return m_board->Geometry().PlaceTopThrown(plateW, plateH, hand ? hand->GetWidth() : 0.0,
                                              hand ? hand->GetHeight() : 0.0, panel ? panel->GetWidth() : 0.0,
                                              panel ? panel->GetHeight() : 0.0, over);
}
TilePoint CMahjongCardLayer::GetDiscardPosition() { return tilegeo::Discard(MakePlacement()); }
TilePoint CMahjongCardLayer::GetLaidDownPosition() { return tilegeo::LaidDown(MakePlacement()); }
int32_t CMahjongCardLayer::GetMeldOrigin(int seat) { return tilegeo::MeldOrigin(seat, MakePlacement()); }

// Not a pure query: where the geometry asks for another size, the picture is resized here.
TilePoint CMahjongCardLayer::GetHandPosition() {
    TilePoint p = tilegeo::Hand(MakePlacement());
    if (p.resized && m_picture) m_picture->SetSize(p.w, p.h);
    return p;
}

void CMahjongCardLayer::MoveToPoint(const TilePoint& p) { MoveTo(static_cast<double>(p.x), static_cast<double>(p.y)); }

void CMahjongCardLayer::HideThrowPlate() {
    if (!m_throwBack) return;
    m_throwBack->Deactivate();
    m_throwBack->Refresh();
}

// Lays the tile out anew from its fields, so it must be called after they change. Branches that
// hide the tile return early, since the end of the method activates it.
void CMahjongCardLayer::Apply() {
    // A temporary placement serves to compute the margins for the view height, which MakePlacement
    // then reads from the members.
    TilePlacement margins;
    tilegeo::SetMarginsForViewHeight(margins, GetViewHeight());
    m_sideMargin = margins.sideMargin;
    m_innerMargin = margins.innerMargin;
    m_topMargin = margins.topMargin;
    m_edgeMargin = margins.edgeMargin;
    m_bottomGap = margins.bottomGap;
    SetAlpha(1.0);
    // Takes back the joker colour key that ShowChoice may have set for an earlier picture.
    if (m_picture) m_picture->SetColourKey(kTileColourKey);

    switch (m_place) {
    case PLACE_WALL:
        SelectPicture();
        MoveToPoint(GetWallPosition());
        // A wall tile uses the depth BuildWall gave it; in the places below, the geometry's depth
        // overwrites m_depth.
        SetZ(static_cast<double>(m_depth));
        break;
    case PLACE_HAND:
    case PLACE_DISCARD:
    case PLACE_LAID_DOWN: {
        // Only a hand tile is hidden here for not being present; a discarded or laid-down tile is
        // shown regardless of that field.
        if (m_place == PLACE_HAND && !m_present) {
            Deactivate();
            Refresh();
            HideThrowPlate();
            return;
        }
        SelectPicture();
        const TilePoint p = m_place == PLACE_HAND      ? GetHandPosition()
                            : m_place == PLACE_DISCARD ? GetDiscardPosition()
                                                       : GetLaidDownPosition();
        m_depth = p.depth;
        MoveToPoint(p);
        SetZ(static_cast<double>(m_depth));
        break;
    }
    case PLACE_THROWN: {
        if (!m_present) {
            Deactivate();
            Refresh();
            HideThrowPlate();
            return;
        }
        SelectPicture();
        // Sized first: the tile's place follows its plate's size.
        if (ThrowPlate())
            m_throwBack->Resize(static_cast<int32_t>(PictureWidth()) + kThrowPlateMargin,
                                static_cast<int32_t>(PictureHeight()) + kThrowPlateMargin);
        const TilePoint p = GetThrownPosition();
        MoveToPoint(p);
        SetZ(3000.0);
        // The plate is centred on the same point as the tile.
        if (m_throwBack) {
            m_throwBack->MoveTo(static_cast<double>(p.x), static_cast<double>(p.y));
            m_throwBack->Activate();
            m_throwBack->Refresh();
        }
        break;
    }
    // Any other place hides the tile, including PLACE_FREE, which Reset sets.
    default:
        Deactivate();
        Refresh();
        HideThrowPlate();
        return;
    }
    Activate();
    Refresh();
    // A tile moving from the thrown place to a discard row would otherwise leave its plate behind.
    if (m_place != PLACE_THROWN) HideThrowPlate();
}

// Resets the fields alone. What is on screen stays as it was until Apply runs, which then hides
// the tile because its place is PLACE_FREE.
void CMahjongCardLayer::Reset() {
    m_tile = kNoTile;
    m_faceShown = m_direction = m_standing = m_selected = m_busy = m_present = m_disabled = 0;
    m_claimedPlace = m_meldKind = 0;
    m_seat = -1;
    m_jokerMark = 0;
    m_depth = 0;
    m_index = -1;
    m_groupSize = 0;
    m_faded = m_hover = 0;
    m_place = PLACE_FREE;
}

void CMahjongCardLayer::ResetPicture() {
    if (!m_picture) return;
    PictureInfo info;
    GetPictureInfo(&info, (std::to_string(CurrentTier()) + "_largecard").c_str(), kResetFrame);
    m_picture->SetPicture(&info, true);
    m_picture->Refresh();
}

void CMahjongCardLayer::ShowChoice(const TilePictureChoice& c, bool mahjongChoice) {
    if (!m_picture) return;
    // With keep set, the present picture and opacity remain; the shadow and size steps below still
    // run.
    if (!c.keep) {
        PictureInfo info;
        GetPictureInfo(&info, c.name.c_str(), c.frame);
        m_picture->SetPicture(&info, true);
        SetAlpha(c.opacity);
    }
    if (m_shadow) {
        // Follows the new picture: 4 pixels wider than the tile and set against its lower edge.
        m_shadow->Resize(static_cast<int32_t>(PictureWidth()) + 4, 20);
        m_shadow->MoveTo(m_picture->GetX(), m_picture->GetBottom() - m_shadowHeight / 2 + 3);
    }
    if (mahjongChoice && c.jokerKey) m_picture->SetColourKey(kJokerColourKey);
    const int32_t V = GetViewWidth();
    // Views narrower than 1024 shrink the picture. The scale is stored as well, so that
    // MakePlacement can pass it on to the geometry.
    if (V < 1024) {
        const int32_t w = static_cast<int32_t>(PictureWidth()), h = static_cast<int32_t>(PictureHeight());
        const TileShrink shrink = TileShrinkFor(V, m_board && m_board->Geometry().IsSidePanelOpen());
        m_scale = shrink.Scale();
        m_picture->SetSize(shrink.Of(w), shrink.Of(h));
    }
}

// Leaves isJoker at its default; CKwzpCardLayer fills it in for hand tiles.
TilePictureFields CMahjongCardLayer::PictureFields() const {
    TilePictureFields f;
    f.tile = m_tile;
    f.faceShown = m_faceShown != 0;
    f.direction = m_direction;
    f.disabled = m_disabled != 0;
    f.faded = m_faded != 0;
    f.jokerMark = m_jokerMark != 0;
    f.meldKind = m_meldKind;
    f.seat = m_seat;
    f.place = m_place;
    return f;
}

void CMahjongCardLayer::SelectPicture() {
    // Works on a copy: changing meldKind here affects the picture alone, and m_meldKind still
    // decides the position.
    TilePictureFields f = PictureFields();
    // The mahjong layer has no revealed or cover pictures: its own choice for every place.
    if (f.place == PLACE_LAID_DOWN || (f.place == PLACE_HAND && f.seat == 3 && f.meldKind == 4)) f.meldKind = 1;
    ShowChoice(ChooseTilePicture(f, GetViewWidth(), CurrentTier()), true);
    if (m_picture) {
        m_picture->AddFlags(kPictureFlag);
        m_picture->Refresh();
    }
}

void CMahjongCardLayer::SetClickEvent(uint32_t code) {
    m_clickEvent = code;
    if (!m_picture) return;
    // The old binding goes first, so that one click does not send both the old and the new code.
    m_picture->UnbindEvent(EVT_CLICK);
    SceneEntity* board = FindObjectByName("MainGame");
    if (board) m_picture->BindEvent(EVT_CLICK, board->GetId(), code, reinterpret_cast<intptr_t>(this), 0);
}

// ---- this game's sprite ----

void CKwzpCardLayer::OnCreate() { CreatePictures(); }

// Made when the tile first shows as a joker in a hand: most tiles never do. A watcher shown the
// player's hand sees its jokers marked as the player does.
SurfaceEntity* CKwzpCardLayer::JokerCover() {
    // Reuses the cover once made; without a picture there is nothing to size or attach it to.
    if (m_jokerCover || !m_picture) return m_jokerCover;
    const int32_t w = static_cast<int32_t>(PictureWidth()), h = static_cast<int32_t>(PictureHeight());
    m_jokerCover = CreateSurface(w > 0 ? w : 1, h > 0 ? h : 1, kTileColourKey);
    if (!m_jokerCover) return nullptr;
    m_jokerCover->Clear();
    m_jokerCover->SetSize(PictureWidth(), PictureHeight());
    m_jokerCover->SetZ(m_picture->GetZ() + 1.0);
    // Attached to the picture, so the cover follows when Apply moves the tile after choosing its
    // picture.
    m_picture->AttachComponent(m_jokerCover, kCoverFollowFlags);
    return m_jokerCover;
}

void CKwzpCardLayer::SelectPicture() {
    TilePictureFields f = PictureFields();
    bool cover = false;
    // Joker status is worked out afresh for a hand tile, as it depends on the round's joker tiles
    // and rule flags, and cleared for a laid-down one. Elsewhere m_isJoker keeps its value, but
    // the picture choice does not receive it.
    if (m_place == PLACE_HAND) {
        m_isJoker = m_board ? (IsJokerTile(m_tile, m_board->Tiles().JokerTile1(), m_board->Tiles().JokerTile2(),
                                           m_board->GetRuleFlags()) != 0)
                            : 0;
        f.isJoker = m_isJoker != 0;
    } else if (m_place == PLACE_LAID_DOWN) {
        m_isJoker = 0;
    }
    const TilePictureChoice c = ChooseTilePicture(f, GetViewWidth(), CurrentTier());
    // The own face-up tiles with ids 0 to 143, whether plain or revealed. For these and for
    // laid-down tiles ShowChoice is told not to apply the joker colour key.
    const bool own = m_place == PLACE_HAND && m_seat == 3 && m_faceShown && m_tile >= 0 && m_tile < 144 &&
                     (m_meldKind == 0 || m_meldKind == 4);
    const bool mahjongChoice = !(m_place == PLACE_LAID_DOWN || own);
    ShowChoice(c, mahjongChoice);
    cover = m_place == PLACE_HAND && c.jokerCover;
    // Comes after ShowChoice because the cover copies the picture's final size.
    ShowJokerCover(cover);
    if (m_picture) {
        m_picture->AddFlags(kPictureFlag);
        m_picture->Refresh();
    }
}

void CKwzpCardLayer::ShowJokerCover(bool show) {
    // The cover is created only when it is to be shown; hiding one that was never made ends at the
    // null check below.
    if (show) JokerCover();
    m_coverShown = show && m_jokerCover != nullptr;
    if (!m_jokerCover) return;
    if (!show) {
        m_jokerCover->Clear();
        m_jokerCover->Deactivate();
        m_jokerCover->Refresh();
        return;
    }
    PictureInfo info;
    GetPictureInfo(&info, (std::to_string(CurrentTier()) + "_largecard_jokerCover").c_str(), 0);
    const int32_t w = static_cast<int32_t>(PictureWidth()), h = static_cast<int32_t>(PictureHeight());
    // Sized and drawn again each time it is shown, since the tier or the tile's size may have
    // changed. At least one pixel is kept each way.
    m_jokerCover->Resize(w > 0 ? w : 1, h > 0 ? h : 1);
    m_jokerCover->SetSize(w, h);
    m_jokerCover->Clear();
    if (info.image) m_jokerCover->DrawPicture(&info, 0, 0, 0, 0, 0.0, 1.0);
    if (m_picture)
        m_jokerCover->MoveTo(m_picture->GetLeft() + m_jokerCover->GetWidth() / 2,
                             m_picture->GetTop() + m_jokerCover->GetHeight() / 2);
    m_jokerCover->Activate();
    m_jokerCover->Refresh();
}
