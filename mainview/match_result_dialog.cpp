/*
 * Fills and shows the window that ends a match. Show checks the record, keeps a copy of its first
 * part, closes the round's result window and hands the values to the match. It then builds the
 * dialog on first use, repaints it and lays the dimming mask beneath it. Dialog, text view and
 * mask are reused for the next result, while the two buttons are made anew. OpenAwardPage later
 * takes the award id from the kept copy.
 */
#include "mainview/match_result_dialog.h"

#include <cstdio>
#include <cstring>

#include "engine/core/surface_entity.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/widgets/bitmap_font_text.h"
#include "engine/widgets/button.h"
#include "engine/widgets/rich_text_view.h"
#include "mainview/game_main_view.h"
#include "mainview/match_display.h"
#include "mainview/match_host.h"
#include "app/core/ui_events.h"
#include "platform/bytes.h"
#include "platform/markup_text.h"
#include "engine/widgets/widget_support.h"

namespace {

// The last round's result window (depth 60000, its rows just above) is still open when the match
// ends: the dimming goes over it and the dialog over both, or its rows cover the dialog.
constexpr double kMaskDepth = 60000.5, kDialogDepth = 60001.0;

// Record offsets.
constexpr size_t kUserId = 12;
constexpr size_t kRankValue = 16;
constexpr size_t kRank = 20;
constexpr size_t kLevelScoreWon = 24;
constexpr size_t kTickets = 28;
constexpr size_t kSilver = 32;
constexpr size_t kAwardId = 36;
constexpr size_t kAwardText = 44;
// This field and the two after it lie past the 172 kept bytes, so they must be read from the
// record given to Show, not from m_record. The last one ends at 188 + 4 = 192, which is
// kMatchResultMinBytes.
constexpr size_t kNewLevel = 180;
constexpr size_t kNewLevelScore = 184;
constexpr size_t kNextTarget = 188;

std::string Printf(const char* format, int value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

// An amount of zero gets no line. With no award, 500 silver, 0 tickets and 12 points the result is
// an empty line, the silver line, an empty line and the 段位分 line.
Markup MatchResultLines(int awardId, const std::string& awardText, int silver, int tickets, int levelScore) {
    Markup lines = "\r\n";
    // The award's text comes from the server: printed as it is, in the award's colour.
    if (awardId > 0) lines += "  <c=65535>" + EscapeRichText(awardText) + "\r\n";
    if (silver != 0) lines += FormatMarkup("  银两   +%d\r\n", silver);
    if (tickets != 0) lines += FormatMarkup("  奖券   +%d\r\n", tickets);
    lines += "\r\n";
    if (levelScore > 0) {
        lines += FormatMarkup("  <c=%d>段位分   +%d", 16776960, levelScore);
    }
    return lines;
}

MatchResultDialog::MatchResultDialog(CGameMainView& view, MainViewHost* host, MatchHost* match)
    : m_view(view), m_host(host), m_match(match) {}

// Reads the kept copy, so it still answers when the caller's record is gone. Before the first
// record the copy is all zeros and the answer is 0.
int MatchResultDialog::GetAwardId() const { return plat::WordAt(m_record, kAwardId); }

// Called from Show while there is no dialog. The digits or the text view may fail and the dialog
// still stands, which is why Show tests m_rank and m_text before using them.
void MatchResultDialog::Build() {
    PictureInfo face;
    m_view.GetPictureInfo(&face, "MatchResultDlg", 0);
    m_dialog = m_view.CreateSurface(face.image ? face.width : 280, face.image ? face.height : 260, 0xFF00FF);
    if (!m_dialog) return;
    m_dialog->SetName("MatchResultDlg");
    if (face.image) m_dialog->DrawPicture(&face, 0, 0, face.width, face.height, 0.0, 1.0);
    m_dialog->SetTopMost();
    m_dialog->SetDraggable(true);
    auto* rank = new NumberText;
    m_view.AddChild(rank);
    if (rank->IsAttached()) {
        rank->CreateDigits("digit_MatchRank", 0);
        PictureInfo glyph;
        rank->AddGlyph("第", *m_view.GetPictureInfo(&glyph, "char_第", 0));
        rank->AddGlyph("名", *m_view.GetPictureInfo(&glyph, "char_名", 0));
        // The digits are not shown as an entity of their own: Show uses them to draw the rank
        // string into the dialog's surface, with the two characters added above.
        rank->Deactivate();
        m_rank = rank;
    } else {
        delete rank;
    }
    auto* text = new RichTextView;
    m_view.AddChild(text);
    if (!text->IsAttached()) {
        delete text;
        return;
    }
    text->Create(220, 100, 1033, 512);
    text->SetBackgroundColor(0xFF00FF);
    text->SetMaxFontSize(30);
    text->SetFontSize(12);
    text->SetTextColor(16777215);
    // MoveTo takes the centre, so the 220 x 100 view covers 30 to 250 across and 90 to 190 down
    // from the dialog's top left corner.
    text->MoveTo(m_dialog->GetLeft() + 140, m_dialog->GetTop() + 140);
    text->SetZ(m_dialog->GetZ() + 0.01);
    m_dialog->AttachComponent(text, CF_FOLLOW_ALL);
    m_text = text;
}

Button* MatchResultDialog::NewButton(const char* picture, uint32_t command, double x, double y) {
    Button* button = NewMatchButton(m_view, picture, command);
    if (!button) return nullptr;
    // A negative y asks for the bottom edge: a button 30 high on a dialog ending at 400 gets its
    // centre at 400 - 15 - 10 = 375, which leaves 10 below it.
    if (y < 0) y = m_dialog->GetBottom() - button->GetHeight() / 2 - 10;
    button->MoveTo(x, y);
    button->SetZ(m_dialog->GetZ() + 0.02);
    m_dialog->AttachComponent(button, CF_FOLLOW_ALL);
    button->Activate();
    button->Refresh();
    return button;
}

void MatchResultDialog::Show(const uint8_t* record, uint32_t length) {
    if (!record || length < kMatchResultMinBytes) return;
    std::memcpy(m_record, record, kMatchResultKeptBytes);
    // The text ends at its zero or at the kept bytes' end.
    m_record[kMatchResultKeptBytes - 1] = 0;
    m_view.HideMatchWaitPanel();
    if (LayoutObject* board = m_view.GetMainGame()) {
        const ObjectEvent ev = MakeObjectEvent(0, Wire(UiEvent::BoardMatchResultShown), 0, 0);
        board->HandleEvent(&ev);
    }
    CloseRoundResult();
    if (m_dialog && m_dialog->IsActive()) return;  // one result dialog at a time
    const int rank = plat::WordAt(record, kRank);
    // The match gets its values before the dialog is built, so they are stored even when no
    // surface can be made.
    if (m_match) {
        MatchResultValues v;
        v.userId = plat::WordAt(record, kUserId);
        v.rank = rank;
        v.rankValue = plat::WordAt(record, kRankValue);
        v.level = plat::WordAt(record, kNewLevel);
        v.levelScore = plat::WordAt(record, kNewLevelScore);
        v.nextTarget = plat::WordAt(record, kNextTarget);
        m_match->StoreMatchResult(v);
    }
    if (!m_dialog) Build();
    if (!m_dialog) return;
    PictureInfo face;
    m_view.GetPictureInfo(&face, "MatchResultDlg", 0);
    m_dialog->Clear();
    if (face.image) m_dialog->DrawPicture(&face, 0, 0, face.width, face.height, 0.0, 1.0);
    const std::string picture = m_view.LoadCharacterPicture(m_match ? m_match->GetOwnCharacter() : 0, 2);
    if (!picture.empty()) {
        PictureInfo figure;
        m_view.GetPictureInfo(&figure, picture.c_str(), 0);
        // The figure's centre 48 x 48.
        if (figure.image) {
            // A figure of 100 x 120 gives x = 26 and y = 36 and is drawn at (-11, -21), so its
            // middle 48 x 48 lands on (15, 15) to (63, 63) of the dialog.
            const int32_t x = figure.width / 2 - 24, y = figure.height / 2 - 24;
            m_dialog->DrawPicture(&figure, 15 - x, 15 - y, figure.width, figure.height, 0.0, 1.0);
        }
    }
    m_rankText = Printf("第%d名", rank);
    if (m_rank) m_rank->DrawString(m_dialog, 170, 30, m_rankText.c_str(), BITMAPTEXT_DRAW_CENTRE);
    const char* award = reinterpret_cast<const char*>(m_record + kAwardText);
    m_lines = MatchResultLines(plat::WordAt(record, kAwardId), award, plat::WordAt(record, kSilver),
                               plat::WordAt(record, kTickets), plat::WordAt(record, kLevelScoreWon));
    if (m_text) {
        m_text->Clear();
        m_text->AppendText(m_lines);
    }
    const EntityRect r = m_view.GetMainGameRect();
    // Centred across and three fifths down: a board from (0, 0) to (800, 600) gives (400, 360).
    // Place repeats this sum, so the two must change together.
    m_dialog->MoveTo(r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) * 3 / 5);
    m_dialog->SetZ(kDialogDepth);
    m_dialog->Activate();
    m_dialog->Refresh();
    if (m_text) {
        // Build set the text's depth from the one the dialog had then. The dialog is now at 60001,
        // so the text goes to 60001.01 to stay above it.
        m_text->SetZ(m_dialog->GetZ() + 0.01);
        m_text->Activate();
        m_text->Refresh();
    }
    // The buttons are made anew with every filling; the previous ones go.
    for (Button** old : {&m_close, &m_page})
        if (*old) {
            // Detached first, so the dialog keeps no component whose object the view is about to
            // remove.
            m_dialog->RemoveComponent((*old)->GetId());
            m_view.RemoveObject(*old, true);
            *old = nullptr;
        }
    // Placed from the dialog's edges, so the buttons have to come after its MoveTo.
    m_close =
        NewButton("btn_redcrossEx", Wire(UiEvent::ViewCloseWindow), m_dialog->GetRight() - 20, m_dialog->GetTop() + 20);
    if (plat::WordAt(record, kAwardId) > 0)
        m_page = NewButton("btn_Award", Wire(UiEvent::ViewAward), m_dialog->GetX(), -1);
    else
        m_page = NewButton("btn_ExChange", Wire(UiEvent::ViewExchange), m_dialog->GetX(), -1);
    if (!m_mask) {
        m_mask = m_view.CreateSurface(r.right - r.left, r.bottom - r.top, 0);
        if (m_mask) m_mask->SetAlpha(0.7);
    }
    if (m_mask) {
        m_mask->SetTopMost();
        // The mask takes the input, so a click beside the dialog does not reach the board beneath.
        m_mask->SetInputEnabled(true);
        m_mask->MoveTo(r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2);
        m_mask->SetZ(kMaskDepth);
        m_mask->Activate();
        m_mask->Refresh();
    }
    if (m_match) m_match->RefreshMatchRanking();
    m_view.RequestCardUpdate();
    if (LayoutObject* board = m_view.GetMainGame()) {
        const ObjectEvent ev = MakeObjectEvent(0, Wire(UiEvent::BoardMatchResultClosed), 0, 0);
        board->HandleEvent(&ev);
    }
}

void MatchResultDialog::CloseRoundResult() {
    // The last round's result window is still up when the match ends: it closes as its own OK
    // button closes it (the window hides, the board hears the OK), so none of it shows around the
    // dialog, through the dimming, or takes a click meant for the dialog.
    SceneEntity* round = m_view.FindObjectByName(kRoundResultName);
    // Without an open window the board must not hear an OK that nobody gave.
    if (!round || !round->IsActive()) return;
    const ObjectEvent ok = MakeObjectEvent(round->GetId(), Wire(UiEvent::BoardResultOk), 0, 0);
    m_view.SendEvent(&ok);
}

void MatchResultDialog::Place(const EntityRect& r) {
    if (!m_dialog) return;
    m_dialog->MoveTo(r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) * 3 / 5);
    m_dialog->Refresh();
}

// Nothing is destroyed: once inactive, the dialog lets the next Show pass its check for an open
// one and is filled again.
void MatchResultDialog::Hide() {
    for (SceneEntity* e : {static_cast<SceneEntity*>(m_dialog), static_cast<SceneEntity*>(m_mask)})
        if (e) {
            e->Deactivate();
            e->Refresh();
        }
}

void MatchResultDialog::OpenAwardPage() {
    if (!m_match) return;
    char url[1400];
    // The base address must already carry a query part, since the parameters are appended with &.
    std::snprintf(url, sizeof url, "%s&act=lj&awardid=%d", m_match->GetMatchPageBase().c_str(), GetAwardId());
    m_host->OpenUrlInHall(url);
}

void MatchResultDialog::OpenExchangePage() {
    if (!m_match) return;
    m_host->OpenUrlInHall(m_match->GetMatchPageBase() + "&act=dj");
}
