/*
 * Runs what the table shows around a match: sign-up boards with buttons and fee, countdown,
 * notices, the begin and end sequences and the result. Create builds the widgets as children of
 * the view and must come before the rest; Place lays them out again for a new board rectangle.
 * Delayed steps are events that timers, animations or the message queue send to the view, and
 * HandleEvent turns them back into calls here. Match end and result are copied into the queue
 * first. The flag m_beginRunning guards the begin sequence, so a match end can cut it short.
 */
#include "mainview/match_display.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/widgets/bitmap_font_text.h"
#include "engine/widgets/button.h"
#include "engine/widgets/deferred_message_queue.h"
#include "engine/widgets/rich_text_markup.h"
#include "engine/widgets/widget_support.h"
#include "mainview/game_main_view.h"
#include "mainview/match_host.h"
#include "mainview/match_result_dialog.h"
#include "app/core/ui_events.h"
#include "platform/bytes.h"

namespace {

constexpr uint32_t kTextStyle = 18;
constexpr uint32_t kFeeFollow = 98467;
// How long a pressed sign-up or give-up button stays disabled.
constexpr uint32_t kLockMs = 5000;
// The system board's text margins, and where a countdown shown on it stands: between its message
// (drawn from 50 pixels down) and its OK button (163 down).
constexpr int32_t kBoardMargin = 20;
constexpr double kCountdownOnBoardY = 112;
constexpr uint32_t kRoundTextMs = 2000;
// Counted from the start of the elimination round's display, as is the shorter time above after
// which the round text hides.
constexpr uint32_t kRoundDoneMs = 15000;
// The match end and the match result as the queue copies them.
constexpr int32_t kMatchEndBytes = 40;
constexpr int32_t kMatchResultBytes = 224;
// The tables-left record.
constexpr size_t kTablesPictureFlag = 16;
constexpr size_t kTablesCount = 20;
constexpr size_t kTablesAdvancing = 24;
// The text takes the rest of the record, so this offset is also the least length ShowTablesLeft
// accepts.
constexpr size_t kTablesText = 28;

// Null stands for a board without a closing picture here; ShowBoard deals with NoSignUp and
// SelfCancel before it asks, and ignores other nulls.
const char* BoardPicture(MatchBoard board) {
    switch (board) {
    case MatchBoard::Washout:
        return "bit_Washout";
    case MatchBoard::End:
        return "bit_MatchEnd";
    case MatchBoard::Late:
        return "bit_MatchLate";
    case MatchBoard::Started:
        return "bit_MatchStarted";
    case MatchBoard::SystemCancel:
        return "bit_SystemCancel";
    case MatchBoard::WaitSignUpCheck:
        return "bit_WaitSignUpCheck";
    case MatchBoard::SystemRejected:
        return "bit_SystemRejected";
    default:
        return nullptr;
    }
}

// The second number may be left unused by the format. Text beyond 127 bytes is cut off.
std::string Format(const char* format, int a, int b = 0) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

}  // namespace

// Once a unit is shown, the smaller ones follow even at zero. 93784 seconds give 1天2小时3分4秒, 3600
// give 1小时0分0秒, and 45 give just 45秒. Negative input counts as zero.
std::string MatchCountdownText(int s) {
    if (s < 0) s = 0;
    const int days = s / 86400;
    const int hours = (s - days * 86400) / 3600;
    const int minutes = (s - days * 86400 - hours * 3600) / 60;
    const int seconds = s % 60;
    std::string text = "比赛倒计时:";
    if (days > 0) text += Format("%d天", days);
    if (hours > 0 || days > 0) text += Format("%d小时", hours);
    if (minutes > 0 || days > 0 || hours > 0) text += Format("%d分", minutes);
    return text + Format("%d秒", seconds);
}

// Only fee kinds 1 and 2 have a text; another kind gives an empty line.
std::string MatchFeeLine(int kind, int amount) {
    if (kind == 1) return Format("报名费%d两\r\n", amount);
    if (kind == 2) return Format("报名费%d通宝\r\n", amount);
    return "";
}

// The number advancing is added only when it is positive. Without tables left the line is empty,
// which ShowTablesLeft takes as nothing to show.
std::string MatchTablesLeftLine(int tables, int advancing) {
    if (tables > 0 && advancing > 0) return Format(" 还有%d桌游戏中，前%d名晋级", tables, advancing);
    if (tables > 0) return Format("还有%d桌游戏中", tables);
    return "";
}

// The view and the host must outlive this object, and the host must not be null. The match
// services may be null and are tested before use.
MatchDisplay::MatchDisplay(CGameMainView& view, MainViewHost* host, MatchHost* match)
    : m_view(view), m_host(host), m_match(match) {}

// Defaulted here, where MatchResultDialog is a complete type, as its unique_ptr needs. The widgets
// held by plain pointers are not deleted here; they were added to the view as children.
MatchDisplay::~MatchDisplay() = default;

// ---- creation -------------------------------------------------------------------------------------

BitmapFontText* MatchDisplay::NewWordText(const char* word, const char* characters) {
    auto* text = new BitmapFontText;
    m_view.AddChild(text);
    // A text the view did not take in has no owner, so it is deleted here. Callers must cope with
    // the null result.
    if (!text->IsAttached()) {
        delete text;
        return nullptr;
    }
    text->Create(40, 42, kTextStyle);
    // The character list must cover the lines set later, apart from the digits, which come from a
    // picture of their own.
    text->LoadGlyphs(characters, word);
    text->LoadGlyphs("0123456789", "digit_waitmatchstart");
    // Pale gold on the table's light green reads poorly; a dark plate under the words.
    text->SetBacking("word_waitmatchplate");
    text->SetTopMost();
    return text;
}

Button* NewMatchButton(CGameMainView& view, const char* picture, uint32_t command) {
    auto* button = new Button;
    view.AddChild(button);
    if (!button->IsAttached()) {
        delete button;
        return nullptr;
    }
    PictureInfo info;
    view.GetPictureInfo(&info, picture, 0);
    // The press goes to the view as the given command, not to this object directly.
    const ObjectEvent ev = MakeObjectEvent(view.GetId(), command, 0, 0);
    button->Create(info, &ev, BUTTON_STYLE_ENTER_KEY, 0);
    button->SetSound(1, "SndTouchButton");
    button->SetSound(2, "SndHitButton");
    return button;
}

Button* MatchDisplay::NewButton(const char* picture, uint32_t command) {
    Button* button = NewMatchButton(m_view, picture, command);
    if (button) button->SetTopMost();
    return button;
}

void MatchDisplay::Create() {
    PictureInfo info;
    m_view.GetPictureInfo(&info, "animation_WaitArrangeTable", 0);
    m_waitAnim = m_view.CreatePicture(&info);
    m_waitPicture = "animation_WaitArrangeTable";
    if (m_waitAnim) m_waitAnim->SetTopMost();
    m_queue = new DeferredMessageQueue;
    m_view.AddChild(m_queue);
    if (!m_queue->IsAttached()) {
        delete m_queue;
        // Without a queue, match ends and results are dropped by the two Post methods.
        m_queue = nullptr;
    }
    // The countdown and fee texts are made only for a match that has not started, so their
    // pointers can stay null for the whole visit.
    const bool waiting = !m_host->IsMatchStarted();
    if (!m_countdownText && waiting) {
        m_countdownText = NewWordText("word_waitmatchstart", "比赛倒计时:天时分秒小");
        if (m_countdownText) m_countdownText->Refresh();
    }
    m_signUp = NewButton("btn_signup", Wire(UiEvent::ViewMatchSignup));
    m_giveUp = NewButton("btn_giveup", Wire(UiEvent::ViewMatchGiveup));
    if (!m_feeText && waiting) {
        m_feeText = NewWordText("word_waitmatchstart", "比赛倒计时:天时分秒小报名费银两通宝");
        if (m_feeText) {
            m_feeText->Refresh();
            // Attached so that the fee line goes along with the button: Place moves the button and
            // does not place the line itself.
            if (m_signUp) m_signUp->AttachComponent(m_feeText, kFeeFollow);
        }
    }
    if (!m_roundText) m_roundText = NewWordText("word_washturn", "定局淘汰第轮");
    if (!m_tablesLeftText) {
        m_tablesLeftText = NewWordText("word_resttable", "还有桌游戏中前名晋级，");
        if (m_tablesLeftText && m_waitAnim) {
            m_tablesLeftText->MoveTo(m_waitAnim->GetX(), m_waitAnim->GetTop() - m_tablesLeftText->GetHeight() / 2 - 10);
            m_tablesLeftText->Refresh();
        }
    }
    if (m_waitAnim) m_view.Animate(m_waitAnim, 0, -1, 0, 0, nullptr);
    // The rest shows once the server's answers call for it.
    for (SceneEntity* e : {static_cast<SceneEntity*>(m_signUp), static_cast<SceneEntity*>(m_giveUp),
                           static_cast<SceneEntity*>(m_feeText), static_cast<SceneEntity*>(m_countdownText),
                           static_cast<SceneEntity*>(m_roundText), static_cast<SceneEntity*>(m_tablesLeftText)})
        Hide(e);
    m_result = std::make_unique<MatchResultDialog>(m_view, m_host, m_match);
}

void MatchDisplay::Place(const EntityRect& r) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int cx = r.left + w / 2;
    auto place = [](SceneEntity* e, double x, double y) {
        if (!e) return;
        e->MoveTo(x, y);
        e->Refresh();
    };
    // The order matters. The tables-left line and the countdown take their position from the
    // waiting picture, so it goes first. Then the result is placed, the notice moves clear of it,
    // the countdown settles on the notice, and last the centre picture gives way to the notice.
    place(m_waitAnim, cx, r.top + h / 2);
    if (m_tablesLeftText && m_waitAnim)
        place(m_tablesLeftText, m_waitAnim->GetX(), m_waitAnim->GetTop() - 5 - m_tablesLeftText->GetHeight() / 2);
    if (m_result) m_result->Place(r);
    KeepSystemBoardOverResult();
    PlaceCountdown();
    KeepStampOffSystemBoard();
    place(m_roundText, cx, r.top + h / 2);
    if (m_giveUp) place(m_giveUp, r.left + m_giveUp->GetWidth() / 2, r.top + h - m_giveUp->GetHeight() / 2);
    // Two thirds down the board, moved left when a fee line stands beside the button.
    place(m_signUp, cx - SignUpShift(), r.top + 2 * h / 3);
}

double MatchDisplay::SignUpShift() const {
    // Half of the fee line plus the gap. With a button 100 wide, a line of 150 and a gap of 10,
    // the button's centre goes 80 to the left; the pair then reaches from -130 to 130 around the
    // picture's centre.
    return m_feeText && m_feeText->IsActive() ? (m_feeText->GetWidth() + m_feeGap) / 2 : 0.0;
}

// ---- small steps ----------------------------------------------------------------------------------

void MatchDisplay::Hide(SceneEntity* e) {
    if (!e) return;
    e->Deactivate();
    e->Refresh();
}

// Keeps the line even when the widget is missing, and shows the widget again if it was hidden. For
// the countdown the line must be stored before PlaceCountdown, which measures it.
void MatchDisplay::SetText(BitmapFontText* text, std::string* kept, const std::string& line) {
    *kept = line;
    if (!text) return;
    text->SetText(line.c_str());
    text->Activate();
    if (text == m_countdownText) PlaceCountdown();  // the new text has its full size again
    text->Refresh();
}

void MatchDisplay::PlaceCountdown() {
    SurfaceEntity* face = m_countdownText ? m_countdownText->GetSurface() : nullptr;
    if (!face || !m_waitAnim) return;
    // Measured from the stored line, not taken from the widget's width, which an earlier call may
    // have shrunk.
    const double fullWidth = m_countdownText->MeasureWidth(m_countdownLine.c_str());
    const double fullHeight = m_countdownText->GetCellHeight();
    double scale = 1.0, x = m_waitAnim->GetX(), y = m_waitAnim->GetTop() - 10 - fullHeight / 2;
    if (m_systemBoard && m_systemBoard->IsActive()) {
        // On the system board (a sign-up answer shows it while the countdown runs): inside its
        // margins, smaller when the line is wider than they allow, and above the board's face.
        const double room = m_systemBoard->GetWidth() - 2 * kBoardMargin;
        // On a board 300 wide the room is 260, so a line of 325 is scaled by 0.8. Lines that fit
        // are not enlarged.
        if (fullWidth > room && fullWidth > 0) scale = room / fullWidth;
        x = m_systemBoard->GetX();
        y = m_systemBoard->GetTop() + kCountdownOnBoardY;
        // Between the board's face and its OK button, which is created 0.1 above the board.
        const double z = m_systemBoard->GetZ() + 0.05;
        m_countdownText->SetZ(z);
        face->SetZ(z);
    }
    // Above the waiting picture otherwise: the sign-up boards show in it while the countdown runs.
    if (fullWidth > 0) face->SetSize(fullWidth * scale, fullHeight * scale);
    m_countdownText->MoveTo(x, y);
    m_countdownText->Refresh();
}

void MatchDisplay::ShowPicture(const char* picture) {
    // The previous animation is stopped before the picture changes. There is no test for a missing
    // waiting picture here; the callers make it.
    m_view.CancelObjectActions(m_waitAnim->GetId());
    PictureInfo info;
    m_view.GetPictureInfo(&info, picture, 0);
    m_waitAnim->SetPicture(&info, true);
    m_waitPicture = picture;
    m_waitAnim->Activate();
    m_waitAnim->Refresh();
    m_view.Animate(m_waitAnim, 0, -1, 0, 0, nullptr);
}

// ---- state boards ---------------------------------------------------------------------------------

void MatchDisplay::ShowBoard(MatchBoard board) {
    if (!m_waitAnim) return;
    // NoSignUp and SelfCancel offer the sign-up button and leave the visit open. The other boards
    // with a picture end it by a timer. NoSignUp also lets the countdown go on, while SelfCancel
    // stops it.
    if (board == MatchBoard::NoSignUp) {
        ShowSignUpBoard("animation_NoSignUp", 10);
        return;
    }
    if (board == MatchBoard::SelfCancel) {
        StopCountdown();
        ShowSignUpBoard("bit_SelfCancel", 5);
        return;
    }
    const char* picture = BoardPicture(board);
    if (!picture) return;
    if (board == MatchBoard::SystemCancel) StopCountdown();
    ShowPicture(picture);
    // The visit ends with the board, whatever happens meanwhile.
    const ObjectEvent close = MakeObjectEvent(m_view.GetId(), Wire(UiEvent::ViewCloseWindow), 0, 0);
    m_view.StartTimer(static_cast<uint32_t>(m_boardCloseSeconds) * 1000, &close);
}

void MatchDisplay::ShowSignUpBoard(const char* picture, int feeGap) {
    ShowPicture(picture);
    if (m_signUp) {
        // The button may still be locked from an earlier press, and a new offer must be usable at
        // once.
        m_signUp->SetInputEnabledNotify(true);
        m_signUp->Activate();
        // The button's centre lies one button height below the picture, so a button 40 high leaves
        // 20 pixels between them.
        m_signUp->MoveTo(m_waitAnim->GetX(), m_waitAnim->GetBottom() + m_signUp->GetHeight());
        m_signUp->Refresh();
    }
    const int amount = m_match ? m_match->GetFeeAmount() : 0;
    // Without a fee the button stays centred. A non-zero amount also means that m_match is set,
    // which the next line relies on.
    if (!m_feeText || amount == 0 || !m_signUp) return;
    SetText(m_feeText, &m_feeLine, MatchFeeLine(m_match->GetFeeKind(), amount));
    // The pair centred under the picture: the line alone to the right ran into the wall at 800 wide.
    m_feeGap = feeGap;
    // The shift needs the fee line active, its new width and the new gap, so SetText and the
    // assignment must come before it.
    m_signUp->MoveTo(m_waitAnim->GetX() - SignUpShift(), m_signUp->GetY());
    m_signUp->Refresh();
    m_feeText->MoveTo(m_signUp->GetRight() + m_feeText->GetWidth() / 2 + feeGap, m_signUp->GetY());
    m_feeText->Refresh();
}

void MatchDisplay::ShowWaitAnimation(int kind) {
    if (!m_waitAnim) return;
    // The animation of each wait kind; other kinds stop the one running.
    static constexpr std::pair<int, const char*> kAnimations[] = {
        {1, "animation_WaitArrangeTable"},
        {3, "animation_WaitCaclRank"},
        {4, "animation_WaitFinal"},
    };
    for (const auto& [k, animation] : kAnimations)
        if (k == kind) {
            ShowPicture(animation);
            return;
        }
    // The picture itself stays visible; only its actions end.
    m_view.CancelObjectActions(m_waitAnim->GetId());
}

// Leaves the fee line, the countdown and the system board alone; HideSignUpWidgets takes those
// down as well.
void MatchDisplay::HideWaitPanel() {
    if (!m_waitAnim) return;
    m_view.CancelObjectActions(m_waitAnim->GetId());
    Hide(m_waitAnim);
    Hide(m_tablesLeftText);
    Hide(m_signUp);
    Hide(m_giveUp);
}

void MatchDisplay::HideSignUpWidgets() {
    if (!m_signUp) return;
    Hide(m_signUp);
    Hide(m_giveUp);
    if (m_waitAnim) {
        m_view.CancelObjectActions(m_waitAnim->GetId());
        Hide(m_waitAnim);
    }
    Hide(m_systemBoard);
    Hide(m_feeText);
    Hide(m_tablesLeftText);
    // Cancels the repeating tick too; hiding the text alone would let the next tick show it again.
    StopCountdown();
}

void MatchDisplay::LockButton(Button* button) {
    if (!button) return;
    button->SetInputEnabledNotify(false);
    // The button is enabled again by an event sent to it after five seconds, without a further
    // call here.
    const ObjectEvent enable = MakeObjectEvent(button->GetId(), EVT_ENABLED, 0, 0);
    m_view.StartTimer(kLockMs, &enable);
}

void MatchDisplay::SignUp() {
    // A press while the button is locked does nothing.
    if (m_signUp && !m_signUp->IsInputEnabled()) return;
    m_host->MatchSignUp();
    // Locking after the request keeps a second press from sending it again at once. GiveUp works
    // the same way.
    LockButton(m_signUp);
}

void MatchDisplay::GiveUp() {
    if (m_giveUp && !m_giveUp->IsInputEnabled()) return;
    m_host->MatchGiveUp();
    LockButton(m_giveUp);
}

void MatchDisplay::OnMatchInfoUpdated() {
    StartCountdown();
    const intptr_t signedUp = m_match ? m_match->GetSignedUpCount() : 0;
    // The board and the bar each get the match information first and then the sign-up count, which
    // travels in the event's first parameter.
    for (LayoutObject* child : {m_view.GetMainGame(), m_view.GetSubSystem()}) {
        if (!child) continue;
        const ObjectEvent info = MakeObjectEvent(0, Wire(UiEvent::BarMatchInfo), 0, 0);
        child->HandleEvent(&info);
        const ObjectEvent count = MakeObjectEvent(0, Wire(UiEvent::BarSignupCount), signedUp, 0);
        child->HandleEvent(&count);
    }
    // Before the match starts giving up is possible again, so the button is unlocked, shown and
    // put in the board's bottom-left corner.
    if (!m_host->IsMatchStarted() && m_giveUp) {
        const EntityRect r = m_view.GetMainGameRect();
        m_giveUp->SetInputEnabledNotify(true);
        m_giveUp->Activate();
        m_giveUp->MoveTo(r.left + m_giveUp->GetWidth() / 2, r.bottom - m_giveUp->GetHeight() / 2);
        m_giveUp->Refresh();
    }
    // Clearing the chat has to come before the welcome line is sent.
    if (LayoutObject* bar = m_view.GetSubSystem()) {
        const ObjectEvent ev = MakeObjectEvent(0, Wire(UiEvent::BarClearChat), 0, 0);
        bar->HandleEvent(&ev);
    }
    ShowWelcome();
}

void MatchDisplay::ShowSignUpSucceeded() {
    // This also hides the system board, so it must run before the notice is shown on it.
    HideSignUpWidgets();
    ShowSystemBoard("恭喜您，报名成功！", 16777215, 16);
    if (m_match) m_match->EnterMatchAgain();
}

void MatchDisplay::ShowWithdrawn() {
    HideSignUpWidgets();
    ShowSystemBoard("您已退赛！", 16777215, 16);
    if (m_match) m_match->EnterMatchAgain();
}

// ---- countdown ------------------------------------------------------------------------------------

void MatchDisplay::StartCountdown() {
    if (!m_countdownText || !m_match) return;
    // A new start replaces a running countdown: two would count twice as fast.
    if (m_countdownAction) {
        m_view.CancelAction(m_countdownAction);
        m_countdownAction = 0;
    }
    const int seconds = m_match->GetSecondsToStart();
    const bool running = m_host->IsMatchStarted() || m_host->IsMatchFinished();
    if (seconds > 0 && !running) {
        // The first tick runs at once and already takes off a second: from 10 the text shows 9,
        // and nine repeats bring it to 0.
        CountdownTick();
        // Read again because the tick has just stored the lower count.
        const int left = m_match->GetSecondsToStart();
        // A repeat of no count would run until cancelled.
        if (left > 0) {
            const ObjectEvent tick = MakeObjectEvent(m_view.GetId(), Wire(UiEvent::ViewCountdownTick), 0, 0);
            m_countdownAction = m_view.RepeatEvent(1000, left, &tick);
        }
    } else if (seconds <= 0 && !m_host->IsMatchStarted()) {
        // With no time left before a match that has not started, a fixed zero line is shown and no
        // tick is scheduled.
        SetText(m_countdownText, &m_countdownLine, "比赛倒计时:0时0分0秒");
    }
}

void MatchDisplay::CountdownTick() {
    // The match may have started or ended since the tick was scheduled; the countdown then removes
    // itself.
    if (!m_match || m_host->IsMatchStarted() || m_host->IsMatchFinished() || m_match->GetSecondsToStart() <= 0) {
        StopCountdown();
        return;
    }
    if (!m_countdownText) return;
    const int left = m_match->GetSecondsToStart() - 1;
    // The remaining time is kept in the match state, so a restarted countdown goes on from there.
    m_match->SetSecondsToStart(left);
    SetText(m_countdownText, &m_countdownLine, MatchCountdownText(left));
    // In the last minute giving up is no longer offered.
    if (left <= 60) Hide(m_giveUp);
}

void MatchDisplay::StopCountdown() {
    if (m_countdownAction) m_view.CancelAction(m_countdownAction);
    // Cleared so that a later start does not cancel an action that is already gone. Calling this
    // without a running countdown is harmless and still hides the text.
    m_countdownAction = 0;
    Hide(m_countdownText);
}

void MatchDisplay::ShowWelcome() {
    int level = 0, score = 0;
    if (!m_match || !m_match->GetOwnLevel(&level, &score)) return;
    // A target of 500 with a score of 320 leaves 180 to win; the line ends with the picture of the
    // next level. Without an own match record no welcome is sent.
    const int needed = m_match->GetNextLevelTarget() - score;
    m_match->SendSystemBarText(FormatMarkup(
        " <z=lm系统通知><c=%d> 欢迎加入比赛,您还需要获得:\r\n <c=%d>%d段位分<c=%d>升入<z=bit_Duan,%d><m=ovf加油>\r\n",
        527845, 16711680, needed, 527845, level + 1));
}

// ---- system board ---------------------------------------------------------------------------------

void MatchDisplay::ShowSystemBoard(const Markup& markup, uint32_t colour, int size) {
    PictureInfo info;
    m_view.GetPictureInfo(&info, "bit_systemboard", 0);
    // Without the background picture there is no size for the board, and the notice is not shown.
    if (!info.image) return;
    // The board and its OK button are made once and reused for later notices.
    if (!m_systemBoard) {
        m_systemBoard = m_view.CreateSurface(info.width, info.height, 0xFF00FF);
        if (!m_systemBoard) return;
        m_systemBoard->SetTopMost();
        m_systemBoard->SetDraggable(true);
        m_systemBoard->SetMargins(20, 20);
        auto* ok = new Button;
        m_view.AddChild(ok);
        if (ok->IsAttached()) {
            PictureInfo okInfo;
            m_view.GetPictureInfo(&okInfo, "btn_gameset_ok", 0);
            // OK only deactivates the board, so the surface remains for the next notice.
            const ObjectEvent hide = MakeObjectEvent(m_systemBoard->GetId(), EVT_DEACTIVATE, 0, 0);
            ok->Create(okInfo, &hide, BUTTON_STYLE_ENTER_KEY, 0);
            ok->MoveTo(m_systemBoard->GetLeft() + 135, m_systemBoard->GetTop() + 163);
            ok->SetZ(m_systemBoard->GetZ() + 0.1);
            m_systemBoard->AttachComponent(ok, CF_FOLLOW_ALL);
        } else {
            delete ok;
        }
    }
    m_systemBoardText = PrintedText(markup);
    m_systemBoard->SetFont(size, 400, "宋体");
    m_systemBoard->SetTextColour(colour, 1.0);
    // The line spacing is a quarter of the font size, 4 pixels at size 16.
    m_systemBoard->SetSpacing(0, size / 4);
    // The surface still carries the previous notice, so it is cleared and the background drawn
    // again before the text.
    m_systemBoard->Clear();
    m_systemBoard->DrawPicture(&info, 0, 0, info.width, info.height, 0.0, 1.0);
    m_systemBoard->DrawWrappedText(markup, 50);
    const EntityRect r = m_view.GetMainGameRect();
    m_systemBoard->MoveTo(r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 3);
    m_systemBoard->Activate();
    m_systemBoard->Refresh();
    // These three need the board already placed and active. The first may move the board, the
    // second sets the countdown on it, and the third moves the centre picture off its final place.
    KeepSystemBoardOverResult();
    PlaceCountdown();
    KeepStampOffSystemBoard();
    m_view.PlaySound("snd_dang");
}

// ---- phases ---------------------------------------------------------------------------------------

void MatchDisplay::ShowEliminationRound() {
    HideWaitPanel();
    m_view.HideCentreAnimation();
    const int round = m_match ? m_match->GetRoundNumber() : 0;
    // Without match services or a positive round number the text is left out, but the board is
    // still told and the report still scheduled.
    if (m_roundText && round > 0) {
        SetText(m_roundText, &m_roundLine, Format("定局淘汰第%d轮", round));
        const EntityRect r = m_view.GetMainGameRect();
        m_roundText->MoveTo(r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2);
        m_roundText->Refresh();
        const ObjectEvent hide = MakeObjectEvent(m_roundText->GetId(), EVT_DEACTIVATE, 0, 0);
        m_view.StartTimer(kRoundTextMs, &hide);
    }
    if (LayoutObject* board = m_view.GetMainGame()) {
        // Each knock-out round is played on a new table: the last one's round goes first, unless
        // its result window is still read (the next round's information clears the table then).
        SceneEntity* result = m_view.FindObjectByName(kRoundResultName);
        if (!result || !result->IsActive()) {
            const ObjectEvent reset = MakeObjectEvent(0, Wire(UiEvent::BoardTableReset), 0, 0);
            board->HandleEvent(&reset);
        }
        // Sent after the reset, so that the new round's display starts on the cleared table.
        const ObjectEvent ev = MakeObjectEvent(0, Wire(UiEvent::BoardEliminationRound), 0, 0);
        board->HandleEvent(&ev);
    }
    const ObjectEvent done = MakeObjectEvent(m_view.GetId(), Wire(UiEvent::ViewMatchRoundDone), 0, 0);
    m_view.StartTimer(kRoundDoneMs, &done);
}

void MatchDisplay::ReportRoundDone() {
    // Whether a game is running is asked when the timer fires, not when it was set.
    if (m_host->IsGameStarted() && m_match) m_match->MatchRoundDone();
}

void MatchDisplay::ShowMatchBegin() {
    if (!m_waitAnim) return;
    if (m_match) m_match->BringToFront();
    if (LayoutObject* bar = m_view.GetSubSystem()) {
        const ObjectEvent ev = MakeObjectEvent(0, Wire(UiEvent::BarMatchBegin), 0, 0);
        bar->HandleEvent(&ev);
    }
    HideSignUpWidgets();
    // Loads the waiting picture now but hides it straight away; FinishBegin shows it when the
    // begin sequence is over.
    ShowWaitAnimation(1);
    Hide(m_waitAnim);
    Hide(m_tablesLeftText);
    m_view.PlaySound("Snd_GameStart");
    // The sequence: the begin animation once, its fade, then the waiting picture. A match end
    // cuts it short (PostMatchEnd).
    m_view.PlayCentreAnimation("animation_MatchBegin");
    // Has to be set before the steps below, since BeginFade returns at once without it.
    m_beginRunning = true;
    PictureEntity* centre = m_view.GetCentreAnimation();
    // An animation without frame times would never end: its step is skipped.
    if (centre && centre->GetTotalDuration() > 0) {
        // A second run of the same frames beside the view's own, so that its end is heard.
        const ObjectEvent next = MakeObjectEvent(m_view.GetId(), Wire(UiEvent::ViewMatchBeginFade), 0, 0);
        m_view.Animate(centre, 0, 1, 0, 0, &next);
    } else {
        BeginFade();
    }
}

void MatchDisplay::BeginFade() {
    if (!m_beginRunning) return;
    PictureEntity* centre = m_view.GetCentreAnimation();
    const ObjectEvent done = MakeObjectEvent(m_view.GetId(), Wire(UiEvent::ViewMatchBeginDone), 0, 0);
    // If there is nothing to fade or the fade does not start, the closing event is handled
    // directly, so the begin is still acknowledged and the waiting picture comes back.
    if (!centre || !m_view.FadeTo(centre, -0.02, 0.0, 30, &done)) {
        const ObjectEvent now = done;
        m_view.HandleEvent(&now);
    }
}

void MatchDisplay::FinishBegin() {
    // The flag makes this run once per sequence, and not after a match end has cleared it.
    if (!m_beginRunning) return;
    m_beginRunning = false;
    if (m_waitAnim) {
        m_waitAnim->Activate();
        m_waitAnim->Refresh();
    }
}

void MatchDisplay::ShowTablesLeft(const uint8_t* record, uint32_t length) {
    if (!m_waitAnim || m_host->IsMatchFinished()) return;
    // The three numbers end where the text begins, so a shorter record cannot be read. Exactly 28
    // bytes is valid and means an empty text.
    if (!record || length < kTablesText) return;
    const int flag = static_cast<int32_t>(plat::LoadLe32(record + kTablesPictureFlag));
    const int tables = static_cast<int32_t>(plat::LoadLe32(record + kTablesCount));
    const int advancing = static_cast<int32_t>(plat::LoadLe32(record + kTablesAdvancing));
    // The text ends at its zero or at the record's end.
    const char* start = reinterpret_cast<const char*>(record + kTablesText);
    const std::string text(start, strnlen(start, length - kTablesText));
    // The flag decides what the text is: non-zero makes it the name of a picture for the waiting
    // panel, zero a message for the system bar.
    if (flag != 0) {
        if (!text.empty()) {
            ShowPicture(text.c_str());
            const EntityRect r = m_view.GetMainGameRect();
            m_waitAnim->MoveTo(r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2);
            m_waitAnim->Refresh();
        }
    } else if (!text.empty() && m_match) {
        // Escaping keeps characters in the text from being read as markup.
        m_match->SendSystemBarText(" <z=lm系统通知><c=255> " + EscapeRichText(text));  // the server's text
    }
    const std::string line = MatchTablesLeftLine(tables, advancing);
    // An empty line leaves an earlier tables-left text as it was.
    if (!line.empty()) SetText(m_tablesLeftText, &m_tablesLeftLine, line);
}

void MatchDisplay::PostMatchEnd(const uint8_t* payload, uint32_t length) {
    if (m_beginRunning) {
        // With the flag cleared, a fade or done event already on its way has no effect. The
        // running actions are cancelled so that the end animation can take over the same picture.
        m_beginRunning = false;
        if (PictureEntity* centre = m_view.GetCentreAnimation()) m_view.CancelObjectActions(centre->GetId());
    }
    if (!m_queue) return;
    // The copy is zero-filled past a short payload.
    uint8_t copy[kMatchEndBytes] = {};
    // A longer payload is cut at 40 bytes; one of 24 leaves the last 16 at zero.
    if (payload) std::memcpy(copy, payload, std::min<uint32_t>(length, kMatchEndBytes));
    m_queue->Post(m_view.GetId(), Wire(UiEvent::ViewShowMatchEnd), copy, kMatchEndBytes);
}

void MatchDisplay::PostMatchResult(const uint8_t* payload, uint32_t length) {
    // A record too short to hold the result is refused here: the dialog would show zeros.
    if (!m_queue || !payload || length < kMatchResultMinBytes) return;
    uint8_t copy[kMatchResultBytes] = {};
    // Up to 224 bytes are taken. A payload between the minimum and that size keeps zeros at its
    // end, so the dialog can be given the full length.
    std::memcpy(copy, payload, std::min<uint32_t>(length, kMatchResultBytes));
    m_queue->Post(m_view.GetId(), Wire(UiEvent::ViewShowMatchResult), copy, kMatchResultBytes);
}

void MatchDisplay::ShowMatchEndAnimation() {
    // The waiting panel and any begin animation left over go first, then the end animation plays
    // in the same centre picture.
    HideWaitPanel();
    m_view.HideCentreAnimation();
    m_view.PlaySound("Snd_GameWin");
    m_view.PlayCentreAnimation("animation_MatchEnd");
    KeepStampOffSystemBoard();
}

void MatchDisplay::KeepSystemBoardOverResult() {
    SurfaceEntity* dialog = m_result ? m_result->GetDialog() : nullptr;
    // Both must be showing; otherwise there is nothing to keep apart.
    if (!m_systemBoard || !m_systemBoard->IsActive() || !dialog || !dialog->IsActive()) return;
    // A promotion notice comes with the match's end: under the dimming a player would miss it.
    m_systemBoard->SetTopMost();
    // Raised only when it is not clearly above: over a dialog at 100, a board at 100.4 goes to
    // 101, while one at 100.6 stays.
    if (m_systemBoard->GetZ() <= dialog->GetZ() + 0.5) m_systemBoard->SetZ(dialog->GetZ() + 1.0);
    const bool apart = m_systemBoard->GetBottom() <= dialog->GetTop() || m_systemBoard->GetTop() >= dialog->GetBottom();
    const EntityRect r = m_view.GetMainGameRect();
    constexpr double kGap = 4;
    const double y = dialog->GetTop() - kGap - m_systemBoard->GetHeight() / 2;
    // Moved above the dialog only if it fits on the board. With the dialog's top at 200 and a
    // notice 180 high, the centre becomes 106 and the top 16. Without that room it stays,
    // overlapping but in front.
    if (!apart && y - m_systemBoard->GetHeight() / 2 >= r.top) m_systemBoard->MoveTo(m_systemBoard->GetX(), y);
    m_systemBoard->Refresh();
}

void MatchDisplay::KeepStampOffSystemBoard() {
    PictureEntity* stamp = m_view.GetCentreAnimation();
    if (!stamp || !stamp->IsActive() || !m_systemBoard || !m_systemBoard->IsActive()) return;
    // Both sit a third down the table: the stamp would hide the notice's line ("恭喜您晋级...").
    const bool apart = stamp->GetBottom() <= m_systemBoard->GetTop() || stamp->GetTop() >= m_systemBoard->GetBottom() ||
                       stamp->GetRight() <= m_systemBoard->GetLeft() || stamp->GetLeft() >= m_systemBoard->GetRight();
    if (apart) return;
    constexpr double kGap = 4;
    const EntityRect r = m_view.GetMainGameRect();
    const double h = stamp->GetHeight();
    double y = m_systemBoard->GetTop() - kGap - h / 2;
    // Above the notice if there is room, otherwise below. With the notice from 100 to 280 on a
    // board starting at 0, a picture 120 high would begin at -24, so its centre goes to 344.
    if (y - h / 2 < r.top) y = m_systemBoard->GetBottom() + kGap + h / 2;
    stamp->MoveTo(stamp->GetX(), y);
    stamp->Refresh();
}

// ---- events ---------------------------------------------------------------------------------------

bool MatchDisplay::HandleEvent(const ObjectEvent* ev) {
    // True means the event was dealt with here, even if its step had nothing to do; false leaves
    // it to the caller.
    switch (ev->code) {
    case Wire(UiEvent::ViewMatchSignup):
        SignUp();
        return true;
    case Wire(UiEvent::ViewMatchGiveup):
        GiveUp();
        return true;
    case Wire(UiEvent::ViewCountdownTick):
        CountdownTick();
        return true;
    case Wire(UiEvent::ViewMatchRoundDone):
        ReportRoundDone();
        return true;
    case Wire(UiEvent::ViewMatchBeginFade):
        BeginFade();
        return true;
    case Wire(UiEvent::ViewMatchBeginDone):
        // Cut short by a match end: no acknowledgement.
        if (!m_beginRunning) return true;
        m_host->MatchBeginDone();
        // Clears the flag after the acknowledgement, so a second done event is not acknowledged
        // again.
        FinishBegin();
        return true;
    case Wire(UiEvent::ViewShowMatchEnd):
    case Wire(UiEvent::ViewShowMatchResult): {
        // Asks the queue for its next message before this one is shown.
        if (m_queue) m_queue->SendNext();
        auto* record = reinterpret_cast<uint8_t*>(ev->p1);
        if (ev->code == Wire(UiEvent::ViewShowMatchEnd))
            ShowMatchEndAnimation();
        else if (record && m_result) {
            // The fixed length holds because PostMatchResult queues its copies at this size.
            m_result->Show(record, kMatchResultBytes);
            KeepSystemBoardOverResult();
            PlaceCountdown();
            KeepStampOffSystemBoard();
        }
        // The handler owns the copy carried in the event, so it is freed on both paths, also when
        // there is no dialog to show it. Nothing may keep a pointer into it; a null record is fine
        // for free.
        std::free(record);
        return true;
    }
    case Wire(UiEvent::ViewAward):
        if (m_result) m_result->OpenAwardPage();
        return true;
    case Wire(UiEvent::ViewExchange):
        if (m_result) m_result->OpenExchangePage();
        return true;
    default:
        return false;
    }
}
