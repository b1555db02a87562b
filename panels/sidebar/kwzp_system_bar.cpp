/*
 * Layers the mahjong look and this game's extras over the frame's side panel, mostly by overriding
 * hooks that the frame calls while it builds, lays out and handles messages. A quick phrase goes
 * out wrapped in a colour tag. When table chat comes in, FindQuickPhrase compares the text with
 * the same wrapped forms, and the index it finds picks both the voice and the coloured line.
 * Silver records take a separate path that writes chat lines for the user's own seat.
 */
#include "panels/sidebar/kwzp_system_bar.h"

#include <cstdio>
#include <cstring>

#include "engine/core/music_module.h"
#include "engine/core/surface_entity.h"
#include "engine/graphics/image_descriptor.h"
#include "panels/chat/chat_box.h"
#include "panels/chat/chat_markup.h"
#include "panels/input/input_bar.h"
#include "panels/sidebar/system_bar_events.h"
#include "panels/sidebar/system_bar_host.h"
#include "panels/sidebar/system_bar_records.h"

namespace {
// A phrase's place is also its voice number, so reordering the table changes which sound is
// played. The count fixes the array's size: too few entries would leave null pointers at the end
// for WrappedQuickPhrase to append.
const char* const kKwzpPhrases[kKwzpQuickPhraseCount] = {"打牌啦快点开始!",
                                                         "会耍么你不会刷耍算求喽!",
                                                         "会打不会打呢快着!",
                                                         "硕咋滴人快着快着!",
                                                         "能楞下样子么顶着!",
                                                         "嘛嘞打错了完了!",
                                                         "顶着顶着!",
                                                         "呀来了一张我要的碰一下!",
                                                         "这把哈类有点事咱再冒个在耍!",
                                                         "走打麻将走!",
                                                         "打了很顺啊!",
                                                         "打哪一张牌呢!",
                                                         "胡牌的感觉真好!",
                                                         "再来一盘!"};
}  // namespace

// ---- mahjong layer -------------------------------------------------------------------------------

void CMahjongSystemBar::Create() {
    // In match mode no seam is made and m_seam stays null, which LayoutBackground checks. A
    // missing host counts as no match.
    if (!(m_host && m_host->IsMatchMode())) m_seam = CreateSurface(100, 25, SURFACE_KEY_COLOUR);
    CGameSystemBar::Create();
}

CChatBox* CMahjongSystemBar::NewChatBox() { return new CMahjongChatBox; }
CInputBar* CMahjongSystemBar::NewInputBar() { return new CMahjongInputBar; }

int CMahjongSystemBar::ChatBoxMargin() { return GetViewHeight() <= 600 ? 6 : 3; }

void CMahjongSystemBar::LayoutBackground(double left, double top, int width, int operate, int advert, int userList) {
    // The frame draws its background as if the user list were 4 taller.
    CGameSystemBar::LayoutBackground(left, top, width, operate, advert, userList + 4);
    if (!m_seam || width <= 0) return;
    PictureInfo bottom;
    GetPictureInfo(&bottom, "bit_SystemBar", 2);
    const int hs = bottom.image ? bottom.height : 0;
    if (hs <= 0) return;
    m_seam->Clear();
    m_seam->SetSize(width, hs);
    m_seam->Resize(width, hs);
    m_seam->DrawPicture(&bottom, 0, 0, bottom.width, hs, 0.0, 1.0);
    m_seam->SetZ(GetZ());
    // The seam lies across the lower edge of the advert bar: a picture 25 high is placed (25 - 5)
    // / 2 = 10 above that edge.
    m_seam->MoveTo(left + width / 2, top + operate + advert - (hs - 5) / 2);
    m_seam->Activate();
    m_seam->Refresh();
}

// ---- this game -----------------------------------------------------------------------------------

CInputBar* CKwzpSystemBar::NewInputBar() { return new CKwzpInputBar; }

void CKwzpSystemBar::CreateOperateButtons(CInputBar* bar) {
    // The frame's buttons go in first, so recharge follows them; the safe-box button, which
    // CreateInputBar adds afterwards, comes behind it.
    CMahjongSystemBar::CreateOperateButtons(bar);
    AddOperateButton(bar, "lm充值按钮", CMD_BAR_RECHARGE, nullptr, " 充值 ");
}

uint32_t CKwzpSystemBar::OnMessage(const ObjectEvent* ev) {
    if (ev->code == CMD_BAR_RECHARGE) {
        OpenRechargePage();
        return 1;
    }
    return CMahjongSystemBar::OnMessage(ev);
}

void CKwzpSystemBar::OpenRechargePage() {
    if (!m_host) return;
    m_host->SendRechargeNotice(1);
    m_host->OpenPayPage();
}

std::string CKwzpSystemBar::WrappedQuickPhrase(int index) {
    // An index outside 0..13 gives an empty string instead of reading past the table. Index 9
    // gives "<c=8421440>走打麻将走!" plus the line end.
    if (index < 0 || index >= kKwzpQuickPhraseCount) return {};
    return "<c=" + std::to_string(kQuickPhraseColour) + ">" + kKwzpPhrases[index] + "\r\n";
}

// Replaces the frame's phrases instead of adding to them, as the base method is not called.
void CKwzpSystemBar::AddQuickPhrases() {
    CInputBar* bar = GetInputBar();
    if (!bar) return;
    for (int i = 0; i < kKwzpQuickPhraseCount; ++i) bar->AddQuickPhrase(WrappedQuickPhrase(i).c_str());
}

// After the cut the match is exact, colour tag and line end included, so a text that merely
// contains a phrase gives -1.
int CKwzpSystemBar::FindQuickPhrase(const std::string& text) {
    // The limit follows the local user's membership, not the sender's: 250 for a member, 60 for
    // others or without a host.
    const bool member = m_host && m_host->IsUserMember(m_host->GetMyUserId());
    const std::string cut = CutChatText(text, member ? kMemberChatLimit : kChatLimit);
    if (cut.empty()) return -1;
    for (int i = 0; i < kKwzpQuickPhraseCount; ++i)
        if (cut == WrappedQuickPhrase(i)) return i;
    return -1;
}

Markup CKwzpSystemBar::ChatTextMarkup(const std::string& text) {
    // A quick phrase shows in its colour from the program's own table, not from the sender's tags.
    const int i = FindQuickPhrase(text);
    if (i < 0) return CMahjongSystemBar::ChatTextMarkup(text);
    return FormatMarkup("<c=%d>%s\r\n", kQuickPhraseColour, EscapeRichText(kKwzpPhrases[i]));
}

void CKwzpSystemBar::PlayQuickPhraseVoice(int index, int gender) {
    // The previous phrase stops, so two voices never talk at once.
    if (m_voiceChannel) StopSound(m_voiceChannel);
    char name[32];
    // Index 3 with gender 1 plays "quickspeak3_1".
    std::snprintf(name, sizeof name, "quickspeak%d_%d", index, gender);
    m_voiceChannel = PlaySound(name, 0, nullptr);
    // The volume belongs to the channel, so it can only be set once the sound has one; 0 means
    // there is none. Without a host the volume is full.
    if (m_voiceChannel)
        MusicModule::SetChannelAttribute(GetMusicModule(), m_voiceChannel, CHANNEL_ATTRIB_VOLUME,
                                         m_host ? m_host->GetEffectVolume() : 1.0f);
}

void CKwzpSystemBar::ShowTableChat(const uint8_t* record, size_t length) {
    // The record must reach as far as its text field and be of the chat kind before a voice is
    // considered.
    if (m_host && GetChatBox() && length >= barrec::kTableChatTextAt &&
        barrec::Word(record, length, barrec::kTableChatKindAt) == barrec::kTableChatChat) {
        const int i = FindQuickPhrase(barrec::Text(record, length, barrec::kTableChatTextAt));
        const int sender = barrec::Word(record, length, barrec::kTableChatSenderAt);
        // A sender whose name the host gives as empty gets no voice; a gender other than 1 uses
        // voice 0.
        if (i >= 0 && !m_host->GetUserName(sender).empty())
            PlayQuickPhraseVoice(i, m_host->GetUserGender(sender) == 1 ? 1 : 0);
    }
    // The record is passed on whether or not a voice was played, so the sound comes on top of the
    // written line.
    CMahjongSystemBar::ShowTableChat(record, length);
}

void CKwzpSystemBar::OnSilverChanged(const uint8_t* record, size_t length) {
    if (!m_host || !record) return;
    using namespace barrec;
    const int chair = Word(record, length, kSilverChairAt);
    // Records of other chairs, or those seen while looking on, skip straight to the base-silver
    // step.
    if (chair == m_host->GetMyChair() && !m_host->IsLookOn()) {
        const int kind = Word(record, length, kSilverKindAt);
        // Kind 3, the subsidy, is worded here; kinds 1 and 2 use the frame's SilverLine; other
        // kinds add no line here.
        if (kind == 3) {
            const Markup name = EscapeName(m_host->GetUserName(Word(record, length, kSilverUserAt)));
            ChatLine(FormatMarkup(" <z=lm系统通知> <c=255>%s<>领取了低保到%s，共<c=255>%d<>两银子 \r\n", name,
                                  Word(record, length, kSilverDestinationAt) ? Markup("后备箱") : Markup("游戏"),
                                  Word(record, length, kSilverAmountAt)));
        } else if (kind == 1 || kind == 2) {
            ChatLine(SilverLine(record, length));
        }
    }
    BaseSilverLine(record, length);
}
