/*
 * Runs the match panel: title, own figure, rank digits, status line and ranking list. OnCreate
 * builds the parts and sets m_built, before which Layout does nothing; SetSize then places them
 * and redraws the name and figure. From there messages drive it: a ranking message rebuilds the
 * list from the host's table, and begin, tick and stop messages run a one-second clock. The clock
 * and the sign-up count write to the same status line. A part that could not be created stays
 * null, so the methods test their parts before use.
 */
#include "panels/lists/match_list_bar.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/notifications/game_notify.h"
#include "app/notifications/visit_data.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/kernel/game_core.h"
#include "engine/widgets/bitmap_font_text.h"
#include "engine/widgets/rich_text_markup.h"
#include "engine/widgets/widget_support.h"
#include "app/core/ui_events.h"
#include "panels/lists/match_list.h"
#include "panels/lists/match_list_host.h"

namespace {

constexpr const char* kMatchBarPicture = "SystemMatchListBar";
constexpr uint32_t kStatusFollow = 0x1980a2;
// The side panel's event for the user's own figure.
constexpr uint32_t kPortraitEvent = 19840401;

}  // namespace

// 3725 seconds are split into 01, 02 and 05 for hours, minutes and seconds. The round counts from
// 0 and is shown from 1, so round 0 reads 01; without a round the line starts with blanks instead.
std::string MatchClockLine(unsigned seconds, bool hasRound, int round) {
    const unsigned h = seconds / 3600, m = (seconds % 3600) / 60, s = seconds % 60;
    char line[256];
    if (hasRound)
        std::snprintf(line, sizeof line,
                      " <rgb=115,226,149>总第<rgb=198,255,10> %02lld <rgb=115,226,149>局   "
                      "比赛进行:<rgb=198,255,10>%02u小时%02u分%02u秒",
                      static_cast<long long>(round) + 1, h, m, s);  // the server's count may be the largest int
    else
        std::snprintf(line, sizeof line, "           <rgb=115,226,149>比赛进行:<rgb=198,255,10>%02u小时%02u分%02u秒", h,
                      m, s);
    return line;
}

std::string MatchSignUpLine(int count) {
    char line[160];
    std::snprintf(line, sizeof line, "    <rgb=115,226,149>本场比赛当前<rgb=255,255,255> %d <rgb=115,226,149>人报名。",
                  count);
    return line;
}

// ---- creation -------------------------------------------------------------------------------------

void CMatchListBar::OnCreate() {
    SetName("MatchListBar");
    PictureInfo bar;
    GetPictureInfo(&bar, kMatchBarPicture, 0);
    // Without the background picture nothing is built: the core is told, and m_built stays false,
    // so later Layout calls return at once.
    if (!bar.image) {
        if (GameCore* core = GetCore()) core->SendMessage(1010, 1002, 0, 0);
        return;
    }
    if (PictureEntity* inner = CreatePicture(&bar)) SetInner(inner, CF_FOLLOW_ALL);
    // Makes one digit display a layer above the bar, or returns null when it cannot be attached;
    // the unattached object has no parent and is deleted here.
    auto digits = [this](const char* picture, uint32_t flags) -> NumberText* {
        auto* d = new NumberText;
        AddChild(d);
        if (!d->IsAttached()) {
            delete d;
            return nullptr;
        }
        d->CreateDigits(picture, flags);
        d->SetZ(GetZ() + 1.0);
        return d;
    };
    m_pRankDigits = digits("digitUserRank", 4);
    m_pRestDigits = digits("digitUserRest", 1);
    PictureInfo division;
    GetPictureInfo(&division, "bitDivision", 0);
    m_pDivision = CreatePicture(&division);
    if (m_pDivision) m_pDivision->SetZ(GetZ() + 1.0);
    m_pPortrait = CreateSurface(48, 48, 0xFF00FF);
    if (m_pPortrait) {
        m_pPortrait->SetZ(GetZ() + 1.0);
        // The user id is read once and fixed into the bindings. The events go to the object named
        // SubSystem, not to this bar; if it is not found, the figure is shown but does not react.
        const int id = m_host ? m_host->GetUserId() : 0;
        if (SceneEntity* panel = FindObjectByName("SubSystem")) {
            for (uint32_t code : {EVT_LBUTTON_DOWN, EVT_RBUTTON_DOWN, EVT_HOVER})
                m_pPortrait->BindEvent(code, panel->GetId(), kPortraitEvent, id, 0);
        }
    }
    // The list shares the bar's host pointer, so its calls, copies and detail requests go to the
    // same place.
    m_pList = new CMatchList(m_host);
    AddChild(m_pList);
    if (m_pList->IsAttached()) {
        m_pList->Create(100, 50, 0x409, 0x200);
        m_pList->BuildMenu();
        m_pList->SetBackgroundColor(0xFF00FF);
        m_pList->Activate();
        m_pList->SetMaxFontSize(30);
        m_pList->SetFontSize(12);
        m_pList->SetTextColor(0);
    } else {
        delete m_pList;
        m_pList = nullptr;
    }
    m_pTitle = CreateSurface(bar.width, 40, 0xFF00FF);
    if (m_pTitle) {
        m_pTitle->SetZ(GetZ() + 1.0);
        m_pTitle->Activate();
    }
    m_pStatus = CreateSurface(230, 20, 0xFF00FF);
    if (m_pStatus) {
        m_pStatus->SetFont(12, 400, WIDGET_FACE);
        m_pStatus->SetTextColour(0xFFFF, 1.0);
        // The small step in depth puts the status text just in front of the title, or of the bar
        // when there is no title.
        m_pStatus->SetZ((m_pTitle ? m_pTitle->GetZ() : GetZ()) + 0.0001);
        m_pStatus->Activate();
        m_pStatus->Refresh();
        if (m_pTitle) m_pTitle->AttachComponent(m_pStatus, kStatusFollow);
    }
    // Set only after the parts have been made, so a SetSize that comes earlier does not lay out a
    // half-built panel.
    m_built = true;
    Layout();
}

// Accepts null, so callers can pass parts that were never created.
void CMatchListBar::Show(SceneEntity* e, bool on) {
    if (!e) return;
    if (on)
        e->Activate();
    else
        e->Deactivate();
    e->Refresh();
}

// ---- layout ---------------------------------------------------------------------------------------

void CMatchListBar::SetSize(double w, double h) {
    // The base class must take the new size first, because Layout reads the edges and the width
    // back from it.
    VisualObject::SetSize(w, h);
    Layout();
    // The panel has no start-up hook of its own: the name and the figure are drawn with its place.
    DrawMatchName();
    DrawOwnPortrait();
}

void CMatchListBar::Layout() {
    if (!m_built) return;
    const double left = GetLeft(), top = GetTop(), bottom = GetBottom(), cx = GetX();
    const int width = static_cast<int>(GetWidth());
    if (m_pTitle) {
        m_pTitle->MoveTo(cx, top + 30);
        m_pTitle->Refresh();
    }
    if (m_pStatus) {
        m_pStatus->MoveTo(cx, top + 67);
        m_pStatus->Refresh();
    }
    if (m_pPortrait) {
        m_pPortrait->Activate();
        m_pPortrait->MoveTo(left + 36, top + 120);
        m_pPortrait->Refresh();
    }
    PlaceRankDigits();
    // Leaves 6 on either side of the list. A bar narrower than 12 would give a negative width, so
    // the list then keeps its old place.
    const int W = width - 12;
    if (!m_pList || W < 0) return;
    // The position is the centre: 84 is half the height of 168, so the list ends 6 above the bar's
    // bottom edge.
    m_pList->MoveTo(cx, bottom - 6 - 84);
    m_pList->SetSize(W, 168);
    m_pList->SetZ(GetZ() + 10.0);
    m_pList->SetLineSpacing(0);
    m_pList->Refresh();
}

// Shows the rank alone or as a fraction over the number still in. It only places and shows the
// digits; their values are set by CountDigits, which RebuildList calls first.
void CMatchListBar::PlaceRankDigits() {
    const GameMatchRanking* ranking = m_host ? m_host->GetRanking() : nullptr;
    const double x0 = GetLeft() + 180, y0 = GetTop() + 125;
    if (!ranking || ranking->count <= 0) {
        Show(m_pRankDigits, false);
        Show(m_pDivision, false);
        Show(m_pRestDigits, false);
        return;
    }
    // The first entry is the player's own, and its state picks the form: -4, -2 and -1 show the
    // rank alone, other values the fraction.
    const int state = ReadMatchRankEntry(reinterpret_cast<const uint8_t*>(&ranking->entries[0])).state;
    if (state == -4 || state == -2 || state == -1) {
        if (m_pRankDigits) m_pRankDigits->MoveTo(x0, y0);
        Show(m_pRankDigits, true);
        Show(m_pDivision, false);
        Show(m_pRestDigits, false);
        return;
    }
    // The three parts step down to the right like a slanted fraction. With the bar's corner at 0,0
    // the rank is at 170,115, the stroke at 178,125 and the count at 185,127.
    if (m_pRankDigits) m_pRankDigits->MoveTo(x0 - 10, y0 - 10);
    if (m_pDivision) m_pDivision->MoveTo(x0 - 2, y0);
    if (m_pRestDigits) m_pRestDigits->MoveTo(x0 + 5, y0 + 2);
    Show(m_pRankDigits, true);
    Show(m_pDivision, true);
    Show(m_pRestDigits, true);
}

// Rolls from the value now shown to the target in about five steps: 3 to 28 is a gap of 25 and
// moves by 5. A gap under 5 would give a step of 0 and never arrive, so the step is then 1.
void CMatchListBar::CountDigits(NumberText* digits, int target) {
    if (!digits) return;
    digits->StopCount();
    // Taken in 64 bits, since the difference of two ints may not fit an int; a fifth of it does.
    const int64_t gap = static_cast<int64_t>(target) - digits->GetValue();
    int step = static_cast<int>((gap < 0 ? -gap : gap) / 5);
    if (step == 0) step = 1;
    digits->CountTo(target, step, 0, nullptr);
}

// Throws the old rows away and builds new ones, so the selection is lost with every ranking
// message. Without a host or a ranking the list ends up empty and the digits are hidden.
void CMatchListBar::RebuildList() {
    if (!m_pList) return;
    m_pList->Clear();
    PictureInfo row;
    GetPictureInfo(&row, "MatchListBlock", 0);
    // The picture is fetched only for its height; 24 stands in when it is missing.
    const int rowHeight = row.image ? row.height : 24;
    const GameMatchRanking* ranking = m_host ? m_host->GetRanking() : nullptr;
    // The count is the visit's, but never more than the table holds.
    const int count = ranking ? std::clamp(ranking->count, 0, kRankingSlots) : 0;
    // Despite its name this word is in use: it is the number the rest digits count to. At zero or
    // less the rank, the stroke and the count are all hidden.
    const int stillIn = ranking ? ranking->unused3[0] : 0;
    if (ranking && stillIn > 0 && count > 0) {
        const MatchRankRow own = ReadMatchRankEntry(reinterpret_cast<const uint8_t*>(&ranking->entries[0]));
        CountDigits(m_pRankDigits, own.rank);
        CountDigits(m_pRestDigits, stillIn);
        PlaceRankDigits();
    } else {
        Show(m_pRankDigits, false);
        Show(m_pDivision, false);
        Show(m_pRestDigits, false);
    }
    const int width = m_pList->GetTextWidth();
    for (int i = 0; i < count; ++i) {
        auto* block = new CMatchListBlock;
        m_pList->AddChild(block);
        // A row that cannot be attached is skipped. The index still moves on, so the styles of the
        // rows after it do not shift.
        if (!block->IsAttached()) {
            delete block;
            continue;
        }
        // Reading ranking here needs no null check: without one the count is 0 and the loop does
        // not run.
        const int style = MatchRowStyle(i, ranking->topFlag != 0, ranking->topCount);
        // The row binds its mouse events to the id given here, which must be the list's for
        // presses and hovering to reach it.
        block->Create(m_pList->GetId(), width > 0 ? width : 1, rowHeight,
                      reinterpret_cast<const uint8_t*>(&ranking->entries[i]), style);
        m_pList->AppendRow(block);
    }
    m_pList->ScrollToTop();
    m_pList->RelayoutAll();
    if (SurfaceEntity* canvas = m_pList->GetCanvas()) canvas->DrawBorder(0, 5);
    m_pList->Refresh();
}

// ---- title, figure and status ---------------------------------------------------------------------

void CMatchListBar::DrawMatchName() {
    if (!m_pTitle) return;
    m_pTitle->Clear();
    m_pTitle->SetTextColour(0x95e273, 1.0);
    const std::string name = m_host ? m_host->GetMatchName() : std::string();
    const int titleWidth = m_pTitle->GetSurfaceWidth();
    const int bytes = static_cast<int>(name.size());
    int perByte = 16;
    // Shrinks the font so a long name fits with 30 to spare. On a title 400 wide, 20 bytes keep 16
    // each and a size of 32; 30 bytes would need 480, so each gets 370 / 30 = 12 and the size is
    // 24. Bytes are counted, not characters.
    if (bytes > 0 && 16 * bytes > titleWidth - 30) perByte = (titleWidth - 30) / bytes;
    // A very long name, or a title narrower than 30, would otherwise give a size of zero or less.
    if (perByte < 1) perByte = 1;
    m_titleFontSize = perByte * 2;
    m_pTitle->SetFont(m_titleFontSize, 700, WIDGET_FACE);
    m_pTitle->DrawTextCentred(titleWidth / 2, 15, EscapeName(name));
    m_pTitle->Refresh();
}

void CMatchListBar::DrawOwnPortrait() {
    if (!m_pPortrait) return;
    // Cleared before the lookup, so a missing picture leaves the place blank instead of showing
    // the previous figure.
    m_pPortrait->Clear();
    const std::string picture = m_host ? m_host->GetOwnPortrait() : std::string();
    if (!picture.empty()) {
        PictureInfo info;
        GetPictureInfo(&info, picture.c_str(), 0);
        if (info.image) m_pPortrait->DrawPicture(&info, 0, 0, 48, 48, 0.0, 1.0);
    }
    m_pPortrait->Refresh();
}

// Draws the line run by run, each in its own colour, moving x by the width of the run before. The
// line is stored even when there is no surface. It does not refresh: the callers do, after adding
// what else they draw.
void CMatchListBar::DrawStatus(const std::string& line) {
    m_statusLine = line;
    if (!m_pStatus) return;
    m_pStatus->Clear();
    int x = 0;
    for (const MarkupRun& run : ParseRgbMarkup(line)) {
        if (run.text.empty()) continue;
        m_pStatus->SetTextColour(run.colour, 1.0);
        m_pStatus->DrawTextAt(x, 4, EscapeRichText(run.text));
        x += MatchRunWidth(run.text, 12);
    }
}

// ---- clock ----------------------------------------------------------------------------------------

void CMatchListBar::StartClock() {
    // Counting starts at zero here, so a caller that wants another start must set the seconds
    // after this call.
    m_nSeconds = 0;
    // One clock at a time: a resume followed by a start ran two timers.
    if (m_clockAction) CancelAction(m_clockAction);
    const ObjectEvent tick = MakeObjectEvent(GetId(), UIE_MATCHLIST_TICK, 0, 0);
    m_clockAction = RepeatEvent(1000, -1, &tick);
}

// Picks up a match already running. The host's word is minus the seconds elapsed: -95 sets the
// clock to 95, and the first tick shows 96. Zero or more means the match has not begun, and the
// clock is left as it is.
void CMatchListBar::ResumeClock() {
    const int word = m_host ? m_host->GetElapsedWord() : 0;
    if (word >= 0) return;
    StartClock();
    // Widened before the sign is turned, because the smallest int has no positive counterpart.
    m_nSeconds = static_cast<unsigned>(-static_cast<int64_t>(word));
}

void CMatchListBar::StopClock() {
    if (m_clockAction) CancelAction(m_clockAction);
    // Zero marks that no clock runs, so a second stop or the next start does not cancel an old
    // action again.
    m_clockAction = 0;
}

void CMatchListBar::OnClockTick() {
    // Counted before drawing, so a fresh clock first shows one second. The round is asked for on
    // every tick and follows the match without a message of its own.
    ++m_nSeconds;
    int round = 0;
    const bool hasRound = m_host && m_host->GetOwnRound(&round);
    DrawStatus(MatchClockLine(m_nSeconds, hasRound, round));
    if (m_pStatus) {
        m_pStatus->SetTextColour(0x426e11, 1.0);
        // The two strokes side by side make a divider. They come after DrawStatus, which clears
        // the surface and would wipe them.
        m_pStatus->DrawLine(74, 0, 74, 20);
        m_pStatus->SetTextColour(0x2c4d09, 1.0);
        m_pStatus->DrawLine(75, 0, 75, 20);
        m_pStatus->Refresh();
    }
}

void CMatchListBar::ShowSignUpCount(int count) {
    // Once the match runs the status line belongs to the clock, so a late sign-up count is
    // dropped.
    if (m_host && m_host->IsMatchStarted()) return;
    DrawStatus(MatchSignUpLine(count));
    if (m_pStatus) m_pStatus->Refresh();
}

// ---- events ---------------------------------------------------------------------------------------

uint32_t CMatchListBar::OnMessage(const ObjectEvent* ev) {
    switch (ev->code) {
    case UIE_MATCHLIST_TICK:
        OnClockTick();
        return 1;
    case Wire(UiEvent::BarMatchList):
        RebuildList();
        return 1;
    case Wire(UiEvent::BarMatchBegin):
        StartClock();
        return 1;
    case Wire(UiEvent::BarMatchClockStop):
        StopClock();
        return 1;
    case Wire(UiEvent::BarSignupCount):
        ShowSignUpCount(static_cast<int>(ev->p1));
        return 1;
    default:
        // Other messages go on to the base class, so the bar takes only its own tick and the four
        // match messages.
        return VisualObject::HandleEvent(ev);
    }
}
