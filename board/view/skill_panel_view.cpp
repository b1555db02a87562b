/*
 * Builds the board's control panel and volume panel once, then moves the control panel between its
 * tucked and its slid-in place. The widgets live in the board's fields, so creation has to come
 * before showing or sliding; without the panel nothing is moved. A slide reports its end through a
 * board event, and a slide in also starts the timer for the tuck event. The overlap test with the
 * own name plate decides both whether the first show slides and where a slide in stops.
 */
#include "board/view/skill_panel_view.h"

#include <algorithm>

#include "app/core/game_app.h"
#include "board/board_visibility.h"
#include "board/hud/mahjong_player_board.h"
#include "board/mahjong_board.h"
#include "board/view/hand_view.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/button.h"

namespace {

// The slid-in panel tucks itself away after this long.
constexpr uint32_t kTuckDelayMs = 10000;
constexpr double kVolumePanelZ = 10100.0;
// Pixels between the raised panel and the own row's top.
constexpr double kRowGap = 4.0;

}  // namespace

// Running it again adds what is still missing. The buttons come first because the panels attach
// them, and that happens only while a panel is new.
void SkillPanelView::CreateControlPanel() {
    // The field is passed by reference, so the new button lands in the board's own member and an
    // existing one is kept.
    auto button = [this](Button*& member, const char* picture, uint32_t ev) {
        if (!member) member = m_board.CreateButton(picture, ev);
    };
    button(m_board.m_btnAutoPlay, "btn_AutoPlay", Wire(BoardEvent::ButtonAutoplay));
    button(m_board.m_btnVolume, "btn_Volume", Wire(BoardEvent::ButtonVolume));
    button(m_board.m_btnMusicSwitch, "btn_VolumeOn", Wire(BoardEvent::ButtonMusicSwitch));
    button(m_board.m_btnEffectSwitch, "btn_VolumeOn", Wire(BoardEvent::ButtonEffectSwitch));
    button(m_board.m_btnSort, "btn_Sort", Wire(BoardEvent::ButtonSort));
    button(m_board.m_btnHideSkill, "btn_HideSkill", Wire(BoardEvent::ButtonHideSkill));
    button(m_board.m_btnShowSkill, "btn_ShowSkill", Wire(BoardEvent::ButtonShowSkill));

    if (!m_board.m_skillPanel) {
        m_board.m_skillPanel = m_board.MakeSurface("bit_skillbk");
        if (m_board.m_skillPanel) {
            // Named as the table's other panels: it stays on the table and covers nothing.
            m_board.m_skillPanel->SetName("SkillPanel");
            m_board.m_skillPanel->SetTopMost();
            m_board.m_skillPanel->SetZ(9999.0);
            // SlideSkillPanel glides only the panel; the attached buttons have to follow it.
            m_board.m_skillPanel->AttachComponent(m_board.m_btnAutoPlay, CF_FOLLOW_ALL);
            m_board.m_skillPanel->AttachComponent(m_board.m_btnVolume, CF_FOLLOW_ALL);
            m_board.m_skillPanel->AttachComponent(m_board.m_btnSort, CF_FOLLOW_ALL);
            m_board.m_skillPanel->AttachComponent(m_board.m_btnHideSkill, kSkillToggleFollowFlags);
            m_board.m_skillPanel->AttachComponent(m_board.m_btnShowSkill, kSkillToggleFollowFlags);
        }
    }
    // An existing volume panel ends the function here, which also keeps its sliders from being
    // made twice.
    if (!m_board.m_btnVolume || m_board.m_volumePanel) return;
    m_board.m_volumePanel = m_board.MakeSurface("bit_volumebk");
    if (!m_board.m_volumePanel) return;
    m_board.m_volumePanel->SetTopMost();
    // Above the table's buttons (z 10000): the lottery button in the same corner must not cover it.
    m_board.m_volumePanel->SetZ(kVolumePanelZ);
    // Three layers: panel at 10100, sliders at 10101, switches at 10102.
    for (Button* b : {m_board.m_btnMusicSwitch, m_board.m_btnEffectSwitch})
        if (b) b->SetZ(kVolumePanelZ + 2);
    // The panel takes the focus when shown; losing it (a click elsewhere) closes the panel.
    m_board.m_volumePanel->SetFocusable(true);
    m_board.m_volumePanel->BindEvent(EVT_FOCUS_LOST, m_board.GetId(), Wire(BoardEvent::VolumePanelBlur), 0, 0);
    m_board.m_volumePanel->AttachComponent(m_board.m_btnMusicSwitch, CF_FOLLOW_ALL);
    m_board.m_volumePanel->AttachComponent(m_board.m_btnEffectSwitch, CF_FOLLOW_ALL);
    struct SliderPlace {
        SceneEntity** member;
        uint32_t event;
        double dx, dy;
    };
    const SliderPlace sliders[2] = {{&m_board.m_musicSlider, Wire(BoardEvent::MusicSlider), 56, 151},
                                    {&m_board.m_effectSlider, Wire(BoardEvent::EffectSlider), 160, 151}};
    for (const SliderPlace& p : sliders) {
        SceneEntity* slider = m_board.Sound().MakeVolumeSlider(p.event);
        if (!slider) continue;
        *p.member = slider;
        slider->SetZ(kVolumePanelZ + 1);
        // Placed from the panel's present corner before it is attached: with the panel's left at
        // 200 the music slider goes to x 256 and the effect slider to x 360.
        slider->MoveTo(m_board.m_volumePanel->GetLeft() + p.dx, m_board.m_volumePanel->GetTop() + p.dy);
        m_board.m_volumePanel->AttachComponent(slider, CF_FOLLOW_ALL);
    }
}

void SkillPanelView::ShowControlPanel() {
    // A looker-on never gets the panel. The ask button stays away in a random table room; without
    // an app object it is shown.
    if (m_board.IsLookOn()) {
        CGameApp* app = m_board.GetGameApp();
        if (!(app && app->IsRandomTableRoom())) SetShown(m_board.m_btnAskCardView, true);
        return;
    }
    // A panel already active is left alone, so a repeated call starts neither a second slide nor a
    // second timer.
    if (!m_board.m_skillPanel || m_board.m_skillPanel->IsActive()) return;
    SetShown(m_board.m_skillPanel, true);
    SetShown(m_board.m_btnHideSkill, false);
    SetShown(m_board.m_btnShowSkill, true);
    if (!SlidInMeetsOwnPlate()) {
        SlideSkillPanel(1);
        return;
    }
    const EntityRect r = m_board.Geometry().GetBoardRect();
    const double w = m_board.m_skillPanel->GetWidth(), h = m_board.m_skillPanel->GetHeight();
    // Leaves 40 pixels of the panel on the board: at width 200 the centre is 60 left of the
    // board's edge and the right side 40 inside it. SlideSkillPanel(0) ends at the same point, so
    // both formulas must change together.
    PlaceAt(m_board.m_skillPanel, r.left - w / 2 + 40, r.bottom - h / 2 + 2);
}

// Tests the corner place, not the panel's present one, so the answer is the same before, during
// and after a slide. A missing or inactive plate counts as no overlap.
bool SkillPanelView::SlidInMeetsOwnPlate() const {
    auto* plate = dynamic_cast<CMahjongPlayerBoard*>(m_board.GetPlayerBoard(kSeats - 1));
    SurfaceEntity* own = plate && plate->IsActive() ? plate->GetBackground() : nullptr;
    if (!own || !m_board.m_skillPanel) return false;
    const EntityRect r = m_board.Geometry().GetBoardRect();
    const double w = m_board.m_skillPanel->GetWidth(), h = m_board.m_skillPanel->GetHeight();
    // Where the slide ends (see SlideSkillPanel).
    const double left = r.left, right = r.left + w, top = r.bottom - h + 2, bottom = r.bottom + 2;
    // Strict comparisons: edges that merely touch do not overlap.
    return own->GetLeft() < right && own->GetRight() > left && own->GetTop() < bottom && own->GetBottom() > top;
}

void SkillPanelView::SlidInCentre(double* x, double* y) const {
    const EntityRect r = m_board.Geometry().GetBoardRect();
    const double w = m_board.m_skillPanel ? m_board.m_skillPanel->GetWidth() : 0.0;
    const double h = m_board.m_skillPanel ? m_board.m_skillPanel->GetHeight() : 0.0;
    *x = r.left + w / 2;
    *y = r.bottom - h / 2 + 2;
    // The corner is already written as the answer; only an overlap with the plate changes it, and
    // then only y.
    if (!SlidInMeetsOwnPlate()) return;
    // Above the own row (a lifted tile included), where its left end and the own melds leave the
    // board's left part free.
    EntityRect hand{};
    m_board.Hand().GetHandRect(kSeats - 1, &hand);
    *y = std::min(*y, hand.top - kRowGap - h / 2);
}

void SkillPanelView::SlideSkillPanel(int show) {
    // Auto-play is switched off before the panel test, so this happens on a slide in either
    // direction and even without a panel.
    if (m_board.m_autoPlay) m_board.ToggleAutoPlay();
    if (!m_board.m_skillPanel) return;
    const EntityRect r = m_board.Geometry().GetBoardRect();
    const double w = m_board.m_skillPanel->GetWidth(), h = m_board.m_skillPanel->GetHeight();
    double x = r.left - w / 2 + 40, y = r.bottom - h / 2 + 2;
    if (show) SlidInCentre(&x, &y);
    const ObjectEvent done =
        MakeObjectEvent(m_board.GetId(), show ? Wire(BoardEvent::SkillSlidIn) : Wire(BoardEvent::SkillSlidOut), 0, 0);
    // The target is cut to whole pixels. The event sent at the end differs by direction.
    m_board.GlideTo(m_board.m_skillPanel, static_cast<int32_t>(x), static_cast<int32_t>(y), 10.0, 1.0, 0.0, &done);
    if (!show) return;
    const ObjectEvent tuck = MakeObjectEvent(m_board.GetId(), Wire(BoardEvent::TuckPanel), 0, 0);
    // The delay runs from the start of the slide, not from its end.
    m_board.StartTimer(kTuckDelayMs, &tuck);
}

// Exactly one of the two is asked to show, whatever the flag.
void SkillPanelView::SwapSkillButtons(int flag) {
    SetShown(m_board.m_btnShowSkill, flag != 0);
    SetShown(m_board.m_btnHideSkill, flag == 0);
}
