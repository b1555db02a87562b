/*
 * Sorts the player's own hand behind an animation. SortHandAnimated lays the bar near the last
 * standing tile, starts the sparkle trail as a timed action and lets the bar glide to the first
 * tile. On its arrival OnSortBarArrived sorts the tiles and starts the bar's fade; the trail
 * watches the bar's alpha, ends itself when that drops, and OnSortTrailEnded then allows the next
 * sort. m_sortState blocks a second sweep in between, and CancelSort stops everything at once.
 */
#include "board/view/hand_sort_view.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "board/mahjong_board.h"
#include "engine/core/picture_entity.h"
#include "engine/core/timed_action.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/kernel/game_core.h"
#include "rules/gamedata/kwzp_game_data.h"

namespace {

// Sent to the board when the trail's action ends and when the bar reaches the first tile.
constexpr uint32_t kEvtTrailEnded = 80001160, kEvtBarArrived = 80001161;
// One sparkle per this many ms while the bar is visible.
constexpr uint32_t kEmitEveryMs = 5;

}  // namespace

// One sparkle of the trail.
struct SortParticle {
    // Null when no picture could be made; the particle still ages and is dropped like the others.
    PictureEntity* picture = nullptr;
    uint32_t birth = 0;
    uint32_t life = 1;
    // The starting point, which stays as it is: Update computes each position from it and the age,
    // so uneven steps add up no error.
    double x = 0.0, y = 0.0;
    double dx = 0.0, dy = 0.0;  // pixels per ms
};

// The three parts of a trail's step; SparkleStep calls them in the order Emit, Update, Finish with
// the same time.
class ParticleEmitter {
public:
    virtual ~ParticleEmitter() = default;
    virtual void Emit(uint32_t now, SortSparkleTrail& data) = 0;
    virtual void Update(uint32_t now, SortSparkleTrail& data) = 0;
    virtual void Finish(uint32_t now, SortSparkleTrail& data) = 0;
};

// What the trail's timed action works on (the board owns it while the trail runs).
struct SortSparkleTrail {
    CMahjongBoard* board = nullptr;
    PictureInfo particle;
    ParticleEmitter* emitter = nullptr;
    uint32_t lastEmission = 0;
    // Key of the next particle, raised by one for each, so the map runs in order of birth.
    uint32_t serial = 0;
    std::map<uint32_t, SortParticle> particles;
    // Set by Update; Finish then drops every particle and SparkleStep ends the action.
    bool done = false;

    void Remove(SortParticle& p) {
        if (p.picture) board->RemoveObject(p.picture, false);
        p.picture = nullptr;
    }
    // Removes the remaining pictures through the board, so the board must still be usable here
    // unless the map was emptied first, as ~HandSortView does.
    ~SortSparkleTrail() {
        for (auto& [n, p] : particles) Remove(p);
    }
};

namespace {

class SortSparkleEmitter : public ParticleEmitter {
public:
    void Emit(uint32_t now, SortSparkleTrail& d) override {
        // Whole 5 ms steps since the last emission: 33 ms give 6 sparkles.
        const uint32_t n = (now - d.lastEmission) / kEmitEveryMs;
        // Moved on even without a bar, so that time spent without one is not made up for by a
        // burst.
        d.lastEmission = now;
        SceneEntity* bar = d.board->HandSort().m_sortHandPicture;
        if (!bar) return;
        for (uint32_t i = 0; i < n; ++i) {
            SortParticle p;
            p.birth = now;
            // Spreads the sparkles from 25 pixels before to 24 after the bar's position, on both
            // axes.
            p.x = bar->GetX() + std::rand() % 50 - 25.0;
            p.y = bar->GetY() + std::rand() % 50 - 25.0;
            // Upwards at 0.100 to 0.149 pixels per ms, so a sparkle that lives 500 ms rises 50 to
            // 74.5 pixels.
            p.dy = -(std::rand() % 50 + 100) / 1000.0;
            // At least 1 ms: the fade divides by it.
            p.life = static_cast<uint32_t>(std::max(1, std::rand() % 1000));
            p.picture = d.board->CreatePicture(&d.particle);
            if (p.picture) {
                p.picture->MoveTo(p.x, p.y);
                p.picture->SetZ(1000000.0);
                p.picture->SetAlpha(bar->GetAlpha());
                p.picture->Activate();
                p.picture->Refresh();
            }
            d.particles.emplace(d.serial++, p);
        }
    }
    void Update(uint32_t now, SortSparkleTrail& d) override {
        SceneEntity* bar = d.board->HandSort().m_sortHandPicture;
        const double barAlpha = bar ? bar->GetAlpha() : 0.0;
        for (auto& [n, p] : d.particles) {
            const uint32_t age = now - p.birth;
            // Falls evenly from 1 to 0 over the life: at 250 of 1000 ms it is 0.75. An age past
            // the life gives 0 instead of a negative alpha.
            const double fade = p.life < age ? 0.0 : 1.0 - static_cast<double>(age) / p.life;
            if (!p.picture) continue;
            p.picture->MoveTo(p.x + age * p.dx, p.y + age * p.dy);
            // A sparkle is never more opaque than the bar, so the trail fades along with it.
            p.picture->SetAlpha(std::min(barAlpha, fade));
            p.picture->Refresh();
        }
        // The bar starts at alpha 1.0 and fades only after its arrival, so a lower value marks the
        // end. A missing bar counts as 0 and ends the trail at its first step.
        if (barAlpha < 0.9) d.done = true;
    }
    void Finish(uint32_t now, SortSparkleTrail& d) override {
        for (auto it = d.particles.begin(); it != d.particles.end();) {
            if (d.done || now - it->second.birth > it->second.life) {
                d.Remove(it->second);
                it = d.particles.erase(it);
            } else {
                ++it;
            }
        }
    }
};

// One emitter can serve any trail, because it has no fields; all that changes lies in
// SortSparkleTrail.
ParticleEmitter& SparkleEmitter() {
    static SortSparkleEmitter emitter;
    return emitter;
}

// The trail's step: emit, move and drop sparkles; ends (sending its event) once the bar has faded.
int32_t SparkleStep(SceneEntity* target, uint8_t*, GameCore* core, uint32_t) {
    auto* board = dynamic_cast<CMahjongBoard*>(target);
    // Answering 1 ends the action and 0 keeps it running; without a trail there is nothing left to
    // step.
    if (!board || !board->HandSort().m_sparkleTrail || !core) return 1;
    SortSparkleTrail& d = *board->HandSort().m_sparkleTrail;
    const uint32_t now = core->GetTime();
    d.emitter->Emit(now, d);
    d.emitter->Update(now, d);
    d.emitter->Finish(now, d);
    if (!d.done) return 0;
    // Frees the object behind d, so d must not be used after this.
    board->HandSort().m_sparkleTrail.reset();
    return 1;
}

}  // namespace

// Defined here because the header only declares SortSparkleTrail, and the delete needs the full
// type to run its destructor.
void HandSortView::SparkleTrailDelete::operator()(SortSparkleTrail* trail) const { delete trail; }

HandSortView::~HandSortView() {
    // The scene deletes the sparkles with the board's other children.
    if (m_sparkleTrail) m_sparkleTrail->particles.clear();
}

uint64_t HandSortView::StartParticleTrail(const PictureInfo& particle, const ObjectEvent* done) {
    if (!m_board.GetObjectModule()) return 0;
    m_sparkleTrail.reset();
    std::unique_ptr<SortSparkleTrail, SparkleTrailDelete> trail(new SortSparkleTrail);
    trail->board = &m_board;
    trail->particle = particle;
    trail->emitter = &SparkleEmitter();
    // From now on: counted from 0 the first step would make a sparkle per 5 ms of uptime.
    trail->lastEmission = m_board.NowMs();
    TimedAction* a = m_board.NewAction(&m_board, m_board.GetMinActionPeriod(), SparkleStep, done);
    if (!a) return 0;
    // Handed over before the action is posted, since SparkleStep ends at once when it finds no
    // trail.
    m_sparkleTrail = std::move(trail);
    return m_board.PostAction(a);
}

void HandSortView::SortHandAnimated() {
    // Comes before the checks, so auto-play is switched off even when no sort follows.
    if (m_board.m_autoPlay) m_board.ToggleAutoPlay();
    CKwzpGameData* gd = m_board.GetGameData();
    // A sweep starts only when none is under way, no meld is being picked and no standing tile is
    // disabled.
    if (!gd || !gd->TestStatusBit1() || m_sortState || m_board.GetSelectionMode() != 0 ||
        m_board.HandTiles().HasDisabledTile())
        return;
    const int last = m_board.Hand().GetLastStandingSlot(3);
    CKwzpCardLayer* lastTile = last >= 0 ? m_board.Hand().HandTile(3, last) : nullptr;
    if (!lastTile || !lastTile->IsActive()) return;
    m_board.Sound().PlayBoardSound("SndSort");
    const int m1 = m_board.Geometry().GetMetrics()[0],
              m2 = m_board.Geometry().GetMetrics()[1];  // own tile width and height
    if (m_sortHandPicture) {
        m_sortHandPicture->SetAlpha(1.0);
        m_sortHandPicture->MoveZ(10000.0);
        m_sortHandPicture->SetSize(3.0 * m1, m2);
        m_sortHandPicture->MoveTo(lastTile->GetLeft() + m1, lastTile->GetTop() + m2 / 4);
        m_sortHandPicture->Activate();
        m_sortHandPicture->Refresh();
    }
    m_sortState = 1;
    PictureInfo particle;
    m_board.GetPictureInfo(&particle, "bit_particular", 0);
    particle.width /= 5;
    const ObjectEvent ended = MakeObjectEvent(m_board.GetId(), kEvtTrailEnded, 0, 0);
    m_trailAction = StartParticleTrail(particle, &ended);
    // Slot 0 belongs to the drawn tile; without one the hand begins at slot 1.
    const int k = m_board.HandTiles().IsDrawnTilePresent(3) ? 0 : 1;
    CKwzpCardLayer* first = m_board.Hand().HandTile(3, k);
    const ObjectEvent arrived = MakeObjectEvent(m_board.GetId(), kEvtBarArrived, 0, 0);
    // Without a bar or a first tile there is no arrival to wait for, so the hand is sorted right
    // away.
    if (m_sortHandPicture && first)
        m_board.GlideTo(m_sortHandPicture, static_cast<int32_t>(first->GetLeft()),
                        static_cast<int32_t>(first->GetTop()) + m2 / 4, 5.0, 3.0, 0.0, &arrived);
    else
        OnSortBarArrived();
}

void HandSortView::OnSortBarArrived() {
    // Worked out again, because the drawn tile may have come or gone during the glide.
    const int k = m_board.HandTiles().IsDrawnTilePresent(3) ? 0 : 1;
    m_board.Hand().SortTileRange(m_board.m_handSlots[3], k, m_board.Hand().GetLastStandingSlot(3));
    m_board.Hand().RefreshSeatTiles(3);
    // This fade is also what ends the trail, through the alpha check in Update.
    if (m_sortHandPicture) m_board.FadeTo(m_sortHandPicture, -0.05, 0.0, 0, nullptr);
}

void HandSortView::OnSortTrailEnded() {
    m_sortState = 0;
    m_trailAction = 0;
}

void HandSortView::CancelSort() {
    // The action is stopped before the trail it works on is freed.
    if (m_trailAction) m_board.CancelActionNow(m_trailAction);
    m_trailAction = 0;
    m_sparkleTrail.reset();
    if (m_sortHandPicture) {
        // Stops the glide too, so that no later arrival sorts the hand.
        m_board.CancelObjectActionsNow(m_sortHandPicture->GetId());
        m_sortHandPicture->Deactivate();
        m_sortHandPicture->Refresh();
    }
    m_sortState = 0;
}

int HandSortView::CountSparkles() const {
    return m_sparkleTrail ? static_cast<int>(m_sparkleTrail->particles.size()) : 0;
}
