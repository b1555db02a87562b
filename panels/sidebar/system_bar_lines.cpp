// The chat-pane lines of the system bar: own and others' chat, table chat, table events, silver,
// member charm, lottery and server texts. Names and texts from outside are escaped before they
// are put into markup; only the program's own formats carry tags.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "panels/chat/chat_box.h"
#include "engine/widgets/rich_text_markup.h"
#include "panels/chat/chat_markup.h"
#include "panels/input/input_bar.h"
#include "panels/sidebar/game_system_bar.h"
#include "panels/sidebar/system_bar_events.h"
#include "panels/sidebar/system_bar_host.h"
#include "panels/sidebar/system_bar_records.h"

using namespace barrec;

namespace {

// The leading space belongs to the badge. A sender who is not a member gets a plain " " in its
// place, so both kinds of line begin alike.
constexpr char kMemberBadge[] = " <m=lm会员徽章>";
// Stands in for the configured text colour when the host calls the user highlighted.
constexpr char kHighlightTag[] = "<c=255,e=b,s=240>";

// The table as people count it (from 1), in a type the largest table word fits after the step.
long long TableOrdinal(int32_t tableNo) { return static_cast<long long>(tableNo) + 1; }

}  // namespace

// Gives an empty markup while there is no host. A player in a random-table room is not told the
// table number, but someone looking on there still is. Numbers are shown from 1, so table 0 reads
// as 第1桌.
Markup CGameSystemBar::WelcomeLine() {
    if (!m_host) return {};
    // Both names come from outside, so they are escaped before the format's own tags are put
    // around them.
    const Markup room = EscapeName(m_host->GetRoomName());
    const Markup server = EscapeName(m_host->GetServerName());
    if (m_host->IsRandomTableRoom() && !m_host->IsLookOn())
        return FormatMarkup(" 欢迎来到 <s=180,c=%d,e=b>%s\r\n<> 您的位置：%s\r\n", 10715996, room, server);
    return FormatMarkup(" 欢迎来到 <s=180,c=%d,e=b>%s\r\n<> 您的位置：%s 第%lld桌\r\n", 10715996, room, server,
                        TableOrdinal(m_host->GetTableNo()));
}

// Sends the user's own line: cut to the limit, hold to the chat gap, clear the input, filter,
// send, and when offline show the line locally. The order matters, because each early return
// decides whether the typed text and the gap timer are left as they were.
void CGameSystemBar::SendChat(const char* text) {
    if (!text || !m_host) return;
    const int me = m_host->GetMyUserId();
    const bool member = m_host->IsUserMember(me);
    const bool highlighted = m_host->IsUserHighlighted(me);
    // Cut on a character boundary, so no half character goes out.
    const std::string line =
        CutChatText(std::string(text, strnlen(text, 4096)), member ? kMemberChatLimit : kChatLimit);
    // An empty line returns before the timer is touched, so it does not delay the next real one.
    if (line.empty()) return;
    // Highlighted users and offline play skip the gap, and they leave m_lastChatTime unchanged as
    // well.
    if (!highlighted && !m_host->IsOffline()) {
        const uint32_t now = m_host->TickCount();
        // m_chatSent lets the first line through whatever the tick count is. The unsigned
        // difference stays right when the counter wraps: last 0xFFFFFF00 and now 0x100 give 512
        // ms. A refused line does not move m_lastChatTime, so repeated tries do not lengthen the
        // wait.
        if (m_chatSent && now - m_lastChatTime < kChatGapMs) return;
        m_lastChatTime = now;
        m_chatSent = true;
    }
    // Cleared only once the gap check has passed, so a line refused for coming too soon stays in
    // the input for another try. A line the filter drops below is already gone from it and has
    // used up the gap.
    if (CInputBar* bar = GetInputBar()) bar->ClearInput();
    if (m_host->IsChatFiltered(line)) return;
    m_host->SendChat(line);
    if (!m_host->IsOffline()) return;  // online the server's echo shows the line
    const Markup colour =
        highlighted ? Markup(kHighlightTag) : FormatMarkup("<c=%d>", GetConfigInt(CFG_OWN_NAME_COLOUR));
    // The two closing tags end the name colour and the text colour, in that order of nesting
    // reversed.
    ChatLine(FormatMarkup("%s<c=%d>我说: %s%s<><>\r\n", member ? Markup("<m=lm会员徽章>") : Markup(" "),
                          GetConfigInt(CFG_OWN_NAME_COLOUR), colour, EscapeChatText(line)));
}

// Shows a chat record's line under its sender's name. A record that ends before the text offset of
// 48 bytes is dropped, while one of exactly 48 bytes still gives a line with empty text.
void CGameSystemBar::ShowChatLine(const uint8_t* record, size_t length) {
    if (!m_host || !GetChatBox() || length < barrec::kChatTextAt) return;
    const int sender = Word(record, length, kChatSenderAt);
    const Markup prefix = FormatMarkup("%s<c=%d>", m_host->IsUserMember(sender) ? Markup(kMemberBadge) : Markup(" "),
                                       GetConfigInt(CFG_OTHER_NAME_COLOUR));
    // The text gets a colour tag of its own in either case, because the prefix has already opened
    // the colour used for the name.
    const Markup colour = m_host->IsUserHighlighted(sender)
                              ? Markup(kHighlightTag)
                              : FormatMarkup("<c=%d>", GetConfigInt(CFG_OTHER_TEXT_COLOUR));
    const Markup name = EscapeName(m_host->GetUserName(sender));
    const Markup text = ChatTextMarkup(Text(record, length, barrec::kChatTextAt));
    ViewLine(FormatMarkup("%s%s说: %s%s\n", prefix, name, colour, text));
}

// Handles two kinds of table chat and ignores the rest: kTableChatPlain is shown as bare text with
// no sender, kTableChatChat as a line someone said.
void CGameSystemBar::ShowTableChat(const uint8_t* record, size_t length) {
    if (!m_host || !GetChatBox() || length < kTableChatTextAt) return;
    const int kind = Word(record, length, kTableChatKindAt);
    const std::string raw = Text(record, length, kTableChatTextAt);
    if (kind == kTableChatPlain) {
        ViewLine(EscapeChatText(raw));
        return;
    }
    if (kind != kTableChatChat) return;
    const int sender = Word(record, length, kTableChatSenderAt);
    const std::string name = m_host->GetUserName(sender);
    // GetUserName is empty for an unknown user, and such a line is dropped rather than shown
    // without a name.
    if (name.empty()) return;
    const Markup badge = m_host->IsUserMember(sender) ? Markup(kMemberBadge) : Markup(" ");
    // Without the highlight there is no second tag, so the text runs on in the name's colour,
    // unlike in ShowChatLine.
    const Markup colour = m_host->IsUserHighlighted(sender) ? Markup(kHighlightTag) : Markup();
    const Markup text = ChatTextMarkup(raw);
    // The user's own lines come through here too and are told apart by id, to read 我说 in the
    // own-name colour.
    if (sender == m_host->GetMyUserId())
        ViewLine(FormatMarkup("%s<c=%d>我说: %s%s", badge, GetConfigInt(CFG_OWN_NAME_COLOUR), colour, text));
    else
        ViewLine(FormatMarkup("%s<c=%d>%s说: %s%s", badge, GetConfigInt(CFG_OTHER_NAME_COLOUR), EscapeName(name),
                              colour, text));
}

// The step that both ShowChatLine and ShowTableChat use to turn a sender's text into markup. Keep
// the escaping here, or tags typed by a sender would take effect in the pane.
Markup CGameSystemBar::ChatTextMarkup(const std::string& text) { return EscapeChatText(text); }

// A non-zero intoInput only ever inserts the face. Otherwise the face joins a line already begun,
// or, when the input is empty, goes out at once as a line of its own. The second argument is not
// used.
void CGameSystemBar::InsertFace(const char* face, int, int intoInput) {
    if (!face) return;
    CInputBar* bar = GetInputBar();
    if (intoInput) {
        if (bar) bar->InsertText(ChatFaceMarkup(face));
        return;
    }
    if (!bar) return;
    // With text already typed the face must not be sent alone, since SendChat clears the input and
    // the begun line would be lost.
    if (bar->GetInputLength() != 0)
        bar->InsertText(ChatFaceMarkup(face));
    else if (GetChatBox())
        SendChat(face);
}

// Writes one line for each member who got points back, provided bit 0 of the flags word is set.
// Users and points are parallel arrays indexed by chair: chair 2 has its user at 4 + 8 = 12 and
// its points at 36 + 8 = 44.
void CGameSystemBar::ShowMemberCharmLines(const uint8_t* record, size_t length) {
    if (!record || !m_host || !(Word(record, length, kCharmFlagsAt) & 1)) return;
    // The user array has room for eight words, from byte 4 up to the points at 36. A larger chair
    // count would read points as user ids.
    const int chairs = std::min(8, m_host->GetChairCount());
    for (int i = 0; i < chairs; ++i) {
        const int user = Word(record, length, kCharmUsersAt + 4 * static_cast<size_t>(i));
        const int points = Word(record, length, kCharmPointsAt + 4 * static_cast<size_t>(i));
        // Empty chairs are skipped, and so are chairs past the end of a short record, whose words
        // read 0.
        if (!user || !m_host->IsUserMember(user) || points <= 0) continue;
        const int colour = GetConfigInt(CFG_OTHER_NAME_COLOUR);
        ChatLine(FormatMarkup(" <m=lm会员徽章><c=%d>%s<>发动<c=%d>会员积分护身符<>技能，补回<c=%d>%d<>分\r\n", colour,
                              EscapeName(m_host->GetUserName(user)), colour, 255, points));
    }
}

// ---- table events ------------------------------------------------------------------------------

void CGameSystemBar::ResetScoresAndRefresh() {
    // Without the advert bar nothing happens at all: the score history is not reset either.
    if (!FindObjectByName("AdvertBar")) return;
    if (m_host) m_host->ResetScoreHistory();
    RefreshAdvertScores();
}

// Announces the player and refreshes the scores without resetting them; it is a player leaving
// that clears the history.
void CGameSystemBar::OnPlayerEntered(const uint8_t* record, size_t length) {
    if (!m_host) return;
    const Markup name = EscapeName(m_host->GetDisplayName(Word(record, length, kUserIdAt)));
    // Same rule as in WelcomeLine: players in a random-table room see no table number.
    if (m_host->IsRandomTableRoom() && !m_host->IsLookOn())
        ChatLine(FormatMarkup(" <c=%d>%s进入 \r\n", 255, name));
    else
        ChatLine(
            FormatMarkup(" <c=%d>%s进入第%lld桌 \r\n", 255, name, TableOrdinal(Word(record, length, kUserTableAt))));
    RefreshAdvertScores();
}

// Writes to the caller's record: after the line is shown the whole record is zeroed, so the caller
// must not expect to read it afterwards.
void CGameSystemBar::OnPlayerLeft(uint8_t* record, size_t length) {
    if (!m_host || !record) return;
    // The name has to be looked up before the record is wiped below, and the table number is read
    // before that too.
    const Markup name = EscapeName(m_host->GetDisplayName(Word(record, length, kUserIdAt)));
    if (m_host->IsRandomTableRoom() && !m_host->IsLookOn())
        ChatLine(FormatMarkup(" <c=%d>%s离开 \r\n", 255, name));
    else
        ChatLine(
            FormatMarkup(" <c=%d>%s离开第%lld桌 \r\n", 255, name, TableOrdinal(Word(record, length, kUserTableAt))));
    // The application's record of the user: later look-ups find nobody.
    std::memset(record, 0, length);
    // Runs after the wipe, so the refresh no longer meets the departed user's data.
    ResetScoresAndRefresh();
}

void CGameSystemBar::OnLookerEntered(const uint8_t* record, size_t length) {
    if (!m_host) return;
    const int user = Word(record, length, kUserIdAt);
    // Highlighted users come to watch without any notice; OnLookerLeft is silent for them in the
    // same way.
    if (m_host->IsUserHighlighted(user)) return;
    ChatLine(FormatMarkup(" <c=%d>%s进入旁观 \r\n", 2906200, EscapeName(m_host->GetDisplayName(user))));
}

void CGameSystemBar::OnLookerLeft(const uint8_t* record, size_t length) {
    if (!m_host) return;
    const int user = Word(record, length, kUserIdAt);
    // Must match the test in OnLookerEntered, or a visit that was never announced would be given
    // away on leaving.
    if (m_host->IsUserHighlighted(user)) return;
    ChatLine(FormatMarkup(" <c=%d>%s退出旁观 \r\n", 2906200, EscapeName(m_host->GetDisplayName(user))));
}

void CGameSystemBar::OnRandomTableAssigned() {
    if (!m_host) return;
    if (m_host->IsRandomTableRoom() && !m_host->IsLookOn())
        ChatLine(" <c=255>随机分桌成功，游戏开始\r\n");
    else
        ChatLine(FormatMarkup(" <c=255>您已经被随机分配到第%lld桌\r\n", TableOrdinal(m_host->GetTableNo())));
    // Noted here so that an OnTableChanged for the same table does not report a second move.
    // Assigned table 6 reads 第7桌, and a following record that still says 6 stays quiet.
    m_knownTable = m_host->GetTableNo();
    ResetScoresAndRefresh();
}

// Every table-players record of the user's table comes here (on entry and whenever its players
// change); the user list is refilled by the refresh that follows. Only a new number is a move.
void CGameSystemBar::OnTableChanged() {
    if (!m_host) return;
    const int table = m_host->GetTableNo();
    // A negative m_knownTable counts as no table known yet, so the first number is only noted.
    // From -1 to 4 is silent, 4 to 4 is silent, and 4 to 9 announces 第10桌.
    const bool moved = m_knownTable >= 0 && table != m_knownTable;
    // Stored before the early return, so that the first record sets the number later ones are
    // compared with.
    m_knownTable = table;
    if (!moved) return;
    ChatLine(FormatMarkup(" <c=255>您已经被换到第%lld桌\r\n", TableOrdinal(table)));
    ResetScoresAndRefresh();
}

// Builds the notice for one silver record by its kind; an unknown kind gives an empty markup. It
// uses m_host unchecked, so the caller must have tested it, as OnSilverChanged does.
Markup CGameSystemBar::SilverLine(const uint8_t* record, size_t length) {
    const Markup name = EscapeName(m_host->GetUserName(Word(record, length, kSilverUserAt)));
    const int amount = Word(record, length, kSilverAmountAt), now = Word(record, length, kSilverNowAt);
    // Used by kind 3 alone. A record of the minimum 20 bytes ends before this word, which then
    // reads 0 and gives 游戏.
    const Markup box = Word(record, length, kSilverDestinationAt) ? Markup("后备箱") : Markup("游戏");
    switch (Word(record, length, kSilverKindAt)) {
    case 1:
        return FormatMarkup(" <z=lm系统通知> <c=255>%s<>从保险箱中取出<c=255>%d<>两银子, 现有<c=255>%d<>两银子 \r\n",
                            name, amount, now);
    case 2:
        return FormatMarkup(" <z=lm系统通知> <c=255>%s<>存入<c=255>%d<>两银子到保险箱, 现有<c=255>%d<>两银子 \r\n",
                            name, amount, now);
    case 3:
        return FormatMarkup(" <z=lm系统通知> <c=255>%s<>领取了低保到%s, 共<c=255>%d<>两银子 \r\n", name, box, amount);
    case 4:
        return FormatMarkup(" <z=lm系统通知> <c=255>%s<>领取了<c=255>%d<>两银子奖励到游戏, 现有<c=255>%d<>两银子 \r\n",
                            name, amount, now);
    default:
        return {};
    }
}

void CGameSystemBar::OnSilverChanged(const uint8_t* record, size_t length) {
    if (!m_host || !record) return;
    ChatLine(SilverLine(record, length));
    // Independent of the kind: a record whose kind gives no text can still announce a new base.
    BaseSilverLine(record, length);
}

// Announces the base silver only when the record carries one that differs from the host's. In a
// 20-byte record the word reads 0, which counts as no news. The new value is not stored here.
void CGameSystemBar::BaseSilverLine(const uint8_t* record, size_t length) {
    const int base = Word(record, length, kSilverBaseAt);
    if (base > 0 && base != m_host->GetBaseSilver())
        ChatLine(FormatMarkup(" <z=lm系统通知> 当前基础银为<c=255>%d<>两 \r\n", base));
}

// ---- lottery and server texts ------------------------------------------------------------------

void CGameSystemBar::OnLotteryStatus(const uint8_t* r, size_t n) {
    if (!m_host || !r) return;
    // A text in the record replaces the figures. A record of 40 bytes or fewer has no text and
    // falls through to them.
    const std::string text = Text(r, n, kLotteryStatusTextAt);
    if (!text.empty()) {
        ChatLine(EscapeRichText(text));
        return;
    }
    ChatLine(FormatMarkup("myID=%d, ntfID=%d, \r\n剩余：%d, 已玩：%d, %d局一抽, 最大：%d, 已用：%d\r\n",
                          m_host->GetMyUserId(), Word(r, n, 0), Word(r, n, 4), Word(r, n, 8), Word(r, n, 12),
                          Word(r, n, 16), Word(r, n, 20)));
}

// Prints the same line as OnLotteryStatus from a record laid out differently: here the maximum is
// at 4, the games per draw at 8, the plays left at 12 and the games played at 16. The two argument
// lists are therefore not interchangeable.
void CGameSystemBar::OnLotteryInfo(const uint8_t* r, size_t n) {
    if (!m_host || !r) return;
    const std::string text = Text(r, n, kLotteryInfoTextAt);
    if (!text.empty()) {
        ChatLine(EscapeRichText(text));
        return;
    }
    ChatLine(FormatMarkup("myID=%d, ntfID=%d, \r\n剩余：%d, 已玩：%d, %d局一抽, 最大：%d, 已用：%d\r\n",
                          m_host->GetMyUserId(), Word(r, n, 0), Word(r, n, 12), Word(r, n, 16), Word(r, n, 8),
                          Word(r, n, 4), Word(r, n, 20)));
}

// Chooses among three forms: the prize text alone, the prize with an amount, or the prize with a
// code. It needs no host, since nothing is looked up.
void CGameSystemBar::OnLotteryResult(const uint8_t* r, size_t n) {
    if (!r) return;
    const Markup prize = EscapeName(Text(r, n, kLotteryPrizeAt));
    const std::string code = Text(r, n, kLotteryCodeAt);
    // Takes a word index, not a byte offset: w(3) reads at byte 12. The last one used, w(7), ends
    // at 32, where the prize text begins.
    auto w = [r, n](size_t i) { return Word(r, n, 4 * i); };
    // A negative second word, or zeros in both the second and third, means there is only a text to
    // show. With w(1) = 1, w(2) = 50 and no code, the amount 50 follows the prize name directly.
    if (w(1) < 0 || (w(1) == 0 && w(2) == 0))
        ChatLine(FormatMarkup(" <z=lm系统通知> %s\r\n", prize));
    else if (code.empty())
        ChatLine(FormatMarkup("抽中%s%d\r\n剩余次数：%d, 已玩局数:%d, 多少局一抽=%d, 最大次数=%d, 已使用=%d\r\n", prize,
                              w(2), w(3), w(5), w(6), w(7), w(4)));
    else
        ChatLine(FormatMarkup("抽中%s, 代号%s\r\n剩余次数：%d, 已玩局数:%d, 多少局一抽=%d, 最大次数=%d, 已使用=%d\r\n",
                              prize, EscapeName(code), w(3), w(5), w(6), w(7), w(4)));
}

// Only broadcasts of kind 1 are shown; a short record reads kind 0 and is ignored with the others.
void CGameSystemBar::OnLotteryBroadcast(const uint8_t* r, size_t n) {
    if (!r || Word(r, n, kBroadcastKindAt) != 1) return;
    ChatLine(FormatMarkup(" <z=lm系统通知> 收到广播[抽奖]\r\n来自:%s, 信息:%s\r\n",
                          EscapeName(Text(r, n, kBroadcastSenderAt)), EscapeChatText(Text(r, n, kBroadcastMessageAt))));
}

void CGameSystemBar::OnServerText(const uint8_t* r, size_t n) {
    // A record of exactly 16 bytes passes and gives the notice with an empty text.
    if (!r || n < barrec::kServerTextAt) return;
    ChatLine(FormatMarkup(" <z=lm系统通知> %s\r\n", EscapeRichText(Text(r, n, barrec::kServerTextAt))));
}
