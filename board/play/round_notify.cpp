// The notifications around the rounds: a player started, the round's information, the ready marks,
// the table's players, the look-on answer, a win, the round's result, game messages and a player
// gone offline. Chat lines are rich-text markup (GBK).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/core/game_app.h"
#include "app/notifications/visit_data.h"
#include "board/kwzp_board.h"
#include "board/play/play_support.h"
#include "engine/widgets/bitmap_font_text.h"
#include "net/qfx_log.h"
#include "rules/gamedata/kwzp_game_data.h"

using namespace boardplay;

namespace {

constexpr uint32_t kMsgPlayerBack = 19840324, kMsgRebuild = 19840325;
constexpr int kMsgHeaderWords = 5;
constexpr int kWinWords = 71;
// The round result's status word of each chair; 32: the hand is shown with its ting mark.
constexpr int kResultStatusWord = 140, kResultStatusTing = 32;

void ShowNamed(CMahjongBoard* b, const char* name, bool show) {
    if (SceneEntity* e = b->FindObjectByName(name)) {
        if (show)
            e->Activate();
        else
            e->Deactivate();
        e->Refresh();
    }
}

// Chinese numerals 0..20, "N" for any other value (GBK).
std::string NumberToChinese(int value) {
    static const char* const names[] = {"零",   "一",   "二",   "三",   "四",   "五",   "六",
                                        "七",   "八",   "九",   "十",   "十一", "十二", "十三",
                                        "十四", "十五", "十六", "十七", "十八", "十九", "二十"};
    if (value < 0 || value > 20) return "N";
    return names[value];
}

}  // namespace

void CMahjongBoard::OnPlayerStarted(int chair) {
    CGameApp* app = GetGameApp();
    if (!app || !ValidChair(chair)) return;
    if (chair != MyChair())
        ChatLine(app,
                 Format("<c=%d> %s 已经开始\r\n", 0x808080, MarkupSafe(app->GetDisplayNameAtChair(chair)).c_str()));
    if (CPlayerBoard* plate = GetPlayerBoard(ChairToSeat(chair))) plate->ShowReady();
}

void CMahjongBoard::OnReadyReset() {
    CGameApp* app = GetGameApp();
    const int chairs = std::min(app ? app->GetChairCount() : m_chairCount, 4);
    for (int c = 0; c < chairs; ++c)
        if (CPlayerBoard* plate = GetPlayerBoard(ChairToSeat(c))) plate->HideReady();
    ShowWaitPicture();
}

void CKwzpBoard::OnRoundInfo() {
    CGameApp* app = GetGameApp();
    CKwzpGameData* gd = GetGameData();
    if (!app || !gd) return;
    // A new round starts from a clean table whatever is still up: the result window (auto-play
    // and match rounds start while it shows), the last round's wall, hands and win boards.
    if (m_resultBoard && m_resultBoard->IsActive()) PrepareNextRound();
    ClearTable();
    for (int i = 0; i < 4; ++i) {
        if (IsLookOn())
            for (int mark : {DECL_TING, DECL_DANCE, DECL_EARLY_TING, DECL_TING_TABLE})
                m_declare.SetDeclared(mark, i, 0);
        if (CPlayerBoard* plate = GetPlayerBoard(i)) plate->HideTingMark();
    }
    m_lottery.ShowLotteryButton();
    m_closeCountdown.CancelCountdownAction();
    if (!IsLookOn()) FlashMainWindow();
    if (!app->IsReplayMode()) {
        std::string line;
        const int knockOut = app->IsMatchMode() ? KnockOutRound() : 0;
        if (knockOut > 0)
            line = Format(" <c=%d><size=16>淘汰赛第%s轮\r\n", 255, NumberToChinese(knockOut).c_str());
        else if (app->IsSilverRoom())
            line =
                Format("\r\n<size=12>【第%d局】基础银：<c=255>%d<>两\r\n", gd->GetRoundNumber(), gd->GetBaseSilver());
        else
            line = Format("\r\n<size=12>【第%d局】基础分：<c=255>%d<>分\r\n", gd->GetRoundNumber(), gd->GetBaseScore());
        ChatLine(app, line);
    }
    for (const char* name : {"btn_StartGame", "bit_slogan", "btn_HuanZhuo"}) ShowNamed(this, name, false);
    ResetSeats();
    HideWaitPicture();
    SetRoundRunning();
    // The new round's opening ting decisions are still to come.
    m_openingTingDone = 0;
    ThrowDice();
    RefreshMatchRankingPage();
    // The game data took the round's declaration tables with the round's information.
    m_declare.LoadDeclarations();
    m_turnPending = 0;
    m_gangTile = -1;
    m_declareTile = -1;
    m_shownFlags.fill(0);
    m_hiddenWallPos =
        kwzp_record::ReadWord(gd->GetTableSnapshot(), kwzp_record::SNAPSHOT_BYTES, kwzp_record::SN_TAIL_POSITION);
}

void CKwzpBoard::OnTablePlayers(const uint8_t* payload, uint32_t length) {
    const Record r(payload, length);
    if (!r.Has(static_cast<int>(kTablePlayersBriefsAt / 4))) return;
    CKwzpGameData* gd = GetGameData();
    for (int seat = 0; seat < 3; ++seat)
        if (CPlayerBoard* plate = GetPlayerBoard(seat)) plate->Reset();
    if (gd) gd->ClearAllChairMarks();
    const int count = std::clamp(r.W(4), 0, 8);
    for (int i = 0; i < count; ++i) {
        const size_t at = kTablePlayersBriefsAt + static_cast<size_t>(i) * sizeof(GamePlayerBrief);
        if (at + sizeof(GamePlayerBrief) > length) break;
        GamePlayerBrief brief;
        std::memcpy(&brief, payload + at, sizeof brief);
        const int chair = brief.chair;
        if (!ValidChair(chair)) continue;
        CPlayerBoard* plate = GetPlayerBoard(ChairToSeat(chair));
        if (plate) plate->SetChair(chair);
        if (r.W(5 + chair) & 0x2) {
            if (gd) {
                uint8_t mark[16] = {};
                plat::StoreLe32(mark + 12, static_cast<uint32_t>(chair));
                gd->MarkChair(mark, sizeof mark);
            }
            if (plate) plate->ShowReady();
        }
    }
    ShowNamed(this, "btn_StartGame", true);
    m_closeCountdown.StartCloseCountdown();
}

void CKwzpBoard::OnAskLookOn(const uint8_t* payload, uint32_t length) {
    const Record r(payload, length);
    CGameApp* app = GetGameApp();
    if (!r.Has(1) || !app || !app->FindUser(r.W(0))) return;
    m_lookOnAsks.ShowLookOnRequest(r.W(0));
}

void CKwzpBoard::OnAnswerLookOn(const uint8_t* payload, uint32_t length) {
    const Record r(payload, length);
    CGameApp* app = GetGameApp();
    if (!r.Has(6) || !app) return;
    ChatLine(app, Format(" <c=%d>%s%s%s看牌 \r\n", 0x2C5858, MarkupSafe(app->GetUserName(r.W(0))).c_str(),
                         r.W(5) ? "允许" : "禁止", MarkupSafe(app->GetUserName(r.W(4))).c_str()));
    if (!IsLookOn() || r.W(3) != MyChair() || app->GetUserId() != r.W(4)) return;
    SceneEntity* ask = FindObjectByName("btn_AskCardView");
    auto* askButton = dynamic_cast<VisualObject*>(ask);
    if (r.W(5) == 0) {
        if (IsHandFaceKnown(3)) {
            HideSeatFaces(3);
            RefreshSeatTiles(3);
            SceneObject::PlaySound("SndTanPai", 1, nullptr);
        }
        if (askButton) askButton->SetInputEnabledNotify(true);
    } else if (askButton) {
        askButton->SetInputEnabledNotify(false);
    }
}

void CKwzpBoard::OnWin(const uint8_t* payload, uint32_t length) {
    const Record r(payload, length);
    if (!r.Has(4)) return;
    const int type = r.W(2);
    CKwzpGameData* gd = GetGameData();
    CGameApp* app = GetGameApp();
    if (type == 4) {
        const int chair = r.W(3);
        if (!ValidChair(chair)) return;
        TurnClockHand(GetClockTarget(), ChairToSeat(chair) * 2);
        m_roundState[RS_TURN_ACTIVE] = 1;
        SetSelectionMode(0);
        if (gd) SetClockSeconds(gd->GetDiscardWait());
        if (GetClockTarget() == 6 && !IsLookOn()) CatchCard();
        return;
    }
    if (type != 3) {
        OnGameMessageReply(payload, length);
        return;
    }
    const int w = r.W(3), other = r.W(4), kind = r.W(5), tile = r.W(6);
    if (!r.Has(kWinWords) || !ValidChair(w) || (kind != 1 && kind != 2 && kind != 4) || !ValidTile(tile) ||
        (kind != 2 && !ValidChair(other))) {
        QfxLog("win record dropped (%u bytes)", length);
        return;
    }
    if (m_winKind[w] != 0) return;
    m_winKind[w] = kind;
    m_winTile[w] = tile;
    SetAllClaimButtons(0);
    m_turnPending = 0;
    const int seat = ChairToSeat(w);
    const std::string winner = app ? MarkupSafe(app->GetUserNameAtChair(w)) : std::string();
    const std::string loser = app && ValidChair(other) ? MarkupSafe(app->GetUserNameAtChair(other)) : std::string();
    if (kind == 1) {
        PlayVoice(seat, GetVoiceKey(std::rand() % 2 == 0 ? 10 : 11));
        const int from = ChairToSeat(other);
        if (CKwzpCardLayer* t = ThrownTile(from); t && t->m_place == PLACE_THROWN) {
            m_thrown[from] = nullptr;
            ReturnToPool(t);
        }
        ChatLine(app, Format("<c=%d>%s <c=%d>胡 <c=%d>%s <c=%d>放炮\r\n", 0xFF0000, winner.c_str(), 0, 0xFF0000,
                             loser.c_str(), 0));
    } else if (kind == 4) {
        PlayVoice(seat, "gangkai");
        const int g = ChairToSeat(other);
        CKwzpCardLayer* t = nullptr;
        if (IsHandFaceKnown(g)) {
            t = TakeTileFromHand(g, tile);
            InsertDrawnTile(g);
            RefreshSeatTiles(g);
        } else if ((t = HandTile(g, 0)) != nullptr) {
            m_handSlots[g][0] = nullptr;
        }
        // The robbed tile goes with the winner's hand; it leaves the robbed seat's row.
        ReturnToPool(t);
        ChatLine(app, Format("<c=%d>%s <c=%d>抢杠胡（ <c=%d>%s <c=%d>杠）\r\n", 0xFF0000, winner.c_str(), 0, 0xFF0000,
                             loser.c_str(), 0));
    } else {
        PlayVoice(seat, "zimo");
        ChatLine(app, Format("<c=%d>%s <c=%d>自摸胡!\r\n", 0xFF0000, winner.c_str(), 0));
    }
    if (GetSelectionMode() != 0 || m_gangTile != -1) {
        ClearTileMarks();
        SetSelectionMode(0);
        m_gangTile = -1;
    }
    if (w == MyChair()) ShowClaimButtonRow(0);
    if (IsLookOn())
        if (auto* ask = dynamic_cast<VisualObject*>(FindObjectByName("btn_AskCardView")))
            ask->SetInputEnabledNotify(false);
    if (seat == 3) {
        for (int k = 0; k < kHandSlots; ++k)
            if (CKwzpCardLayer* t = m_handSlots[3][k]) t->m_disabled = 0;
        m_shownFlags.fill(0);
    }
    LayDownHand(seat);
    ShowWinEffect(seat);
    for (int i = 0; i < 64; ++i) {
        const int32_t f = r.W(7 + i);
        m_forbiddenTiles[i] = ValidTile(f) ? f : -1;
        if (gd)
            kwzp_record::WriteWord(gd->GetTableSnapshot(), kwzp_record::SNAPSHOT_BYTES,
                                   kwzp_record::SN_KEEP_LIST + 4 * i, m_forbiddenTiles[i]);
    }
    ClearTileMarks();
}

void CKwzpBoard::OnGameResult(const uint8_t* payload, uint32_t length) {
    const Record r(payload, length);
    CKwzpGameData* gd = GetGameData();
    if (!r.Has(144) || !gd) return;
    for (int seat = 0; seat < std::min<int>(m_chairCount, kSeats); ++seat)
        if (CPlayerBoard* plate = GetPlayerBoard(seat)) plate->HideBadge();
    m_shownFlags.fill(0);
    // The next round's start shows the declaration group only when these say it was open.
    m_tiaowuGroupState = 0;
    m_ting2GroupState = 0;
    m_declare.HideDeclareButtons();
    ShowResult();
    if (!IsLookOn()) FlashMainWindow();
    const int chairs = std::min<int>(m_chairCount, 4);
    int winners = 0;
    for (int c = 0; c < chairs; ++c)
        if (m_winTile[c] >= 0) ++winners;
    if (winners < chairs - 1) PlayBoardSound("SndTanPai");
    HideClock();
    ShowClaimButtonRow(0);
    ShowInfoPanel(0);
    ClearTileMarks();
    // The last discard nobody took would stay enlarged over the result: it joins its row.
    for (int seat = 0; seat < kSeats; ++seat)
        if (IsThrownTilePresent(seat)) MoveThrownToDiscards(seat);
    for (int c = 0; c < chairs; ++c) {
        const int s = ChairToSeat(c);
        if (!ValidSeat(s)) continue;
        int32_t list[kTileListSize];
        ClearTileList(list);
        gd->GetResultHandTiles(c, list);
        for (int32_t& t : list)
            if (t != -1 && !ValidTile(t)) t = -1;
        if (m_winTile[c] >= 0) {
            if (m_winKind[c] == 2) RemoveFromTileList(list, m_winTile[c]);
            LayDownSeat(s, list);
            ShowWinTile(s, m_winTile[c]);
        } else {
            if (r.W(kResultStatusWord + c) == kResultStatusTing) m_declare.ShowTingMark(s, kResultStatusTing);
            if (IsDrawnTilePresent(s))
                LayDownSeatWithDrawn(s, list);
            else
                LayDownSeat(s, list);
        }
        RefreshSeatTiles(s);
    }
    if (CGameApp* app = GetGameApp()) {
        const std::string history = gd->GetRoundHistoryLine();
        if (!history.empty()) ChatLine(app, history);
    }
    RefreshMatchRankingPage();
    ClearRoundRunning();
    m_closeCountdown.StartCloseCountdown();
    m_openingTingDone = 0;
    m_turnPending = 0;
    if (m_lottery.m_lotteryOpen) m_lottery.ShowLotteryButton(true);
    // The subsidy button and its automatic check only when the round's snapshot offers one.
    const uint8_t* snapshot = gd->GetTableSnapshot();
    if (kwzp_record::ReadWord(snapshot, kwzp_record::SNAPSHOT_BYTES, kwzp_record::SN_SOAP_WELFARE) != 0 &&
        kwzp_record::ReadWord(snapshot, kwzp_record::SNAPSHOT_BYTES, kwzp_record::SN_DIBAO_ID) > 0) {
        m_subsidy.ShowSubsidyButton(1);
        m_subsidy.MarkSubsidyCheckDue();
    }
}

void CMahjongBoard::OnGameMessageReply(const uint8_t* payload, uint32_t length) {
    const Record r(payload, length);
    if (!r.Has(kMsgHeaderWords)) return;
    const uint32_t type = static_cast<uint32_t>(r.W(2));
    const int32_t declared = r.W(4);
    const uint32_t room = length - 4 * kMsgHeaderWords;
    if (declared < 0 || static_cast<uint32_t>(declared) > room) {
        QfxLog("game message %u dropped: %d payload bytes in %u", type, declared, room);
        return;
    }
    const uint8_t* body = payload + 4 * kMsgHeaderWords;
    const uint32_t bodyLength = static_cast<uint32_t>(declared);
    if (type >= 19840324 && type <= 19840332) {
        if (type == kMsgPlayerBack || type == kMsgAutoOn || type == kMsgAutoOff) {
            // Only the player seated at the chair speaks for that chair.
            const Record m(body, bodyLength);
            CGameApp* app = GetGameApp();
            const int chair = m.W(0);
            if (!m.Has(1) || !app || !ValidChair(chair) || app->GetUserIdAtChair(chair) != r.W(1) || r.W(1) == 0) {
                QfxLog("game message %u for chair %d from user %d ignored", type, chair, r.W(1));
                return;
            }
        }
        OnPlayerReturned(static_cast<int>(type), body, bodyLength);
    } else if (type >= 19840335 && type <= 19840337) {
        OnGameMsgOther(body, bodyLength);
    }
}

void CMahjongBoard::OnPlayerReturned(int type, const uint8_t* payload, uint32_t length) {
    const Record m(payload, length);
    if (!m.Has(1)) return;
    const int chair = m.W(0);
    if (!ValidChair(chair)) return;
    switch (static_cast<uint32_t>(type)) {
    case kMsgPlayerBack: {
        CPlayerBoard* plate = GetPlayerBoard(ChairToSeat(chair));
        // Only a player shown as gone is announced back.
        if (!plate || !plate->IsOffline()) break;
        if (CGameApp* app = GetGameApp())
            ChatLine(app, Format(" <z=lm系统通知> <c=%d>%s重新回到了游戏!\r\n", GetConfigInt(50014),
                                 MarkupSafe(app->GetUserNameAtChair(chair)).c_str()));
        plate->SetOffline(0);
        if (m_clockDigits) {
            m_clockDigits->Activate();
            m_clockDigits->Refresh();
        }
        break;
    }
    case kMsgAutoOn:
        OnAutoPlayStarted(chair);
        break;
    case kMsgAutoOff:
        OnAutoPlayStopped(chair);
        break;
    default:
        break;
    }
}

void CMahjongBoard::OnPlayerOffline(int userId) {
    CGameApp* app = GetGameApp();
    if (!app || !app->IsSeatedUser(userId)) return;
    const int chair = app->GetUserChair(userId);
    if (chair == MyChair() && !IsLookOn()) {
        SendGameMsg(kMsgRebuild, nullptr, 0, 0);
        return;
    }
    ChatLine(app, Format(" <z=lm系统通知> <c=%d>%s掉线了!\r\n", 0, MarkupSafe(app->GetUserNameAtChair(chair)).c_str()));
    if (CPlayerBoard* plate = GetPlayerBoard(ChairToSeat(chair))) plate->SetOffline(1);
}
