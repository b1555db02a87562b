/*
 * Shows the outcome of a round: a binary record is decoded into a RoundResult, from which the
 * player rows, the deposit, the seat panel and the fan list are drawn. OnCreate has to build the
 * face surface before the parts, since they are placed from it; SetResult then fills them. A click
 * on a player row travels as a ResultShowSeat event from the list to the window, which redraws the
 * seat panel and the fans from the stored m_result. m_seat remembers the chair on display. The OK
 * button hides the window and passes the command on to the main board.
 */
#include "board/windows/result_board.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/surface_entity.h"
#include "engine/widgets/bitmap_font_text.h"
#include "engine/widgets/button.h"
#include "engine/widgets/rich_text_markup.h"
#include "engine/widgets/scroll_bar.h"
#include "platform/markup_text.h"
#include "platform/bytes.h"
#include "platform/textcodec.h"
#include "engine/widgets/widget_support.h"

namespace {

constexpr uint32_t kOwnColour = 0xFF0000;
constexpr int kMaxFanNames = 100;
// 12 px text with its row's two lines and a clear pixel row above and below the text.
constexpr int kFanRowHeight = 16;
// Byte 1216 is word 304, well past word 145, the last number read from the fixed record; the names
// may run from here to kRecordBytes.
constexpr size_t kFanNamesByte = 1216;
// The rows' columns start at 8 (name), 212 (state), 365 and 481; a fan row's at 15 (name) and 123.
// What a column holds keeps 6 pixels clear of the next one: a long name is cut, not run into it.
constexpr int kNameRoom = 212 - 8 - 6, kStateRoom = 365 - 212 - 6, kFanNameRoom = 123 - 15 - 6;
constexpr int kRowFont = 12;
constexpr const char* kDealerMark = "    (庄家)";
constexpr const char* kDiscardedMark = "  放炮";

// A name and the mark after it on one line of `room` pixels: the name is cut to leave the mark room.
std::string NameWithMark(const std::string& name, const char* mark, int room) {
    // The mark's width is taken off the room before the name is fitted, and the mark is added
    // uncut. In the name column the room is 212 - 8 - 6 = 198 pixels, so a mark 50 pixels wide
    // would leave 148 for the name.
    return FitOneLine(name, kRowFont, kRowFont, room - MatchRunWidth(mark, kRowFont)).text + mark;
}

// Word n of the block, 0 when it lies beyond `length`.
int32_t Word(const uint8_t* b, size_t length, size_t n) {
    // The whole word has to fit: with a length of 8, n = 1 is read and n = 2 gives 0. A caller
    // can't tell such a 0 from a stored one.
    if (!b || n * 4 + 4 > length) return 0;
    return static_cast<int32_t>(plat::LoadLe32(b + n * 4));
}

bool ValidChair(int32_t c) { return c >= 0 && c <= 3; }

// Copies text into a fixed field, cut on a GBK character boundary and always terminated.
template <size_t N>
void CopyField(char (&dst)[N], const std::string& src) {
    // A GBK character can take two bytes, and half of one at the end would garble the text. N - 1
    // keeps a byte for the terminator.
    const size_t n = plat::GbkFitLength(src, N - 1);
    std::memcpy(dst, src.data(), n);
    dst[n] = 0;
}

std::string FormatValue(const char* fmt, int32_t v) {
    char text[32];
    std::snprintf(text, sizeof text, fmt, v);
    return text;
}

}  // namespace

// ---- the record ----

bool RoundResult::Read(const uint8_t* bytes, size_t length) {
    *this = RoundResult{};
    // The object was reset on the line above, so a null or short record leaves default values and
    // not those of the round before.
    if (!bytes || length < kRecordBytes) return false;
    const size_t n = kRecordBytes;
    silverPerGang = Word(bytes, n, 23);
    for (int c = 0; c < 4; ++c) {
        totals[c] = Word(bytes, n, 48 + c);
        silverTerms[c] = Word(bytes, n, 56 + c);
        huCounts[c] = Word(bytes, n, 129 + c);
        endKinds[c] = Word(bytes, n, 140 + c);
    }
    deposit = Word(bytes, n, 104);
    const int32_t s = Word(bytes, n, 134);
    // An unusable winner's seat becomes -1, which SetResult replaces with the player's own chair.
    seat = ValidChair(s) ? s : -1;

    // The fan names: one text up to its NUL (or the record's end), fields split at '|'.
    const char* names = reinterpret_cast<const char*>(bytes + kFanNamesByte);
    const size_t room = kRecordBytes - kFanNamesByte;
    // The search for the NUL is bounded by the record's end, so unterminated names don't run on
    // into the per-chair records.
    const size_t textLen = strnlen(names, room);
    std::string field;
    // The loop includes i == textLen so that the end closes the last field as a '|' would. "a||b"
    // gives "a", "" and "b": the empty field is kept because a name's position is its fan's index.
    // Text beyond 100 fields is dropped.
    for (size_t i = 0; i <= textLen && static_cast<int>(fanNames.size()) < kMaxFanNames; ++i) {
        if (i == textLen || names[i] == '|') {
            fanNames.push_back(field);
            field.clear();
        } else {
            field += names[i];
        }
    }

    // The per-chair records: as many as word 145 counts and the block holds, at most four.
    const int32_t counted = Word(bytes, n, 145);
    const size_t held = (length - kRecordBytes) / kChairRecordBytes;
    // A negative count has to become 0 before the cast, or it would turn into a huge size. A count
    // of 3 with bytes for two records gives 2. The subtraction above can't wrap, since shorter
    // input was turned away at the start.
    const size_t count = std::min<size_t>({counted > 0 ? size_t(counted) : 0, held, 4});
    for (size_t r = 0; r < count; ++r) {
        const uint8_t* p = bytes + kRecordBytes + r * kChairRecordBytes;
        ChairRecord rec;
        rec.chair = Word(p, kChairRecordBytes, 0);
        for (int i = 0; i < kFans; ++i) rec.fans[i] = Word(p, kChairRecordBytes, 3 + i);
        rec.totalFan = Word(p, kChairRecordBytes, 35);
        rec.gangs1 = Word(p, kChairRecordBytes, 36);
        rec.gangs2 = Word(p, kChairRecordBytes, 37);
        const int32_t d = Word(p, kChairRecordBytes, 39);
        rec.discarder = ValidChair(d) ? d : -1;
        // The chair number is not checked here. Find doesn't return a record whose chair is
        // outside 0 to 3, but the record keeps its place in the vector, and SetResult looks up
        // discarders by that place.
        chairs.push_back(rec);
    }
    return true;
}

// If two records name the same chair, the first one counts. The pointer leads into the chairs
// vector, so it must not be kept across the next Read.
const RoundResult::ChairRecord* RoundResult::Find(int chair) const {
    if (!ValidChair(chair)) return nullptr;
    for (const ChairRecord& r : chairs)
        if (r.chair == chair) return &r;
    return nullptr;
}

bool RoundResult::Won(int chair) const { return ValidChair(chair) && huCounts[static_cast<size_t>(chair)] > 0; }

// Judged by the win counts alone; the end kinds play no part, so a chair that was merely ready
// doesn't stop a round from being a draw.
bool RoundResult::IsDraw() const {
    return std::none_of(huCounts.begin(), huCounts.end(), [](int32_t h) { return h > 0; });
}

int32_t RoundResult::GangSilver(int chair) const {
    const ChairRecord* r = Find(chair);
    if (!r) return 0;
    // Widening the first operand makes the sum and the product 64-bit; the result is narrowed at
    // the end. With 1 and 2 gangs at 100 each it is 300.
    return static_cast<int32_t>((int64_t(r->gangs1) + r->gangs2) * silverPerGang);
}

// ---- rows ----

void CKwzpResultListItem::SetPlayerRow(int chair, const ResultPlayerRow& row) {
    // Stores the data without drawing it. SetIndex draws the texts, so it has to come after this
    // call and after the dealer chair and the text colour are set.
    m_chair = chair;
    m_player = row;
}

void CKwzpResultListItem::SetFanRow(const ResultFanRow& row) { m_fan = row; }

// The strings come in column order, two for a fan row and four for a player row. DrawTexts indexes
// them by these positions, so both must change together.
std::vector<std::string> CKwzpResultListItem::Texts() const {
    if (m_mode == MODE_FAN) {
        ResultFanRow f = m_fan;
        f.name[sizeof f.name - 1] = 0;
        return {FitOneLine(f.name, kRowFont, kRowFont, kFanNameRoom).text, FormatValue("%d番", f.value)};
    }
    ResultPlayerRow p = m_player;
    p.name[sizeof p.name - 1] = 0;
    p.status[sizeof p.status - 1] = 0;
    // The test for m_chair >= 0 matters because the dealer chair is -1 without a host, and a row
    // with no chair of its own could otherwise match it and get the dealer's mark.
    const std::string name = m_chair >= 0 && m_chair == m_dealer
                                 ? NameWithMark(p.name, kDealerMark, kNameRoom)
                                 : FitOneLine(p.name, kRowFont, kRowFont, kNameRoom).text;
    return {name, p.status, FormatValue("%d两", p.gangSilver), FormatValue("%d两", p.total)};
}

void CKwzpResultListItem::DrawTexts() {
    if (!m_label) return;
    m_label->Clear();
    m_label->SetFont(kRowFont, 400, WIDGET_FACE);
    m_label->SetTextColour(m_textColour, 1.0);
    const std::vector<std::string> t = Texts();
    if (m_mode == MODE_FAN) {
        // One pixel down keeps the text off the row's top line; the row's height keeps it off the
        // bottom line. The fan's name comes from the server: escaped here, once, on its one line.
        m_label->DrawTextAt(15, 1, EscapeName(t[0]));
        m_label->DrawTextAt(123, 1, EscapeRichText(t[1]));
    } else {
        // Names and states (a state may name the discarder) come from the server: escaped here,
        // once, each on its one line.
        m_label->DrawTextAt(8, 6, EscapeName(t[0]));
        m_label->DrawTextAt(212, 6, EscapeName(t[1]));
        m_label->DrawTextAt(365, 6, EscapeRichText(t[2]));
        m_label->DrawTextAt(481, 6, EscapeRichText(t[3]));
    }
    m_label->Refresh();
}

void CKwzpResultListItem::SetIndex(int index) {
    m_state = index;
    // Rows alternate between looks 0 and 1, and an expanded row takes 4. Adding 2 keeps a negative
    // index in range: -3 % 2 is -1, which becomes 1.
    ShowLook(m_expanded ? 4 : static_cast<uint16_t>(((index % 2) + 2) % 2));
    Refresh();
    DrawTexts();
}

// The look lasts until the next SetIndex, which puts the alternating one back. SetResult therefore
// highlights after its row loop. An expanded row keeps its own look.
void CKwzpResultListItem::Highlight() {
    if (m_expanded) return;
    ShowLook(2);
    Refresh();
}

uint32_t CKwzpResultList::HandleEvent(const ObjectEvent* ev) {
    if (!ev || ev->code != Wire(ListEvent::RowSelected)) return SkinnedRichTextView::HandleEvent(ev);
    // Only a row of this list is taken; anything else in p1 is ignored.
    CKwzpResultListItem* row = nullptr;
    // p1 is compared as a number with the addresses of the list's own objects and is not
    // dereferenced, so a stale or foreign value simply finds no row.
    for (int32_t i = 0, n = GetElementCount(); i < n && !row; ++i)
        if (TextElement* e = ElementAt(i))
            if ((e->flags & RICHTEXT_ELEM_OBJECT) && reinterpret_cast<intptr_t>(FindObject(e->code)) == ev->p1)
                row = dynamic_cast<CKwzpResultListItem*>(FindObject(e->code));
    // The event counts as handled although the base class hasn't seen it, so an unknown row
    // changes no selection.
    if (!row) return 1;
    SkinnedRichTextView::HandleEvent(ev);
    // A fan row gets the base class's selection and nothing more. Showing a seat empties and
    // refills the fan list, and this condition keeps a click in that list from starting it.
    if (row->GetMode() == CKwzpResultListItem::MODE_PLAYER)
        if (SceneEntity* board = FindObjectByName("GameResult")) {
            const ObjectEvent show = MakeObjectEvent(board->GetId(), Wire(UiEvent::ResultShowSeat), row->GetChair(), 0);
            board->HandleEvent(&show);
        }
    return 1;
}

// ---- the window ----

int CKwzpResultBoard::OwnChair() {
    // The result is in 0 to 3 in every case, with chair 0 as the fallback. DealerChair below has
    // no such check and gives -1 without a host.
    const int c = m_host ? m_host->OwnChair() : 0;
    return ValidChair(c) ? c : 0;
}

int CKwzpResultBoard::DealerChair() { return m_host ? m_host->DealerChair() : -1; }

// An invalid chair gives an empty name; SetResult uses this when no discarder is known.
std::string CKwzpResultBoard::Name(int chair) {
    return m_host && ValidChair(chair) ? m_host->UserName(chair) : std::string();
}

SurfaceEntity* CKwzpResultBoard::Panel(int w, int h, double x, double y) {
    SurfaceEntity* s = CreateSurface(w, h, SURFACE_KEY_COLOUR);
    if (!s) return nullptr;
    s->MoveTo(x, y);
    if (m_face) {
        s->SetZ(m_face->GetZAbove());
        m_face->AttachComponent(s, CF_FOLLOW_ALL);
    }
    s->Refresh();
    return s;
}

void CKwzpResultBoard::DrawCaption(SurfaceEntity* s, int x, int y, const Markup& text) {
    if (s) s->DrawTextAt(x, y, text);
}

void CKwzpResultBoard::OnCreate() {
    PictureInfo back;
    GetPictureInfo(&back, "bit_Result_BK", 0);
    // Without its background the board is not built (the missing picture is logged).
    if (!back.image) return;
    m_face = CreateSurface(std::max(1, back.width), std::max(1, back.height), SURFACE_KEY_COLOUR);
    if (!m_face) return;
    m_face->DrawPicture(&back, 0, 0, -1, -1, 0.0, 1.0);
    SetInner(m_face, CF_FOLLOW_ALL);
    SetName("GameResult");
    SetDraggable(true);
    SetZ(60000.0);
    // The panels and lists take their depth from the face's GetZAbove when they are built, so the
    // depth has to be set before the Build calls.
    m_face->SetZ(60000.0);
    BuildPanels();
    BuildScorePanel();
    BuildPlayerList();
    BuildOkButton();
    // Top-most with every part, so that nothing top-most of the table comes between them.
    SetTopMost();
    Refresh();
}

void CKwzpResultBoard::BuildPanels() {
    const double L = m_face->GetLeft(), T = m_face->GetTop();
    m_seatPanel = Panel(257, 108, L + 164, T + 136);
    m_depositPanel = Panel(150, 50, L + 100, T + 370);
    if (m_depositPanel) {
        PictureInfo label;
        GetPictureInfo(&label, "nextbout_deposit", 0);
        m_depositPanel->DrawPicture(&label, 10, 5, -1, -1, 0.0, 1.0);
        m_depositPanel->Refresh();
    }
    auto* number = new NumberText;
    AddChild(number);
    // AddChild may not take the object. Then it still belongs to this method and has to be
    // deleted; once attached, it must not be. The lists, the rows and the button below follow the
    // same rule.
    if (!number->IsAttached()) {
        delete number;
        return;
    }
    number->CreateDigits("digit_basesdeposit_big", BITMAPTEXT_PROPORTIONAL);
    PictureInfo liang;
    GetPictureInfo(&liang, "deposit_liang_big", 0);
    // The deposit text ends in this character, so it is added to the digit font as a glyph of its
    // own.
    number->AddGlyph("两", liang);
    // Only a drawing tool: its text goes onto the deposit panel.
    number->Deactivate();
    number->Refresh();
    m_depositNumber = number;
}

void CKwzpResultBoard::BuildScorePanel() {
    const double L = m_face->GetLeft(), T = m_face->GetTop();
    m_scorePanel = Panel(332, 108, L + 458, T + 136);
    if (!m_scorePanel) return;
    PictureInfo title, item;
    GetPictureInfo(&title, "list_title", 0);
    GetPictureInfo(&item, "list_item01", 0);
    m_scorePanel->DrawPicture(&title, 0, 2, 331, title.height, 0.0, 1.0);
    m_scorePanel->SetFont(12, 600, WIDGET_FACE);
    m_scorePanel->SetTextColour(0, 1.0);
    DrawCaption(m_scorePanel, 20, 6, "名目");
    DrawCaption(m_scorePanel, 121, 6, "番数");
    if (!m_fanList) {
        auto* list = new CKwzpResultList;
        AddChild(list);
        if (list->IsAttached()) {
            // At a height of 56 and 16 per row, three and a half fan rows are in view; longer
            // lists need the scroll bars.
            list->Create(332, 56, RICHTEXT_FLAG_NOTIFY | RICHTEXT_FLAG_SCROLLBARS | RICHTEXT_FLAG_BG_COLOR);
            list->SetZ(m_scorePanel->GetZAbove());
            list->SetLineSpacing(0);
            list->SetBackgroundColor(0xCDE1B4);
            list->SetMaxLines(100);
            list->MoveTo(m_scorePanel->GetX(), m_scorePanel->GetY());
            m_face->AttachComponent(list, CF_FOLLOW_ALL);
            if (ScrollBar* bar = list->GetVertScrollBar()) {
                PictureInfo thumb;
                GetPictureInfo(&thumb, "ScrollBar_VertBtn", 0);
                bar->SetTrackPicture(item);
                bar->SetThumbPicture(thumb);
            }
            m_fanList = list;
        } else {
            delete list;
        }
    }
    // DrawScoreCells draws this picture, the title and the captions again at the same coordinates,
    // so a change of layout has to be made in both methods.
    m_scorePanel->DrawPicture(&item, 0, 80, 331, item.height, 0.0, 1.0);
    DrawCaption(m_scorePanel, 224, 6, "总番数");
    DrawCaption(m_scorePanel, 224, 88, "银子");
    m_scorePanel->Refresh();
}

CKwzpResultListItem* CKwzpResultBoard::NewRow(CKwzpResultList* list, int w, int h, int mode) {
    if (!list) return nullptr;
    auto* row = new CKwzpResultListItem;
    AddChild(row);
    if (!row->IsAttached()) {
        delete row;
        return nullptr;
    }
    row->SetMode(mode);
    // This is the dealer at the time the row is made. The player rows are made once and reused, so
    // SetResult sets the dealer again for every round.
    row->SetDealerChair(DealerChair());
    PictureInfo back;
    GetPictureInfo(&back, "list_itemBK", 0);
    // The row keeps a byte of data so that selecting it shows its selected frame.
    const uint8_t data = static_cast<uint8_t>(mode);
    list->AddRow(row, &data, sizeof data, back, w, h);
    return row;
}

void CKwzpResultBoard::BuildPlayerList() {
    const double X = m_face->GetX(), T = m_face->GetTop();
    m_playerTitle = Panel(586, 24, X - 7, T + 208);
    if (m_playerTitle) {
        PictureInfo title;
        GetPictureInfo(&title, "list_title", 0);
        m_playerTitle->DrawPicture(&title, 0, 0, 586, title.height, 0.0, 1.0);
        m_playerTitle->SetFont(12, 600, WIDGET_FACE);
        m_playerTitle->SetTextColour(0, 1.0);
        DrawCaption(m_playerTitle, 10, 6, "用户名");
        DrawCaption(m_playerTitle, 215, 6, "状态");
        DrawCaption(m_playerTitle, 365, 6, "杠");
        DrawCaption(m_playerTitle, 480, 6, "总计");
        m_playerTitle->Refresh();
    }
    if (m_playerList) return;
    auto* list = new CKwzpResultList;
    AddChild(list);
    if (!list->IsAttached()) {
        delete list;
        return;
    }
    list->Create(586, 112, RICHTEXT_FLAG_NOTIFY | RICHTEXT_FLAG_BG_COLOR);
    list->SetZ(m_face->GetZAbove());
    list->SetLineSpacing(0);
    list->SetBackgroundColor(0);
    list->SetMaxLines(8);
    list->MoveTo(X - 7, T + 277);
    m_face->AttachComponent(list, CF_FOLLOW_ALL);
    m_playerList = list;
    // The rows are added in chair order because GetPlayerRow uses the chair as the element index.
    // Four rows of 28 fill the list's height of 112 exactly, so it gets no scroll bars.
    for (int i = 0; i < 4; ++i) NewRow(list, 586, 28, CKwzpResultListItem::MODE_PLAYER);
}

void CKwzpResultBoard::BuildOkButton() {
    SceneEntity* board = FindObjectByName("MainGame");
    // Without the main board there is nobody to hand the OK to, so no button is made.
    if (!board) return;
    auto* button = new Button;
    AddChild(button);
    if (!button->IsAttached()) {
        delete button;
        return;
    }
    PictureInfo picture;
    GetPictureInfo(&picture, "btn_ResultOK", 0);
    // The window hides itself first, then hands the OK on to the board.
    const ObjectEvent command = MakeObjectEvent(GetId(), Wire(UiEvent::BoardResultOk), 0, 0);
    button->Create(picture, &command, 0, 0);
    button->SetZ(m_face->GetZAbove());
    button->SetSound(1, "SndTouchButton");
    button->SetSound(2, "SndHitButton");
    button->MoveTo(m_face->GetX(), m_face->GetBottom() - 36);
    m_face->AttachComponent(button, CF_FOLLOW_ALL);
    m_okButton = button;
}

CKwzpResultListItem* CKwzpResultBoard::GetPlayerRow(int chair) const {
    if (!m_playerList || !ValidChair(chair)) return nullptr;
    TextElement* e = m_playerList->ElementAt(chair);
    return e ? dynamic_cast<CKwzpResultListItem*>(m_playerList->FindObject(e->code)) : nullptr;
}

// Gives the rows in display order. ShowFans rebuilds them for each seat, so fetch them again after
// it has run.
std::vector<CKwzpResultListItem*> CKwzpResultBoard::GetFanRows() const {
    std::vector<CKwzpResultListItem*> rows;
    if (!m_fanList) return rows;
    for (int32_t i = 0, n = m_fanList->GetElementCount(); i < n; ++i)
        if (TextElement* e = m_fanList->ElementAt(i))
            if (auto* r = dynamic_cast<CKwzpResultListItem*>(m_fanList->FindObject(e->code))) rows.push_back(r);
    return rows;
}

void CKwzpResultBoard::SetResult(const uint8_t* record, size_t length) {
    // The return value isn't needed: after a failed read m_result holds defaults, and the window
    // is drawn from those.
    m_result.Read(record, length);
    const int own = OwnChair();
    m_seat = m_result.seat >= 0 ? m_result.seat : own;

    for (int c = 0; c < 4; ++c) {
        CKwzpResultListItem* row = GetPlayerRow(c);
        if (!row) continue;
        ResultPlayerRow r;
        r.total = m_result.totals[c];
        CopyField(r.name, Name(c));
        r.gangSilver = m_result.GangSilver(c);
        std::string status;
        // ShowSeat switches on the same codes for its icon: 1, 2 and 4 count as a win there and 32
        // as ready. A new code needs a case in both places.
        switch (m_result.endKinds[c]) {
        case 2:
            status = "自摸";
            break;
        case 1: {
            // The discarder is named by the c-th per-chair record, when it names a chair.
            const size_t i = static_cast<size_t>(c);
            // With fewer records than chairs d stays -1, the name is empty and the state shows the
            // mark alone. The chair field of the record isn't consulted.
            const int d = i < m_result.chairs.size() ? m_result.chairs[i].discarder : -1;
            status = NameWithMark(Name(d), kDiscardedMark, kStateRoom);
            break;
        }
        case 4:
            status = "抢杠";
            break;
        case 32:
            status = "听牌";
            break;
        default:
            status = "未听牌";
            break;
        }
        CopyField(r.status, status);
        row->SetDealerChair(DealerChair());
        row->SetPlayerRow(c, r);
        // The colour has to be set before SetIndex draws the row's texts with it.
        row->SetTextColor(c == own ? kOwnColour : 0);
        row->SetIndex(c);
    }

    m_depositText = FormatValue("%d 两", m_result.deposit);
    if (m_depositPanel) {
        // Clears the area under the label from y = 20 down. Without this, a shorter number would
        // leave digits of the previous one visible.
        m_depositPanel->FillRect(0, 20, 150, 50);
        if (m_depositNumber)
            m_depositNumber->DrawString(m_depositPanel, 20.0, 27.0, m_depositText.c_str(), BITMAPTEXT_DRAW_LEFT);
        m_depositPanel->Refresh();
    }

    if (CKwzpResultListItem* row = GetPlayerRow(m_result.seat >= 0 ? m_result.seat : own)) row->Highlight();
    // Called directly and not through a ResultShowSeat event, since HandleEvent ignores a seat
    // equal to m_seat, and m_seat was already set above.
    ShowSeat(m_seat);
    ShowFans(m_seat);
}

void CKwzpResultBoard::ShowSeat(int seat) {
    m_seatName = Name(seat);
    // A draw overrides the chair's own end kind: a chair with code 32 shows icon_standoff here,
    // and icon_ting when somebody else has won.
    if (m_result.IsDraw())
        m_seatIcon = "icon_standoff";
    else
        switch (ValidChair(seat) ? m_result.endKinds[seat] : 0) {
        case 1:
        case 2:
        case 4:
            m_seatIcon = "icon_hu";
            break;
        case 32:
            m_seatIcon = "icon_ting";
            break;
        default:
            m_seatIcon.clear();
            break;
        }
    if (!m_seatPanel) return;
    m_seatPanel->Clear();
    int faceWidth = 0;
    const std::string character = m_host && ValidChair(seat) ? m_host->CharacterPicture(seat) : std::string();
    if (!character.empty()) {
        PictureInfo face;
        GetPictureInfo(&face, character.c_str(), 0);
        m_seatPanel->DrawPicture(&face, 10, 10, -1, -1, 0.0, 1.0);
        faceWidth = face.width;
    }
    PictureInfo line;
    GetPictureInfo(&line, "splite_line", 0);
    m_seatPanel->DrawPicture(&line, 256, 0, line.width, 110, 0.0, 1.0);
    // Up to the dividing line at 256, in smaller type or cut when the name is long.
    const FittedLine name = FitOneLine(m_seatName, 16, 12, 256 - 4 - (faceWidth + 20));
    m_seatPanel->SetFont(name.height, 600, WIDGET_FACE);
    m_seatPanel->SetTextColour(0, 1.0);
    m_seatPanel->DrawTextAt(faceWidth + 20, 40, EscapeName(name.text));
    if (!m_seatIcon.empty()) {
        PictureInfo icon;
        GetPictureInfo(&icon, m_seatIcon.c_str(), 0);
        m_seatPanel->DrawPicture(&icon, 13, 68, -1, -1, 0.0, 1.0);
    }
    m_seatPanel->Refresh();
}

void CKwzpResultBoard::ShowFans(int seat) {
    if (m_fanList) {
        // Removing from the last index down keeps the indexes of the remaining elements valid.
        for (int32_t i = m_fanList->GetElementCount() - 1; i >= 0; --i) m_fanList->RemoveElement(i);
        // Each winner's own per-chair record lists his fans (several chairs may win one round); a
        // chair that did not win lists none.
        const RoundResult::ChairRecord* p = m_result.Won(seat) ? m_result.Find(seat) : nullptr;
        if (p) {
            for (int i = 0; i < RoundResult::kFans; ++i) {
                if (p->fans[i] == 0) continue;
                ResultFanRow f;
                const size_t at = static_cast<size_t>(i);
                // A fan beyond the names received still gets its row, with an empty name.
                CopyField(f.name, at < m_result.fanNames.size() ? m_result.fanNames[at] : std::string());
                // Fan 0 is listed with the value 0. The others show their size without the sign:
                // -2 becomes 2. The absolute value is taken in 64 bits because that of INT32_MIN
                // doesn't fit in 32; it is then capped at INT32_MAX.
                f.value =
                    i == 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(std::llabs(int64_t(p->fans[i])), INT32_MAX));
                if (CKwzpResultListItem* row = NewRow(m_fanList, 331, kFanRowHeight, CKwzpResultListItem::MODE_FAN)) {
                    row->SetFanRow(f);
                    // SetIndex draws the row, so the fan data has to be in place before it.
                    row->SetIndex(row->GetState());
                }
            }
            // P[31] is word 31 of the per-chair record: fan 28.
            if (seat == DealerChair() && p->fans[28] != 0) {
                ResultFanRow f;
                CopyField(f.name, "庄家胡");
                f.value = 1;
                if (CKwzpResultListItem* row = NewRow(m_fanList, 331, kFanRowHeight, CKwzpResultListItem::MODE_FAN)) {
                    row->SetFanRow(f);
                    row->SetIndex(row->GetState());
                }
            }
        }
    }
    // Runs for losers too, and when there is no fan list, so the totals follow the shown seat in
    // either case.
    DrawScoreCells(seat);
}

void CKwzpResultBoard::DrawScoreCells(int seat) {
    // The shown seat's own record: his total fan when he won (else none) and his gangs; without a
    // record the cells count no fans and no gangs.
    const RoundResult::ChairRecord* q = m_result.Find(seat);
    const int32_t totalFan = q && m_result.Won(seat) ? q->totalFan : 0;
    const int64_t gangs = q ? int64_t(q->gangs1) + q->gangs2 : 0;
    // An invalid seat falls back to index 0 to stay inside the arrays. No record is found for such
    // a seat, so its gangs count as 0.
    const int s = ValidChair(seat) ? seat : 0;
    // The gang silver is taken out of the total, as it has its own column in the player list. With
    // a term of 10, a total of 290 and 2 gangs at 100, the cell shows 10 + 290 - 200 = 100.
    const int64_t silver = int64_t(m_result.silverTerms[s]) + m_result.totals[s] - gangs * m_result.silverPerGang;
    m_totalFanText = FormatValue("%d番", totalFan);
    m_silverText = FormatValue("%d两", static_cast<int32_t>(std::clamp<int64_t>(silver, INT32_MIN, INT32_MAX)));
    // Both texts are already stored at this point, so they follow the seat even when there is no
    // panel to draw on.
    if (!m_scorePanel) return;
    m_scorePanel->FillRect(0, 80, 331, 108);
    // This and the fill above clear the bottom strip and everything right of x = 260, where the
    // old values stand. The title and item pictures are cut by it, which is why they and the
    // captions are drawn again.
    m_scorePanel->FillRect(260, 0, 331, 108);
    PictureInfo title, item;
    GetPictureInfo(&title, "list_title", 0);
    GetPictureInfo(&item, "list_item01", 0);
    m_scorePanel->DrawPicture(&title, 0, 2, 331, title.height, 0.0, 1.0);
    m_scorePanel->DrawPicture(&item, 0, 80, 331, item.height, 0.0, 1.0);
    m_scorePanel->SetFont(12, 600, WIDGET_FACE);
    m_scorePanel->SetTextColour(0, 1.0);
    DrawCaption(m_scorePanel, 20, 6, "名目");
    DrawCaption(m_scorePanel, 121, 6, "番数");
    DrawCaption(m_scorePanel, 224, 6, "总番数");
    DrawCaption(m_scorePanel, 224, 88, "银子");
    DrawCaption(m_scorePanel, 264, 6, EscapeRichText(m_totalFanText));
    DrawCaption(m_scorePanel, 264, 88, EscapeRichText(m_silverText));
    m_scorePanel->Refresh();
}

uint32_t CKwzpResultBoard::HandleEvent(const ObjectEvent* ev) {
    if (ev && ev->code == Wire(UiEvent::ResultShowSeat)) {
        const int seat = static_cast<int>(ev->p1);
        // A click on the seat already shown ends here as handled, which saves rebuilding the fan
        // list.
        if (!ValidChair(seat) || seat == m_seat) return 1;
        m_seat = seat;
        ShowSeat(seat);
        ShowFans(seat);
        return 1;
    }
    if (ev && ev->code == Wire(UiEvent::BoardResultOk)) {
        // The window is hidden before the board hears of the OK, so it is already inactive while
        // the board reacts.
        Deactivate();
        Refresh();
        if (SceneEntity* board = FindObjectByName("MainGame")) {
            // The code is the one just received, but the event now carries the main board's id,
            // where the button's command carried this window's. Without a main board the window
            // just hides.
            const ObjectEvent ok = MakeObjectEvent(board->GetId(), Wire(UiEvent::BoardResultOk), 0, 0);
            SendEvent(&ok);
        }
        return 1;
    }
    return VisualObject::HandleEvent(ev);
}
