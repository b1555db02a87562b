// The notifications around the rounds: a player started, the round's information, the ready marks,
// the table's players, the look-on answer, a win, the round's result, game messages and a player
// gone offline. Chat lines are rich-text markup (GBK).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/core/game_app.h"
#include "app/notifications/visit_data.h"
#include "board/board_visibility.h"
#include "board/kwzp_board.h"
#include "board/play/play_support.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/bitmap_font_text.h"
#include "engine/widgets/button.h"
#include "net/qfx_log.h"
#include "platform/bytes.h"
#include "rules/gamedata/kwzp_game_data.h"

using namespace boardplay;

namespace {

constexpr uint32_t kMsgPlayerBack = 19840324, kMsgRebuild = 19840325;

// The object is looked up on each call and a name that is not found is passed over, so a caller
// can list names without checking them first.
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
    // The other chairs' starts are told in the chat; the own start only gets the ready mark below.
    if (chair != MyChair())
        ChatLine(app, FormatMarkup("<c=%d> %s 已经开始\r\n", 0x808080, EscapeName(app->GetDisplayNameAtChair(chair))));
    if (CPlayerBoard* plate = GetPlayerBoard(Seats().ChairToSeat(chair))) plate->ShowReady();
}

void CMahjongBoard::OnReadyReset() {
    CGameApp* app = GetGameApp();
    // Without an application the board's own chair count serves. Either count is capped at 4.
    const int chairs = std::min(app ? app->GetChairCount() : m_chairCount, 4);
    for (int c = 0; c < chairs; ++c)
        if (CPlayerBoard* plate = GetPlayerBoard(Seats().ChairToSeat(c))) plate->HideReady();
    WaitPicture().ShowWaitPicture();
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
        // Only an onlooker's board zeroes the four declaration marks of each seat here.
        // LoadDeclarations runs further down for players and onlookers alike.
        if (IsLookOn())
            for (int mark : {DECL_TING, DECL_DANCE, DECL_EARLY_TING, DECL_TING_TABLE})
                m_declare.SetDeclared(mark, i, 0);
        if (CPlayerBoard* plate = GetPlayerBoard(i)) plate->HideTingMark();
    }
    m_lottery.ShowLotteryButton();
    m_closeCountdown.CancelCountdownAction();
    if (!IsLookOn()) Sound().FlashMainWindow();
    // A replay writes no line. Otherwise a knock-out round number, which counts only in a match,
    // wins over the silver room, and the base score is what remains. Knock-out round 3 is written
    // with the numeral 三, while 0 in a match falls through to the other two forms.
    if (!app->IsReplayMode()) {
        Markup line;
        const int knockOut = app->IsMatchMode() ? KnockOutRound() : 0;
        if (knockOut > 0)
            line = FormatMarkup(" <c=%d><size=16>淘汰赛第%s轮\r\n", 255, EscapeRichText(NumberToChinese(knockOut)));
        else if (app->IsSilverRoom())
            line = FormatMarkup("\r\n<size=12>【第%d局】基础银：<c=255>%d<>两\r\n", gd->GetRoundNumber(),
                                gd->GetBaseSilver());
        else
            line = FormatMarkup("\r\n<size=12>【第%d局】基础分：<c=255>%d<>分\r\n", gd->GetRoundNumber(),
                                gd->GetBaseScore());
        ChatLine(app, line);
    }
    for (const char* name : {"btn_StartGame", "bit_slogan", "btn_HuanZhuo"}) ShowNamed(this, name, false);
    // And by the members: the slogan's surface has no name.
    SetShown(m_btnStartGame, false);
    SetShown(m_sloganSurface, false);
    ShowChangeTable(false);
    ResetSeats();
    WaitPicture().HideWaitPicture();
    SetRoundRunning();
    // The new round's opening ting decisions are still to come.
    m_openingTingDone = 0;
    // The opening ting flag is already zero when the dice start. OnHandTileClick turns tiles away
    // while it is zero, so a click during the dice and the deal neither discards nor lays out a
    // flower.
    Dice().ThrowDice();
    RefreshMatchRankingPage();
    // The game data took the round's declaration tables with the round's information.
    m_declare.LoadDeclarations();
    m_turnPending = 0;
    // -1 stands for no tile. OnWin compares m_gangTile with it to learn whether a gang pick is
    // still open.
    m_gangTile = -1;
    m_declareTile = -1;
    m_shownFlags.fill(0);
    m_hiddenWallPos =
        kwzp_record::ReadWord(gd->GetTableSnapshot(), kwzp_record::SNAPSHOT_BYTES, kwzp_record::SN_TAIL_POSITION);
}

void CKwzpBoard::OnTablePlayers(const uint8_t* payload, uint32_t length) {
    NtfTablePlayersHead r;
    if (!Record(payload, length).Read(r)) return;
    CKwzpGameData* gd = GetGameData();
    // The loop stops before seat 3, the own seat, so that plate keeps what it shows until its
    // brief is handled below.
    for (int seat = 0; seat < 3; ++seat)
        if (CPlayerBoard* plate = GetPlayerBoard(seat)) plate->Reset();
    if (gd) gd->ClearAllChairMarks();
    // The count comes from the record, so it is held to 0..8 and each brief is then checked
    // against the length as well. A record that claims 8 players but carries 3 whole briefs fills
    // 3 plates.
    const int count = std::clamp(r.playerCount, 0, 8);
    for (int i = 0; i < count; ++i) {
        const size_t at = kTablePlayersBriefsAt + static_cast<size_t>(i) * sizeof(GamePlayerBrief);
        if (at + sizeof(GamePlayerBrief) > length) break;
        GamePlayerBrief brief;
        // The brief is copied out instead of being read in place, because its position in the
        // payload need not be aligned for the struct.
        std::memcpy(&brief, payload + at, sizeof brief);
        const int chair = brief.chair;
        // The chair is also the index into r.chairFlags below, so it must be checked first. A bad
        // brief is skipped and the ones after it are still read.
        if (!ValidChair(chair)) continue;
        CPlayerBoard* plate = GetPlayerBoard(Seats().ChairToSeat(chair));
        if (plate) plate->SetChair(chair);
        // 0x2 is the ready bit: flags of 0x3 show the mark, flags of 0x1 do not.
        if (r.chairFlags[chair] & 0x2) {
            if (gd) {
                // Only the last four of the 16 bytes are filled, with the chair in little-endian
                // order: chair 2 puts 02 00 00 00 at bytes 12 to 15.
                uint8_t mark[16] = {};
                plat::StoreLe32(mark + 12, static_cast<uint32_t>(chair));
                gd->MarkChair(mark, sizeof mark);
            }
            if (plate) plate->ShowReady();
        }
    }
    CGameApp* app = GetGameApp();
    // A replay gets the plates and ready marks, but neither the start button nor the closing
    // countdown.
    if (app && app->IsReplayMode()) return;
    ShowNamed(this, "btn_StartGame", true);
    m_closeCountdown.StartCloseCountdown();
}

void CKwzpBoard::OnAskLookOn(const uint8_t* payload, uint32_t length) {
    NtfOneWord asker;
    CGameApp* app = GetGameApp();
    // A request from a user the application cannot find is dropped, so no box is shown for it.
    if (!Record(payload, length).Read(asker) || !app || !app->FindUser(asker.value)) return;
    m_lookOnAsks.ShowLookOnRequest(asker.value);
}

void CKwzpBoard::OnAnswerLookOn(const uint8_t* payload, uint32_t length) {
    NtfLookOnAnswer r;
    CGameApp* app = GetGameApp();
    if (!Record(payload, length).Read(r) || !app) return;
    ChatLine(app, FormatMarkup(" <c=%d>%s%s%s看牌 \r\n", 0x2C5858, EscapeName(app->GetUserName(r.answererId)),
                               r.allowed ? Markup("允许") : Markup("禁止"), EscapeName(app->GetUserName(r.askerId))));
    // The own answer for the own chair, from the box or the user list: what the server now holds.
    if (!IsLookOn() && r.chair == MyChair() && app->GetUserId() == r.answererId) {
        m_lookOnAsks.Answered(r.askerId, r.allowed != 0);
        return;
    }
    // Past this check the board belongs to the onlooker who asked, and the answer is about the
    // chair being watched. Everybody else has only had the chat line.
    if (!IsLookOn() || r.chair != MyChair() || app->GetUserId() != r.askerId) return;
    SceneEntity* ask = FindObjectByName("btn_AskCardView");
    auto* askButton = dynamic_cast<VisualObject*>(ask);
    // A refusal also takes back an earlier permission: faces already known are hidden again, and
    // the ask button is enabled so that the onlooker can ask once more. A permission only disables
    // the button; the faces are not touched here.
    if (r.allowed == 0) {
        if (HandTiles().IsHandFaceKnown(3)) {
            Hand().HideSeatFaces(3);
            Hand().RefreshSeatTiles(3);
            SceneObject::PlaySound("SndTanPai", 1, nullptr);
        }
        if (askButton) askButton->SetInputEnabledNotify(true);
    } else if (askButton) {
        askButton->SetInputEnabledNotify(false);
    }
}

void CKwzpBoard::OnWin(const uint8_t* payload, uint32_t length) {
    // The deal is brought to its end before the record is even read, so the hand changes below do
    // not meet a deal that is still running.
    FinishDealNow();
    NtfWin r{};
    // A prefix is read because the types need different amounts. The head is enough for a turn and
    // for handing the payload on as a game message; a win needs the whole record, which is checked
    // once the type is known.
    const size_t got = Record(payload, length).ReadPrefix(r);
    if (got < sizeof r.head) return;
    const int type = r.head.type;
    CKwzpGameData* gd = GetGameData();
    CGameApp* app = GetGameApp();
    if (type == kWinTypeTurn) {
        const int chair = r.head.chair;
        if (!ValidChair(chair)) return;
        // The clock's positions are the seats doubled: seat 1 is position 2 and seat 3 is position
        // 6.
        Clock().TurnClockHand(Clock().GetClockTarget(), Seats().ChairToSeat(chair) * 2);
        m_roundState[RS_TURN_ACTIVE] = 1;
        SetSelectionMode(0);
        if (gd) Clock().SetClockSeconds(gd->GetDiscardWait());
        // Position 6 is seat 3, the own seat. An onlooker watches that seat too but must not act
        // for it, hence the second test.
        if (Clock().GetClockTarget() == 6 && !IsLookOn()) CatchCard();
        return;
    }
    if (type != kWinTypeWin) {
        OnGameMessageReply(payload, length);
        return;
    }
    // r was zeroed before the read, so these have defined values even when the record was short;
    // the next check then drops it.
    const int w = r.head.chair, other = r.other, kind = r.kind, tile = r.tile;
    // Kind 2 is a self-drawn win and needs no second chair; kinds 1 and 4 must name one. With
    // other at -1, a record of kind 2 passes and one of kind 1 is dropped. Nothing on the table
    // has changed up to here.
    if (got < sizeof r || !ValidChair(w) || (kind != 1 && kind != 2 && kind != 4) || !Tiles().ValidTile(tile) ||
        (kind != 2 && !ValidChair(other))) {
        QfxLog("win record dropped (%u bytes)", length);
        return;
    }
    // One win is taken for each chair. Without this a repeated record would announce the win and
    // lay down the hand a second time.
    if (m_winKind[w] != 0) return;
    m_winKind[w] = kind;
    m_winTile[w] = tile;
    ClaimRow().SetAllClaimButtons(0);
    m_turnPending = 0;
    const int seat = Seats().ChairToSeat(w);
    const Markup winner = app ? EscapeName(app->GetUserNameAtChair(w)) : Markup();
    const Markup loser = app && ValidChair(other) ? EscapeName(app->GetUserNameAtChair(other)) : Markup();
    if (kind == 1) {
        // Keys 10 and 11 are hu0 and hu1 in GetVoiceKey's table, so one of the two calls is picked
        // at random.
        PlayVoice(seat, Sound().GetVoiceKey(std::rand() % 2 == 0 ? 10 : 11));
        const int from = Seats().ChairToSeat(other);
        // The claimed discard is removed only while it still lies as the thrown tile.
        // ReplaceThrown empties that place and hands back the old sprite, which then returns to
        // the pool.
        if (CKwzpCardLayer* t = Discards().ThrownTile(from); t && t->m_place == PLACE_THROWN)
            ReturnToPool(Discards().ReplaceThrown(from, nullptr));
        ChatLine(app,
                 FormatMarkup("<c=%d>%s <c=%d>胡 <c=%d>%s <c=%d>放炮\r\n", 0xFF0000, winner, 0, 0xFF0000, loser, 0));
    } else if (kind == 4) {
        PlayVoice(seat, "gangkai");
        // In this kind the other chair is the one whose gang is robbed, so the tile is taken from
        // that seat's hand and not from its discards.
        const int g = Seats().ChairToSeat(other);
        CKwzpCardLayer* t = Hand().TakeLeavingTile(g, tile);
        // The robbed tile goes with the winner's hand; it leaves the robbed seat's row.
        ReturnToPool(t);
        ChatLine(app, FormatMarkup("<c=%d>%s <c=%d>抢杠胡（ <c=%d>%s <c=%d>杠）\r\n", 0xFF0000, winner, 0, 0xFF0000,
                                   loser, 0));
    } else {
        PlayVoice(seat, "zimo");
        ChatLine(app, FormatMarkup("<c=%d>%s <c=%d>自摸胡!\r\n", 0xFF0000, winner, 0));
    }
    // A pick the player had begun does not outlive the win. If mode 6 stayed on, the next click on
    // the hand would set a mark instead of going to the discard.
    if (GetSelectionMode() != 0 || m_gangTile != -1) {
        HandTiles().ClearTileMarks();
        SetSelectionMode(0);
        m_gangTile = -1;
    }
    if (w == MyChair()) ClaimRow().ShowClaimButtonRow(0);
    if (IsLookOn())
        if (auto* ask = dynamic_cast<VisualObject*>(FindObjectByName("btn_AskCardView")))
            ask->SetInputEnabledNotify(false);
    // The own tiles are freed of their disabled state and marks before LayDownHand works on the
    // seat.
    if (seat == 3) {
        for (int k = 0; k < kHandSlots; ++k)
            if (CKwzpCardLayer* t = m_handSlots[3][k]) t->m_disabled = 0;
        m_shownFlags.fill(0);
    }
    LayDownHand(seat);
    ShowWinEffect(seat);
    // All 64 entries are rewritten, and a value that is no valid tile becomes -1. The same value
    // goes into the snapshot, so the two lists stay equal. Entries are 4 bytes apart: entry 3
    // lands 12 bytes after SN_KEEP_LIST.
    for (int i = 0; i < 64; ++i) {
        const int32_t f = r.forbiddenTiles[i];
        m_forbiddenTiles[i] = Tiles().ValidTile(f) ? f : -1;
        if (gd)
            kwzp_record::WriteWord(gd->GetTableSnapshot(), kwzp_record::SNAPSHOT_BYTES,
                                   kwzp_record::SN_KEEP_LIST + 4 * i, m_forbiddenTiles[i]);
    }
    HandTiles().ClearTileMarks();
}

void CKwzpBoard::OnGameResult(const uint8_t* payload, uint32_t length) {
    // This and the forgetting of the look-on requests happen even when the record below cannot be
    // read, since the round has ended either way.
    FinishDealNow();
    // The round is over: the server lets no onlooker see the next hand unasked.
    m_lookOnAsks.ForgetAll();
    NtfRoundResult r;
    CKwzpGameData* gd = GetGameData();
    if (!Record(payload, length).Read(r) || !gd) return;
    for (int seat = 0; seat < std::min<int>(m_chairCount, kSeats); ++seat)
        if (CPlayerBoard* plate = GetPlayerBoard(seat)) plate->HideBadge();
    m_shownFlags.fill(0);
    // The next round's start shows the declaration group only when these say it was open.
    m_tiaowuGroupState = 0;
    m_ting2GroupState = 0;
    m_declare.HideDeclareButtons();
    ShowResult();
    if (!IsLookOn()) Sound().FlashMainWindow();
    const int chairs = std::min<int>(m_chairCount, 4);
    int winners = 0;
    for (int c = 0; c < chairs; ++c)
        if (m_winTile[c] >= 0) ++winners;
    // The sound belongs to hands laid open without a win, and is left out when at most one chair
    // has not won. With four chairs, two winners still play it and three do not.
    if (winners < chairs - 1) Sound().PlayBoardSound("SndTanPai");
    Clock().HideClock();
    ClaimRow().ShowClaimButtonRow(0);
    InfoPanel().ShowInfoPanel(0);
    HandTiles().ClearTileMarks();
    // The last discard nobody took would stay enlarged over the result: it joins its row.
    for (int seat = 0; seat < kSeats; ++seat)
        if (Discards().IsThrownTilePresent(seat)) Discards().MoveThrownToDiscards(seat);
    for (int c = 0; c < chairs; ++c) {
        const int s = Seats().ChairToSeat(c);
        if (!ValidSeat(s)) continue;
        int32_t list[kTileListSize];
        Tiles().ClearTileList(list);
        gd->GetResultHandTiles(c, list);
        // Values that are no valid tile are turned into -1, the empty entry, before the list is
        // laid out as sprites.
        for (int32_t& t : list)
            if (t != -1 && !Tiles().ValidTile(t)) t = -1;
        if (m_winTile[c] >= 0) {
            // A self-drawn winning tile is part of the result hand, so it is taken out before the
            // hand is laid and then shown on its own by ShowWinTile. Left in, it would appear
            // twice. For the other kinds the list is used as it is.
            if (m_winKind[c] == 2) Tiles().RemoveFromTileList(list, m_winTile[c]);
            Hand().LayDownSeat(s, list);
            Hand().ShowWinTile(s, m_winTile[c]);
        } else {
            if (r.chairStatus[c] == kResultStatusTing) m_declare.ShowTingMark(s, kResultStatusTing);
            // A hand that did not win but still holds a drawn tile is laid out by the variant that
            // takes this tile into account.
            if (HandTiles().IsDrawnTilePresent(s))
                Hand().LayDownSeatWithDrawn(s, list);
            else
                Hand().LayDownSeat(s, list);
        }
        Hand().RefreshSeatTiles(s);
    }
    if (CGameApp* app = GetGameApp()) {
        const Markup history = gd->GetRoundHistoryLine();
        if (!history.empty()) ChatLine(app, history);
    }
    RefreshMatchRankingPage();
    ClearRoundRunning();
    m_closeCountdown.StartCloseCountdown();
    // With the flag at zero, OnHandTileClick refuses the tiles again between the rounds.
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
    NtfGameMessage r;
    if (!Record(payload, length).Read(r)) return;
    const uint32_t type = static_cast<uint32_t>(r.type);
    const int32_t declared = r.length;
    // The read above succeeded, so length is at least sizeof r and this unsigned subtraction
    // cannot wrap.
    const uint32_t room = length - static_cast<uint32_t>(sizeof r);
    // The sign is tested before the cast, since -1 would become 4294967295. A message may declare
    // less than the room: 12 bytes in 16 pass, with a body of 12, while 20 in 16 are dropped.
    if (declared < 0 || static_cast<uint32_t>(declared) > room) {
        QfxLog("game message %u dropped: %d payload bytes in %u", type, declared, room);
        return;
    }
    const uint8_t* body = payload + sizeof r;
    const uint32_t bodyLength = static_cast<uint32_t>(declared);
    // Two ranges are passed on, each to its own handler. A type outside both, such as 19840333, is
    // ignored without a log line.
    if (type >= 19840324 && type <= 19840332) {
        if (type == kMsgPlayerBack || type == kMsgAutoOn || type == kMsgAutoOff) {
            // Only the player seated at the chair speaks for that chair.
            NtfGameMessageChair m{};
            const bool whole = Record(body, bodyLength).Read(m);
            CGameApp* app = GetGameApp();
            // m was zeroed, so the chair has a defined value for the log even when the body was
            // too short.
            const int chair = m.chair;
            // User 0 is refused by itself, otherwise a message without a user would match a chair
            // whose user is also given as 0.
            if (!whole || !app || !ValidChair(chair) || app->GetUserIdAtChair(chair) != r.userId || r.userId == 0) {
                QfxLog("game message %u for chair %d from user %d ignored", type, chair, r.userId);
                return;
            }
        }
        OnPlayerReturned(static_cast<int>(type), body, bodyLength);
    } else if (type >= 19840335 && type <= 19840337) {
        OnGameMsgOther(body, bodyLength);
    }
}

void CMahjongBoard::OnPlayerReturned(int type, const uint8_t* payload, uint32_t length) {
    NtfGameMessageChair m;
    if (!Record(payload, length).Read(m)) return;
    const int chair = m.chair;
    if (!ValidChair(chair)) return;
    switch (static_cast<uint32_t>(type)) {
    case kMsgPlayerBack: {
        CPlayerBoard* plate = GetPlayerBoard(Seats().ChairToSeat(chair));
        // Only a player shown as gone is announced back.
        if (!plate || !plate->IsOffline()) break;
        if (CGameApp* app = GetGameApp())
            ChatLine(app, FormatMarkup(" <z=lm系统通知> <c=%d>%s重新回到了游戏!\r\n", GetConfigInt(50014),
                                       EscapeName(app->GetUserNameAtChair(chair))));
        // The plate interface answers 0 to IsOffline by default, so a plate that does not keep the
        // state gets no line about a return and does not reach this call.
        plate->SetOffline(0);
        if (Clock().ClockDigits()) {
            Clock().ClockDigits()->Activate();
            Clock().ClockDigits()->Refresh();
        }
        break;
    }
    case kMsgAutoOn:
        OnAutoPlayStarted(chair);
        break;
    case kMsgAutoOff:
        OnAutoPlayStopped(chair);
        break;
    // kMsgRebuild and the other types of the range that OnGameMessageReply lets through end here
    // without effect.
    default:
        break;
    }
}

void CMahjongBoard::OnPlayerOffline(int userId) {
    CGameApp* app = GetGameApp();
    if (!app || !app->IsSeatedUser(userId)) return;
    const int chair = app->GetUserChair(userId);
    // For the own chair nothing is announced; a rebuild message with an empty body is sent
    // instead. An onlooker sends nothing and sees the normal line for the watched chair.
    if (chair == MyChair() && !IsLookOn()) {
        Requests().SendGameMsg(kMsgRebuild, nullptr, 0, 0);
        return;
    }
    ChatLine(app, FormatMarkup(" <z=lm系统通知> <c=%d>%s掉线了!\r\n", 0, EscapeName(app->GetUserNameAtChair(chair))));
    // The state set here is what OnPlayerReturned asks for before it announces the player back.
    if (CPlayerBoard* plate = GetPlayerBoard(Seats().ChairToSeat(chair))) plate->SetOffline(1);
}
