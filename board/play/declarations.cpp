// The declarations after a waiting discard: the second group of declaration buttons and the seat
// pictures, the analyses behind them (which discard waits, the tiles of a ting or koudajiang
// declaration, the dance's shown tiles, whether a declared player may gang) and the automatic
// moves of a player who has declared.
#include <algorithm>

#include "app/core/game_app.h"
#include "board/board_visibility.h"
#include "board/kwzp_board.h"
#include "board/model/table_snapshot.h"
#include "board/play/declarations.h"
#include "rules/analysis/declaration_analysis.h"
#include "engine/core/picture_entity.h"
#include "engine/widgets/button.h"
#include "rules/gamedata/kwzp_game_data.h"

namespace {

// Own slots the analyses walk: 0 holds the drawn tile, 0..13 are the standing places.
constexpr int kLastSlot = 18;
constexpr int kLastStandingPlace = 13;
// The first honour tile id, where the dance puts pairs it need not show.
constexpr int kFirstHonourTile = 108;
constexpr int kLastHonourTile = 135;
// HuRecord fan words that mark a pairs hand (seven pairs, the dragon and the wind kinds).
constexpr int kPairsFans[3] = {FAN_QI_DUI, FAN_LONG_QI_DUI, FAN_FENG_QI_DUI};

// Being visible and taking input are set apart: a button can be shown yet refuse clicks, as the
// ting button does when ting is barred. A null button is skipped, since the controls may not have
// been made.
void ShowButton(Button* b, bool active, bool enabled) {
    if (!b) return;
    if (active)
        b->Activate();
    else
        b->Deactivate();
    b->SetInputEnabledNotify(enabled);
    b->Refresh();
}

// Meld slots may carry a minus sign; the index is the plain value, so -12 and 12 both give 12.
int MeldIndex(int32_t slot) { return slot < 0 ? -slot : slot; }

// The order counts too: 3, 6 and 6, 3 are different lists. The callers compare lists drawn from
// one and the same analysis.
bool SameList(const std::vector<int32_t>& a, const std::vector<int32_t>& b) { return a == b; }

bool PairsHand(const HuRecord& r) {
    for (int fan : kPairsFans)
        if (r.fans[fan] > 0) return true;
    return false;
}

// A four-of-a-kind is not shown when the hand waits on one tile as a pairs hand.
void TakeQuads(DeclarationAnalysis& a, const HuRecord& r, size_t waits) {
    if (waits != 1 || !PairsHand(r)) return;
    for (int m = 0; m < MeldCount(r); ++m) {
        const MeldEntry& e = r.melds[m];
        if (e.type != MELD_QUAD) continue;
        const int k = MeldIndex(e.slots[0]);
        if (a.CountAt(k) >= 4) a.AddAt(k, -4);
    }
}

}  // namespace

// ---- controls ----

void DeclarationController::CreateDeclareControls() {
    // Nothing is made without an object module, which is why ShowButton and PlayDeclareEffect test
    // their pointers. The controls start hidden, and two buttons of the same name differ by their
    // command.
    if (!m_board.GetObjectModule()) return;
    auto button = [this](const char* name, uint32_t command) {
        Button* b = m_board.CreateButton(name, command);
        if (b) {
            b->SetZ(11.0);
            b->Deactivate();
            b->Refresh();
        }
        return b;
    };
    auto picture = [this](const char* name, double z) {
        PictureEntity* p = m_board.MakePicture(name);
        if (p) {
            p->SetZ(z);
            p->Deactivate();
            p->Refresh();
        }
        return p;
    };
    m_board.m_btnTing = button("btn_tingpai", Wire(BoardEvent::OpeningTingYes));
    m_board.m_btnCancelTing = button("btn_cancelTingpai", Wire(BoardEvent::OpeningTingNo));
    for (int seat = 0; seat < kSeats; ++seat) picture("听牌", 52001.0);
    for (int seat = 0; seat < kSeats; ++seat) picture("听牌小", 52001.0);
    for (int seat = 0; seat < kSeats; ++seat) {
        picture("听牌", 52002.0);
        m_board.m_seatObjects[0][seat] = picture("动画底", 52001.0);
    }
    for (int seat = 0; seat < kSeats; ++seat) picture("听牌小", 52001.0);
    m_board.m_btnTing2 = button("btn_tingpai", Wire(BoardEvent::DeclareTing));
    m_board.m_ting2GroupState = 0;
    m_board.m_btnCancelTing2 = button("btn_cancelTingpai", Wire(BoardEvent::DeclareCancel));
    static const char* const kEffects[4] = {"碰", "杠", "听", "吃"};
    // Row 0 of m_seatObjects holds the backdrops and rows 1 to 4 these pictures, so the kind given
    // to PlayDeclareEffect is the row itself: 3 gives 听.
    for (int kind = 0; kind < 4; ++kind)
        for (int seat = 0; seat < kSeats; ++seat)
            m_board.m_seatObjects[kind + 1][seat] = picture(kEffects[kind], 52002.0);
    for (int seat = 0; seat < kSeats; ++seat) {
        picture("跳舞", 52001.0);
        picture("跳舞小", 52001.0);
    }
    m_board.m_btnTiaowuAuto = button("btn_tiaowu_auto", Wire(BoardEvent::DeclareDance));
    m_board.m_tiaowuGroupState = 0;
    m_board.m_btnTiaowuManual = button("btn_tiaowu_shouxuan", Wire(BoardEvent::DeclareDiscardA));
    m_board.m_btnKouDaJiang = button("btn_koudajiang", Wire(BoardEvent::Koudajiang));
}

// Gives the point in front of a seat where its effect plays, measured inward from the edges of the
// table. In an 800 by 600 area at 0, 0 with m2 = 60 and m24 = 20, seat 1 gets 400, 102 and seat 3
// gets 400, 505. Another seat number gives 0, 0, and either pointer may be null.
void DeclarationController::GetDeclareEffectPoint(int seat, int* x, int* y) {
    const EntityRect r = m_board.Geometry().GetMainGameRect();
    const int L = r.left, T = r.top, R = r.right, B = r.bottom, W = R - L, H = B - T;
    const int m2 = m_board.Geometry().GetMetrics()[1], m22 = m_board.Geometry().GetMetrics()[21],
              m24 = m_board.Geometry().GetMetrics()[23],
              m28 = m_board.Geometry().GetMetrics()[27];  // metrics are named from m1
    int px = 0, py = 0;
    switch (seat) {
    case 0:
        px = L + m2 + m2 / 3 + m22 + 35, py = T + H / 2;
        break;
    case 1:
        px = L + W / 2, py = T + m2 / 2 + m24 + 52;
        break;
    case 2:
        px = L + W - 52 - m2 - m2 / 3 - m28, py = T + H / 2;
        break;
    case 3:
        px = L + W / 2, py = B - m2 - 35;
        break;
    default:
        break;
    }
    if (x) *x = px;
    if (y) *y = py;
}

// The two arguments carry the answers of CheckDeclarationDiscard. The claim row gives way to these
// buttons until HideDeclareButtons brings it back.
void DeclarationController::ShowDeclareButtons(int kouDaJiangAllowed, int tingBarred) {
    // A replay shows the recorded round: its viewer declares nothing.
    if (CGameApp* app = m_board.GetGameApp(); app && app->IsReplayMode()) return;
    ShowButton(m_board.m_btnTing2, true, tingBarred == 0);
    ShowButton(m_board.m_btnTiaowuAuto, false, true);
    // The manual button is left without input, and MarkCountedTiles reads that state: unless
    // UpdateManualDanceButton enables it, the whole standing hand is shown.
    ShowButton(m_board.m_btnTiaowuManual, false, false);
    ShowButton(m_board.m_btnCancelTing2, true, true);
    ShowButton(m_board.m_btnKouDaJiang, true, kouDaJiangAllowed != 0);
    m_board.ClaimRow().ShowClaimButtonRow(0);
    // An open volume panel moves off the declarations.
    m_board.PlaceVolumePanel();
}

void DeclarationController::HideDeclareButtons() {
    for (Button* b : {m_board.m_btnTing2, m_board.m_btnTiaowuAuto, m_board.m_btnTiaowuManual, m_board.m_btnCancelTing2,
                      m_board.m_btnKouDaJiang})
        SetShown(b, false);
    m_board.ClaimRow().ShowClaimButtonRow(1);
}

// Cancelling still discards: the tile that opened the choice is thrown with 0, where the
// declarations throw it with 1. An m_declareTile of -1 means that no tile is waiting for this.
void DeclarationController::CancelDeclareMarks() {
    m_board.m_shownFlags.fill(0);
    m_board.SetSelectionMode(0);
    m_board.HandTiles().ClearTileMarks();
    m_board.Hand().RefreshSeatTiles(3);
    if (m_board.m_declareTile != -1) m_board.DiscardTile(m_board.m_declareTile, 0);
}

// Plays for a declared hand: it takes a win, else passes, else lays out a flower or throws the
// drawn tile. It goes on only at the own turn or while the pass, hu or gang button is on.
void DeclarationController::AutoDeclaredMove() {
    if (m_board.IsLookOn() || !OwnDeclared(true)) return;
    if (m_board.Clock().GetClockTarget() != 6 && !m_board.ClaimRow().ClaimButtonOn(5) &&
        !m_board.ClaimRow().ClaimButtonOn(4) && !m_board.ClaimRow().ClaimButtonOn(2))
        return;
    // The first call counts to 1 and returns, the second acts, so the move comes with a delay of
    // one tick.
    if (++m_board.m_autoTicks < 2) return;
    m_board.m_autoTicks = 0;
    // Hu is tried before pass, because both buttons can be on at once and a pass would give the
    // win away.
    if (m_board.ClaimRow().ClaimButtonOn(4)) {
        m_board.OnHuClicked();
        return;
    }
    if (m_board.ClaimRow().ClaimButtonOn(5)) {
        m_board.OnPassClicked();
        return;
    }
    if (!m_board.HandTiles().IsDrawnTilePresent(3)) return;
    int p = m_board.Hand().CountOwnFlowers() > 0 ? m_board.Hand().FindOwnFlower() : m_board.ChooseDiscard();
    CKwzpCardLayer* t = m_board.Hand().HandTile(3, p);
    // The tile is tested again because the slot may come from ChooseDiscard and not from
    // FindOwnFlower.
    if (t && PresentStanding(t) && m_board.Tiles().IsFlower(t->m_tile))
        m_board.LayOutFlower(p);
    else
        m_board.DiscardAt(0);  // a declared hand keeps its wait: the drawn tile goes
}

void DeclarationController::ShowTingMark(int seat, int status) {
    // Status 32 is the one that shows the mark; others leave the seat untouched. The picture is
    // made once for a seat and then used again.
    if (status != 32 || !m_board.ValidSeat(seat)) return;
    if (!m_board.m_seatEffects[seat]) m_board.m_seatEffects[seat] = m_board.MakePicture("ting");
    SceneEntity* mark = m_board.m_seatEffects[seat];
    if (mark) m_board.PlaceSeatEffect(seat);
}

// ---- hand summaries ----

int DeclarationController::CountOwnGangs() {
    int n = 0;
    for (int k = kLastSlot; k >= 1; --k)
        if (CKwzpCardLayer* t = m_board.Hand().HandTile(3, k); t && t->m_meldKind == 2) ++n;
    return n / 4;
}

namespace {

// Suits held by the own melds and standing tiles that are no joker and not in a chi.
int CountSuits(CKwzpBoard* b, DeclarationAnalysis& a, int firstSlot, int skipTile) {
    int counts[3] = {};
    for (int k = kLastSlot; k >= firstSlot; --k) {
        CKwzpCardLayer* t = b->Hand().HandTile(3, k);
        // Kind 4 is a standing tile marked as shown (see ToggleShownMark) and still counts for its
        // suit.
        if (!t || t->m_meldKind == 3 || t->m_meldKind > 4 || t->m_meldKind < 0) continue;
        // The exact tile id is left out, so other tiles of its kind still count.
        if (skipTile >= 0 && t->m_tile == skipTile) continue;
        if (b->Tiles().IsJoker(t->m_tile)) continue;
        const int shape = a.Shape(a.Index(t->m_tile));
        if (shape >= 0 && shape < 3) ++counts[shape];
    }
    return (counts[0] > 0) + (counts[1] > 0) + (counts[2] > 0);
}

}  // namespace

int DeclarationController::HasAtMostTwoSuits() {
    DeclarationAnalysis a(m_board.MyChair(), m_board.Tiles().JokerTile1(), m_board.Tiles().JokerTile2());
    return CountSuits(&m_board, a, 1, -1) <= 2 ? 1 : 0;
}

// Judges the hand as it would be after throwing the given tile. The drawn tile in slot 0 then
// stays in the hand, unless it is the one thrown, so the walk starts at 0 and not at 1 as in
// HasAtMostTwoSuits.
int DeclarationController::HasAtMostTwoSuitsWithout(int tile) {
    DeclarationAnalysis a(m_board.MyChair(), m_board.Tiles().JokerTile1(), m_board.Tiles().JokerTile2());
    return CountSuits(&m_board, a, 0, tile) <= 2 ? 1 : 0;
}

// The stricter test on the same tiles as HasAtMostTwoSuits; a hand without a suited tile passes as
// well.
int DeclarationController::HasOneSuit() {
    DeclarationAnalysis a(m_board.MyChair(), m_board.Tiles().JokerTile1(), m_board.Tiles().JokerTile2());
    return CountSuits(&m_board, a, 1, -1) <= 1 ? 1 : 0;
}

int DeclarationController::HasOneSuitWithout(int tile) {
    DeclarationAnalysis a(m_board.MyChair(), m_board.Tiles().JokerTile1(), m_board.Tiles().JokerTile2());
    return CountSuits(&m_board, a, 0, tile) <= 1 ? 1 : 0;
}

// Tells which suits the own peng and gang melds hold, one decimal digit for a suit: melds in the
// first and third suit give 101, however many there are.
int DeclarationController::GetMeldSuitDigits() {
    DeclarationAnalysis a(m_board.MyChair(), m_board.Tiles().JokerTile1(), m_board.Tiles().JokerTile2());
    int counts[3] = {};
    for (int k = kLastSlot; k >= 1; --k) {
        CKwzpCardLayer* t = m_board.Hand().HandTile(3, k);
        if (!t || (t->m_meldKind != 1 && t->m_meldKind != 2) || m_board.Tiles().IsJoker(t->m_tile)) continue;
        const int shape = a.Shape(a.Index(t->m_tile));
        if (shape >= 0 && shape < 3) ++counts[shape];
    }
    int digits = 0;
    if (counts[0]) digits += 1;
    if (counts[1]) digits += 10;
    if (counts[2]) digits += 100;
    return digits;
}

// Sets up an analysis with the facts of the own hand: laid gangs, meld suits, suit limits and a
// word of the table snapshot, 0 without game data. The counts come back cleared, and the caller
// adds the tiles of the hand it wants judged. The result is null when the own chair is not 0 to 3,
// so callers must test it.
std::unique_ptr<DeclarationAnalysis> DeclarationController::MakeAnalysis(int twoSuits, int oneSuit) {
    const int my = m_board.MyChair();
    if (my < 0 || my > 3) return nullptr;
    auto a = std::make_unique<DeclarationAnalysis>(my, m_board.Tiles().JokerTile1(), m_board.Tiles().JokerTile2());
    CKwzpGameData* gd = m_board.GetGameData();
    const int ganSe =
        gd ? kwzp_record::ReadWord(gd->GetTableSnapshot(), kwzp_record::SNAPSHOT_BYTES, 4 * kwzp_record::RI_GANSE) : 0;
    a->Prepare(CountOwnGangs(), GetMeldSuitDigits(), twoSuits, oneSuit, ganSe);
    a->Clear();
    return a;
}

// Flag and meld kind change together: a shown tile is kind 4, a hidden one kind 0 again. It is
// meant for standing tiles, because a tile in a laid meld would lose its meld kind.
void DeclarationController::ToggleShownMark(int slot) {
    CKwzpCardLayer* t = m_board.Hand().HandTile(3, slot);
    if (!t || slot < 0 || slot >= static_cast<int>(m_board.m_shownFlags.size())) return;
    m_board.m_shownFlags[slot] = m_board.m_shownFlags[slot] ? 0 : 1;
    t->m_meldKind = m_board.m_shownFlags[slot] ? 4 : 0;
    if (m_board.m_shownFlags[slot]) t->m_direction = 1;
    t->Apply();
}

// ---- analyses ----
void DeclarationController::UpdateManualDanceButton(int tile) {
    Button* button = m_board.m_btnTiaowuManual;
    if (!button) return;
    bool anyMarked = false;
    auto a = MakeAnalysis(HasAtMostTwoSuitsWithout(tile), HasOneSuitWithout(tile));
    if (a) {
        for (int k = 1; k <= kLastSlot; ++k) {
            CKwzpCardLayer* t = m_board.Hand().HandTile(3, k);
            if (!t) continue;
            if (PresentStanding(t)) a->Add(t->m_tile);
            if (k < static_cast<int>(m_board.m_shownFlags.size()) && m_board.m_shownFlags[k]) {
                anyMarked = true;
                const int index = a->Index(t->m_tile);
                if (index) ++a->Revealed()[size_t(index)];
            }
        }
    }
    int x = 0, y = 0;
    // The marked tiles must make whole melds of a waiting hand to be shown alone.
    button->SetInputEnabledNotify(anyMarked && a && a->BestScore(&x, &y) > 0);
}

// Asks whether the hand waits once the tile in this slot is thrown. Returns 1 if so and then fills
// both flags; on 0 they keep the caller's values, so the caller must set them beforehand.
int DeclarationController::CheckDeclarationDiscard(int slot, int* kouDaJiangAllowed, int* tingBarred) {
    if (m_board.IsLookOn()) return 0;
    CKwzpCardLayer* held = m_board.Hand().HandTile(3, slot);
    if (!held) return 0;
    const int tile = held->m_tile;
    const int my = m_board.MyChair();
    if (Declared(CKwzpBoard::DECL_TING, my) || Declared(CKwzpBoard::DECL_DANCE, my)) return 0;
    auto a = MakeAnalysis(HasAtMostTwoSuitsWithout(tile), HasOneSuitWithout(tile));
    if (!a) return 0;
    // The slot is left out and not the kind, so a second tile like it still counts.
    for (int k = 0; k <= kLastSlot; ++k)
        if (k != slot && PresentStanding(m_board.Hand().HandTile(3, k))) a->Add(m_board.Hand().HandTile(3, k)->m_tile);
    int x = 0, y = 0;
    if (a->BestScore(&x, &y) <= 0) return 0;
    // With x = 1 and y = 0 koudajiang is allowed and ting stays open; with x = 1 and y = 1
    // koudajiang is allowed and ting barred; another x gives 0 for both.
    const int kou = x == 1 ? 1 : 0, barred = x == 1 && y == 1 ? 1 : 0;
    if (kouDaJiangAllowed) *kouDaJiangAllowed = kou;
    if (tingBarred) *tingBarred = barred;
    return 1;
}

// Disables the standing tiles first and then frees those whose discard makes the hand wait.
// Without an analysis they stay disabled.
void DeclarationController::MarkTingTiles() {
    for (int k = 0; k <= kLastStandingPlace; ++k)
        if (CKwzpCardLayer* t = m_board.Hand().HandTile(3, k); PresentStanding(t)) t->m_disabled = 1;
    auto a = MakeAnalysis(HasAtMostTwoSuits(), HasOneSuit());
    if (a) {
        std::vector<int32_t> standing;
        for (int k = 0; k <= kLastSlot; ++k)
            if (PresentStanding(m_board.Hand().HandTile(3, k)))
                standing.push_back(m_board.Hand().HandTile(3, k)->m_tile);
        const std::vector<int32_t> waiting = a->WaitingDiscards(standing);
        for (int k = 0; k <= kLastSlot; ++k) {
            CKwzpCardLayer* t = m_board.Hand().HandTile(3, k);
            if (PresentStanding(t) && std::find(waiting.begin(), waiting.end(), t->m_tile) != waiting.end())
                t->m_disabled = 0;
        }
    }
    // This comes after the freeing, so a forbidden kind stays disabled even when its discard would
    // make the hand wait.
    DisableForbiddenKinds();
    if (Declared(CKwzpBoard::DECL_EARLY_TING, m_board.MyChair())) m_board.HandTiles().ClearTileMarks();
}

void DeclarationController::DisableForbiddenKinds() {
    for (int32_t forbidden : m_board.m_forbiddenTiles) {
        // An entry of -1 is skipped and does not end the list, so gaps do no harm. The comparison
        // below is by kind, which catches the other copies of a forbidden tile too.
        if (forbidden == -1 || !m_board.Tiles().ValidTile(forbidden)) continue;
        const int kind = m_board.Tiles().TileToIndex(forbidden);
        for (int k = 0; k <= kLastStandingPlace; ++k)
            if (CKwzpCardLayer* t = m_board.Hand().HandTile(3, k);
                PresentStanding(t) && m_board.Tiles().TileToIndex(t->m_tile) == kind)
                t->m_disabled = 1;
    }
}

// Clears the former marks, marks the tiles for ting, enters mode 7 and then throws the tile that
// opened the choice, with 1 for a declaration. The clearing must come first, or marks of an
// earlier choice would mix with the new ones.
void DeclarationController::BeginTingDeclaration() {
    m_board.m_shownFlags.fill(0);
    m_board.HandTiles().ClearTileMarks();
    m_board.Hand().RefreshSeatTiles(3);
    m_board.SetSelectionMode(0);
    MarkTingTiles();
    m_board.Hand().RefreshSeatTiles(3);
    m_board.SetSelectionMode(7);
    for (int kind = 1; kind <= 5; ++kind) {
        // The state is read before the button goes off; the other way round would store 0 for a
        // claim that was on offer.
        m_board.m_claimOptions[kind].offered = m_board.ClaimRow().ClaimButtonOn(kind) ? 1 : 0;
        m_board.ClaimRow().ShowClaimButton(kind, 0);
    }
    HideDeclareButtons();
    if (m_board.m_declareTile >= 0) m_board.DiscardTile(m_board.m_declareTile, 1);
}

// Keeps the order of BeginTingDeclaration, in mode 10, but the marks made here choose the tiles to
// be shown.
void DeclarationController::BeginKouDaJiang() {
    m_board.ClearRevealedMarks();
    MarkKouDaJiangTiles();
    m_board.SetSelectionMode(10);
    for (int kind = 1; kind <= 5; ++kind) {
        m_board.m_claimOptions[kind].offered = m_board.ClaimRow().ClaimButtonOn(kind) ? 1 : 0;
        m_board.ClaimRow().ShowClaimButton(kind, 0);
    }
    HideDeclareButtons();
    if (m_board.m_declareTile >= 0) m_board.DiscardTile(m_board.m_declareTile, 1);
}

namespace {

// Fills the counts from the standing tiles of own slots 1..18 (the drawn tile is never shown).
void FillShowable(CKwzpBoard* b, DeclarationAnalysis& a) {
    a.Clear();
    for (int k = 1; k <= kLastSlot; ++k)
        if (CKwzpCardLayer* t = b->Hand().HandTile(3, k); PresentStanding(t)) a.Add(t->m_tile);
}

}  // namespace

// The tiles still counted are the ones shown: each standing tile of a counted kind is marked,
// one per count; without the manual pick every standing tile is shown.
namespace {

// A marked tile uses up one count: with 2 left of a kind and three standing, the first two slots
// are marked and the third is not. Toggling happens only on a difference, so a tile marked already
// keeps its mark.
void MarkCountedTiles(CKwzpBoard* b, DeclarationAnalysis& a) {
    for (int k = 1; k <= kLastSlot; ++k) {
        CKwzpCardLayer* t = b->Hand().HandTile(3, k);
        if (!PresentStanding(t)) continue;
        const int index = a.Index(t->m_tile);
        const bool keep = a.CountAt(index) > 0;
        if (keep) a.AddAt(index, -1);
        if (keep != (b->m_shownFlags[k] != 0)) b->Declare().ToggleShownMark(k);
    }
    if (b->m_btnTiaowuManual && b->m_btnTiaowuManual->IsInputEnabled()) return;
    for (int k = 1; k <= kLastSlot; ++k)
        if (PresentStanding(b->Hand().HandTile(3, k)) && b->m_shownFlags[k] != 1) b->Declare().ToggleShownMark(k);
}

}  // namespace

// Starts from the standing tiles, takes out what need not be shown and marks the rest. Runs and
// triplets go, except one run on the wait, then pairs, then the quads of a pairs hand.
void DeclarationController::MarkKouDaJiangTiles() {
    auto a = MakeAnalysis(HasAtMostTwoSuits(), HasOneSuit());
    if (!a) return;
    FillShowable(&m_board, *a);
    HuRecord r;
    std::vector<int32_t> waits;
    a->List(&r, &waits, true);
    // Without a wait the marks stay as they are; the next line needs a first entry.
    if (waits.empty()) return;
    const int k0 = a->Index(waits[0]);
    bool kept = false;
    for (int m = 0; m < MeldCount(r); ++m) {
        const MeldEntry& e = r.melds[m];
        if (e.type != MELD_RUN && e.type != MELD_TRIPLET) continue;
        const int k[3] = {MeldIndex(e.slots[0]), MeldIndex(e.slots[1]), MeldIndex(e.slots[2])};
        if (!a->CountAt(k[0]) || !a->CountAt(k[1]) || !a->CountAt(k[2])) continue;
        // With a first wait of 7, the run 6-7-8 is kept and a second run 7-8-9 is taken out, since
        // just one run is held back.
        if (e.type == MELD_RUN && !kept && (k[0] == k0 || k[1] == k0 || k[2] == k0)) {
            kept = true;  // the run that makes the wait is shown
            continue;
        }
        for (int i : k) a->AddAt(i, -1);
    }
    for (int m = 0; m < MeldCount(r); ++m) {
        const MeldEntry& e = r.melds[m];
        if (e.type != MELD_PAIR) continue;
        const int k[2] = {MeldIndex(e.slots[0]), MeldIndex(e.slots[1])};
        // A count may drop below 0 here: a pair with one tile in the hand goes from 1 to -1.
        // MarkCountedTiles marks for counts above 0 and treats the rest alike.
        if (k[0] > 37 || k[1] > 37 || a->CountAt(k[0]) < 0 || a->CountAt(k[1]) < 0) continue;
        a->AddAt(k[0], -1);
        a->AddAt(k[1], -1);
    }
    TakeQuads(*a, r, waits.size());
    MarkCountedTiles(&m_board, *a);
}

// Reduces the tiles to be shown step by step: it takes out one meld, asks the analysis again and
// keeps the change if the waits are the same. Pairs are then tried as honours in the same way.
void DeclarationController::AutoSelectDanceTiles() {
    auto a = MakeAnalysis(HasAtMostTwoSuits(), HasOneSuit());
    if (!a) return;
    FillShowable(&m_board, *a);
    HuRecord r;
    std::vector<int32_t> w0;
    int best = a->List(&r, &w0, false);
    // Melds that do not change the wait need not be shown.
    for (bool again = true; again;) {
        again = false;
        for (int m = 0; m < MeldCount(r) && !again; ++m) {
            const MeldEntry& e = r.melds[m];
            const int k[3] = {MeldIndex(e.slots[0]), MeldIndex(e.slots[1]), MeldIndex(e.slots[2])};
            if (e.type == MELD_RUN) {
                if (!a->CountAt(k[0]) || !a->CountAt(k[1]) || !a->CountAt(k[2])) continue;
            } else if (e.type == MELD_TRIPLET) {
                // The three indexes of a triplet are one kind, so that kind needs three tiles,
                // where a run needs one of each.
                if (a->CountAt(k[0]) < 3) continue;
            } else {
                continue;
            }
            for (int i : k) a->AddAt(i, -1);
            HuRecord r2;
            std::vector<int32_t> w1;
            const int score = a->List(&r2, &w1, false);
            // Beside 6-7, waiting on 5 and 8, a run 1-2-3 can go. In 3-4-5-6-7, waiting on 2, 5
            // and 8, the run 3-4-5 cannot, since 6-7 alone loses the 2.
            if (score > 0 && SameList(w1, w0)) {
                best = score;
                // The search starts again on the new reading, whose melds may be grouped
                // differently. An accepted change takes three tiles away, so the search comes to
                // an end.
                r = r2;
                again = true;
            } else {
                // The failed trial is undone, so the next meld is tested against the same hand.
                for (int i : k) a->AddAt(i, 1);
            }
        }
    }
    // Pairs that any honour pair could stand for are shown as honours, while the score holds.
    int h = kFirstHonourTile;
    for (bool again = true; again && h <= kLastHonourTile;) {
        again = false;
        for (int m = 0; m < MeldCount(r) && !again; ++m) {
            const MeldEntry& e = r.melds[m];
            const int k = MeldIndex(e.slots[0]);
            if (e.type != MELD_PAIR || k > 30 || a->CountAt(k) < 2) continue;
            const int honour = a->Index(h);
            // The swap keeps the number of tiles. When it stands, the pair's own kind has two
            // counts fewer, so the first pass of MarkCountedTiles finds less of it to mark.
            a->AddAt(k, -2);
            a->AddAt(honour, 2);
            HuRecord r2;
            std::vector<int32_t> w1;
            const int score = a->List(&r2, &w1, false);
            if (score >= best && score > 0 && SameList(w1, w0)) {
                r = r2;
                ++h;
                again = h <= kLastHonourTile;
            } else {
                a->AddAt(honour, -2);
                a->AddAt(k, 2);
            }
        }
    }
    TakeQuads(*a, r, w0.size());
    MarkCountedTiles(&m_board, *a);
}

// A gang needs four tiles of the kind with the player, laid ones included. The fourth tile for a
// peng passes at once, a shown tile of the kind forbids the gang, and an undeclared hand is free;
// a declared hand must keep its wait.
int DeclarationController::IsGangAllowed(int tile) {
    auto a = MakeAnalysis(HasAtMostTwoSuits(), HasOneSuit());
    if (!a) return 0;
    const int kind = a->Index(tile);
    if (!kind) return 0;
    for (int k = 0; k <= kLastSlot; ++k)
        if (CKwzpCardLayer* t = m_board.Hand().HandTile(3, k); t && t->m_present) a->Add(t->m_tile);
    if (a->CountAt(kind) != 4) return 0;
    // The first count took in laid melds. From here on standing tiles alone count, so a peng with
    // its fourth tile in the hand gives 1.
    a->Clear();
    for (int k = 0; k <= kLastSlot; ++k) {
        CKwzpCardLayer* t = m_board.Hand().HandTile(3, k);
        if (!t) continue;
        if (k < static_cast<int>(m_board.m_shownFlags.size()) && m_board.m_shownFlags[k]) {
            const int i = a->Index(t->m_tile);
            if (i) ++a->Revealed()[size_t(i)];
        }
        if (PresentStanding(t)) a->Add(t->m_tile);
    }
    if (a->CountAt(kind) == 1) return 1;  // the fourth tile joins an exposed peng
    for (int k = 1; k <= kLastSlot; ++k) {
        CKwzpCardLayer* t = m_board.Hand().HandTile(3, k);
        if (PresentStanding(t) && m_board.m_shownFlags[k] && a->Index(t->m_tile) == kind) return 0;
    }
    const int my = m_board.MyChair();
    if (!Declared(CKwzpBoard::DECL_TING, my) && !Declared(CKwzpBoard::DECL_DANCE, my) &&
        !Declared(CKwzpBoard::DECL_TING_TABLE, my))
        return 1;
    // A declared hand may gang only when the wait stays as it is.
    std::vector<int32_t> v3, v0;
    // Four standing tiles become 3 and then 0, the hand before and after the gang. For 4-4-4-5
    // beside complete melds the waits are 3, 5 and 6; with the 4s gone it waits on 5 alone, so the
    // lists differ and the gang is refused.
    a->AddAt(kind, -std::min(1, a->CountAt(kind)));
    a->List(nullptr, &v3, false, 0);
    a->AddAt(kind, -std::min(3, a->CountAt(kind)));
    a->List(nullptr, &v0, false, 0);
    return SameList(v3, v0) ? 1 : 0;
}

bool DeclarationController::OwnChairMarked() {
    const int my = m_board.MyChair();
    if (my < 0 || my > 3) return false;
    for (const auto& marks : m_board.m_revealMarks)
        if (marks[my]) return true;
    return false;
}

// ---- the declaration marks (the round's tables and the snapshot's copy) ----

namespace {

// The seat effect of a claim or declaration: the picture over its turning backdrop, then both fade.
constexpr double kEffectPictureZ = 52002.0, kEffectPictureRaise = 60002.0, kEffectBackdropZ = 60001.0;
constexpr double kEffectTurnStep = 36.0, kEffectTurnEnd = 180.0, kEffectFadeStep = 0.036;

// The snapshot's byte of a declaration mark's first chair.
size_t MarkByte(int mark) {
    using namespace kwzp_record;
    // The order is that of the mark numbers, the same index as the rows of m_revealMarks.
    static const size_t at[4] = {SN_AUTO_DISCARD, SN_FIRST_READY, SN_SECOND_READY, SN_CHAIR_MARKS};
    return at[mark & 3];
}

}  // namespace

// A mark or chair out of range reads as not declared, so callers may pass MyChair without checking
// it.
int DeclarationController::Declared(int mark, int chair) {
    if (mark < 0 || mark > 3 || chair < 0 || chair > 3) return 0;
    return m_board.m_revealMarks[mark][chair];
}

// The board's table and the snapshot are written together; with the board alone changed,
// LoadDeclarations would bring the old value back. A word has four bytes, so chair 2 lies 8 bytes
// after chair 0.
void DeclarationController::SetDeclared(int mark, int chair, int value) {
    if (mark < 0 || mark > 3 || chair < 0 || chair > 3) return;
    m_board.m_revealMarks[mark][chair] = value;
    if (CKwzpGameData* gd = m_board.GetGameData())
        kwzp_record::WriteWord(gd->GetTableSnapshot(), kwzp_record::SNAPSHOT_BYTES, MarkByte(mark) + 4 * chair, value);
}

bool DeclarationController::OwnDeclared(bool withEarly) {
    const int my = m_board.MyChair();
    return Declared(CKwzpBoard::DECL_TING, my) || Declared(CKwzpBoard::DECL_DANCE, my) ||
           Declared(CKwzpBoard::DECL_TING_TABLE, my) || (withEarly && Declared(CKwzpBoard::DECL_EARLY_TING, my));
}

// Replaces the board's marks, forbidden tiles and revealed counts with those of the snapshot;
// without game data they stay as they are. The counts hold 64 words for a chair: chair 2, entry 5
// is word 133, at byte 532 of that table.
void DeclarationController::LoadDeclarations() {
    CKwzpGameData* gd = m_board.GetGameData();
    if (!gd) return;
    using namespace kwzp_record;
    const uint8_t* snap = gd->GetTableSnapshot();
    auto at = [&](size_t byte) { return ReadWord(snap, SNAPSHOT_BYTES, byte); };
    for (int m = 0; m < 4; ++m)
        for (int c = 0; c < 4; ++c) m_board.m_revealMarks[m][c] = at(MarkByte(m) + 4 * c);
    for (int i = 0; i < 64; ++i) m_board.m_forbiddenTiles[i] = at(SN_KEEP_LIST + 4 * i);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 64; ++i) m_board.m_revealedCounts[c][i] = at(SN_CHECK_COUNTS + 4 * (64 * c + i));
}

void DeclarationController::PlayDeclareEffect(int chair, int kind) {
    if (kind < 1 || kind > 4 || chair < 0 || chair > 3) return;
    const int seat = m_board.Seats().ChairToSeat(chair);
    if (!m_board.ValidSeat(seat)) return;
    PictureEntity* backdrop = m_board.m_seatObjects[0][seat];
    PictureEntity* picture = m_board.m_seatObjects[kind][seat];
    // The pictures come with the declaration controls; without them there is nothing to play.
    if (!backdrop || !picture) return;
    int x = 0, y = 0;
    GetDeclareEffectPoint(seat, &x, &y);
    // Actions still running from an earlier effect are cancelled first; an old fade would
    // otherwise go on dimming the pictures just set back to full alpha.
    m_board.CancelObjectActions(picture->GetId());
    m_board.CancelObjectActions(backdrop->GetId());
    picture->MoveTo(x, y);
    picture->SetAlpha(1.0);
    // Raised from the depth it was made with, so that repeated effects do not climb for ever.
    picture->SetZ(kEffectPictureZ + kEffectPictureRaise);
    backdrop->MoveTo(x, y);
    backdrop->SetAlpha(1.0);
    backdrop->SetZ(kEffectBackdropZ);
    const uint32_t period = m_board.GetMinActionPeriod();
    m_board.BeginGroup();
    m_board.SetActiveLater(picture, true, nullptr);
    m_board.SetActiveLater(backdrop, true, nullptr);
    m_board.NextGroup();
    m_board.RotateTo(backdrop, kEffectTurnStep, kEffectTurnEnd, period, nullptr);
    m_board.NextGroup();
    const ObjectEvent done = MakeObjectEvent(m_board.GetId(), Wire(BoardEvent::DeclareEffectEnd), 0, 0);
    m_board.FadeTo(picture, -kEffectFadeStep, 0.0, period, nullptr);
    // The end event hangs on the backdrop's fade alone, so that one effect does not send it twice.
    m_board.FadeTo(backdrop, -kEffectFadeStep, 0.0, period, &done);
    m_board.EndGroup();
}
