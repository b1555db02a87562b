#include "probe_scenes.h"

#include <cstring>
#include <fstream>
#include <set>
#include <vector>

#include "board/board_events.h"
#include "board/board_fixture.h"
#include "board/hud/kwzp_player_board.h"
#include "board/kwzp_board.h"
#include "board/sound/board_sound.h"
#include "engine/core/aurelon_wnd.h"
#include "engine/core/surface_entity.h"
#include "board/model/table_snapshot.h"
#include "mainview/kwzp_main_view.h"
#include "app/core/ui_events.h"
#include "panels/chat/chat_box.h"
#include "panels/input/input_bar.h"
#include "panels/lists/match_list.h"
#include "panels/lists/match_list_bar.h"
#include "platform/display.h"
#include "engine/widgets/skin/face_page.h"
#include "engine/widgets/rich_edit.h"
#include "engine/widgets/skin/box_events.h"
#include "engine/widgets/skin/request_boxes.h"
#include "engine/widgets/skin/splitter_bar.h"
#include "panels/safebox/input_bar_silver_ops.h"
#include "panels/safebox/num_keypad_dlg.h"
#include "panels/sidebar/kwzp_system_bar.h"
#include "panels/sidebar/system_bar_events.h"
#include "replay/game_replay.h"
#include "sample_result.h"
#include "support/fixed_safe_box.h"
#include "support/match_shot_records.h"
#include "support/round_start_record.h"
#include "support/replay_shot_file.h"
#include "support/shot_view_host.h"
#include "support/test_markup.h"

namespace boardtest {
void ShowLotteryScene(CKwzpBoard* board, int result);  // 0 the draw, 1 a phone prize, 2 silver
}

namespace probe {

namespace {

const std::set<std::string> kMatchScreens = {"exit",        "matchwait", "matchlist", "matchlistopen",
                                             "matchresult", "matchcard", "matchdeal", "matchdealopen"};

bool IsMatch(const std::string& screen) { return kMatchScreens.count(screen) != 0; }

void Send(LayoutObject* to, uint32_t code, intptr_t p1 = 0) {
    const ObjectEvent ev = MakeObjectEvent(to->GetId(), code, p1, 0);
    to->HandleEvent(&ev);
}

// The table's players as their entering records announce them: the application's own seat
// records, as the live main view hands them on (a record of a user the application does not hold
// is told without a name).
void SeatPlayers(CKwzpSystemBar* bar, CGameApp* app) {
    for (int chair = 0; chair < 4; ++chair) {
        GameUserRecord* seat = app->SeatRecord(chair);
        if (!seat || seat->userId == 0) continue;
        bar->OnPlayerEntered(reinterpret_cast<const uint8_t*>(seat), sizeof *seat);
    }
}

// 200 lines as a long session writes them: round lines with coloured figures, players' lines,
// long lines that wrap, links (a folder and a page) and a typed web address that must not break
// inside a word.
void FillChat(CKwzpSystemBar* bar) {
    CChatBox* box = bar->GetChatBox();
    if (!box) return;
    for (int i = 0; i < 200; ++i) {
        std::string line;
        switch (i % 5) {
        case 0:
            line = "<c=0>【第" + std::to_string(i / 5 + 1) + "局】基础银：<c=255>256<c=0>两\r\n";
            break;
        case 1:
            line = "<c=16711680>东风吹<c=0>：大家好，今天手气不错，再来一局吧！\r\n";
            break;
        case 2:
            line = " <z=lm系统通知><c=255> 游戏截图已保存到<url_text=/home/player/kwzp/screenshots,"
                   "screenshots_folder><c=255>\r\n";
            break;
        case 3:
            line = "<c=16711680>电脑2<c=0> 自摸胡! 新版本在www.example.com/download/setup.exe下载\r\n";
            break;
        default:
            line = "<c=0>Thewinnerofthisroundtakesallthesilverontheboard!\r\n";
            break;
        }
        box->AppendText(TestMarkup(line));
    }
    // A line being typed: the input shows it in the chat's own face and size.
    if (CInputBar* input = bar->GetInputBar(); input && input->GetEdit()) input->GetEdit()->AppendText("大家好 Hi 123");
}

// The sample table late in the round: every seat has thrown 14 to 16 tiles (the own chair 1: 15),
// tiles the table shows nowhere else, and the wall is shorter by as many.
bool StoreLateRound(boardtest::BoardApp* app) {
    using namespace kwzp_record;
    boardtest::Snapshot s = boardtest::SampleTable();
    const TableTilesView table(s.bytes.data(), s.bytes.size());
    std::set<int32_t> shown = {s.Read(4 * RI_JOKER_INDICATOR)};
    for (int i = 0; i < 32; ++i) shown.insert(s.Read(SN_OWN_HAND + 4 * i));
    std::vector<int32_t> discards[4];
    for (int c = 0; c < 4; ++c) {
        for (int g = MELD_PENG; g <= MELD_ADDED_GANG; ++g)
            for (int m = 0; m < table.MeldCount(g, c); ++m)
                for (int w = 0; w < 4; ++w) shown.insert(table.MeldWord(g, c, m, w));
        for (int i = 0; i < table.DiscardCount(c); ++i) discards[c].push_back(table.Discard(c, i));
        shown.insert(discards[c].begin(), discards[c].end());
    }
    const size_t counts[4] = {16, 15, 14, 15};
    int32_t next = 0, added = 0;
    for (int c = 0; c < 4; ++c) {
        while (discards[c].size() < counts[c]) {
            // A stride through the 136 tiles so the faces differ.
            for (next = (next + 37) % 136; shown.count(next); next = (next + 37) % 136) {}
            shown.insert(next);
            discards[c].push_back(next);
            ++added;
        }
        s.Discards(c, discards[c]);
    }
    s.Word(RI_HEAD_POSITION, s.Read(4 * RI_HEAD_POSITION) + added);
    return app->GetGameData()->StoreTableSnapshot(s.bytes.data(), s.bytes.size()) != 0;
}

// The longest names an account takes (its name field holds 31 bytes): letters, the widest letter,
// double-byte characters, and both; with figures and level names as long as their fields take.
// In a silver room the silver column stands beside the names.
void SeatLongestNames(boardtest::BoardApp* app) {
    const char* names[4] = {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde", "一二三四五六七八九十甲乙丙丁戊A",
                            "东南西北中发白春夏秋冬梅兰竹菊", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"};
    app->Room().options |= kRoomOptionSilver;
    for (int c = 0; c < 4; ++c)
        if (GameUserRecord* r = app->SeatRecord(c)) {
            CopyFieldText(r->name, sizeof r->name, names[c]);
            CopyFieldText(r->levelName, sizeof r->levelName, "一二三四五六七A");
            r->silver = 123456789;
            r->score = -12345678;
        }
}

// The side panel opened by its splitter where the window starts with it folded (800 wide): the
// narrower table must still hold every tile and control.
int OpenSidePanel(Scene* s) {
    CSplitterBar* splitter = s->view->GetSplitter();
    if (!splitter) return 4;
    if (!splitter->IsExpanded()) {
        const ObjectEvent open = MakeObjectEvent(splitter->GetId(), Wire(SplitterEvent::Toggle), 0, 0);
        splitter->HandleEvent(&open);
    }
    return splitter->IsExpanded() ? 0 : 4;
}

// Clicks the point through the window's input, as a player's click comes.
void ClickAt(Scene* s, int x, int y) {
    plat::input::MouseMove(s->wnd->GetWindow(), x, y);
    plat::input::MouseButtonEvent(s->wnd->GetWindow(), plat::MouseButton::Left, true, x, y);
    plat::input::MouseButtonEvent(s->wnd->GetWindow(), plat::MouseButton::Left, false, x, y);
    shot::PumpMessages(300);
}

// Between two rounds of the match the player clicks a row of the match list (on a folded side
// panel he opens it for that and folds it again) and the server answers with the player's card,
// which docks on the table; then the next round starts and its tiles are dealt.
int OpenCardBeforeTheDeal(Scene* s) {
    const std::vector<uint8_t> result = shot::SampleResultRecord(false);
    s->app->Notify().OnNotify(211080, result.data(), static_cast<uint32_t>(result.size()));
    shot::PumpMessages(300);
    CSplitterBar* splitter = s->view->GetSplitter();
    const bool folded = splitter && !splitter->IsExpanded();
    if (folded && OpenSidePanel(s)) return 4;
    shot::PumpMessages(300);
    auto* list = s->bar ? dynamic_cast<CMatchListBar*>(s->bar->FindObjectByName("MatchListBar")) : nullptr;
    CMatchListBlock* row = nullptr;
    for (CMatchListBlock* r : list ? list->GetList()->GetRows() : std::vector<CMatchListBlock*>{})
        if (r->GetUserId() == shot::kCardUser) row = r;
    if (!row || !row->GetSurface()) return 5;
    ClickAt(s, int(row->GetSurface()->GetX()), int(row->GetSurface()->GetY()));
    shot::ShowMatchCard(s->app, 3, row->GetName().c_str());
    shot::PumpMessages(300);
    if (folded) {
        const ObjectEvent fold = MakeObjectEvent(splitter->GetId(), Wire(SplitterEvent::Toggle), 0, 0);
        splitter->HandleEvent(&fold);
    }
    const std::vector<uint8_t> start = roundrec::RoundStart(4, {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48});
    s->app->Notify().OnNotify(211040, start.data(), static_cast<uint32_t>(start.size()));
    // The dice roll and rest before the tiles are dealt; the pot panel shows once they are.
    for (int i = 0; i < 150 && !s->board->InfoPanel().m_infoSurface; ++i) shot::PumpMessages(100);
    for (int i = 0; i < 150 && !s->board->InfoPanel().m_infoSurface->IsActive(); ++i) shot::PumpMessages(100);
    return s->board->InfoPanel().m_infoSurface->IsActive() ? 0 : 10;
}

int OpenMatch(const std::string& screen, Scene* s) {
    if (screen == "matchwait") {
        shot::EnterMatch(s->app, 100, 3725);
        s->view->ShowMatchBoard(MatchBoard::NoSignUp);
        return 0;
    }
    if (screen == "matchlistopen" || screen == "matchdealopen")
        if (const int failed = OpenSidePanel(s)) return failed;
    shot::EnterMatch(s->app, 500, -3724);
    shot::FillRanking(s->app);
    if (SystemBarServices* bar = s->view->GetSystemBar()) bar->RefreshMatchList();
    const ObjectEvent begin = MakeObjectEvent(0, Wire(UiEvent::BarMatchBegin), 0, 0);
    if (LayoutObject* side = s->view->GetSubSystem()) side->HandleEvent(&begin);
    if (screen == "matchresult") {
        // As a knock-out stage closes: the notice of the next round, the match-end stamp, the result.
        std::vector<uint8_t> notice(24 + 64, 0);
        const char* text = "恭喜您晋级第2轮！";
        std::memcpy(notice.data() + 24, text, std::strlen(text));
        s->app->Notify().OnNotify(211243, notice.data(), static_cast<uint32_t>(notice.size()));
        const std::vector<uint8_t> end(40, 0);
        s->app->Notify().OnNotify(211190, end.data(), static_cast<uint32_t>(end.size()));
        shot::ShowMatchResult(s->app);
    }
    if (screen == "matchcard") shot::ShowMatchCard(s->app, 3);
    if (screen == "matchdeal" || screen == "matchdealopen") return OpenCardBeforeTheDeal(s);
    return 0;
}

int OpenSafeBox(const std::string& screen, Scene* s) {
    auto* bar = new VisualObject;
    s->view->AddChild(bar);
    bar->SetName("InputBar");
    bar->Activate();
    static shot::FixedSafeBox services(s->work);
    static CInputBarSilver ops(bar, &services);
    ops.OpenSafeBox();
    if (!ops.GetSafeBox()) return 5;
    if (screen != "keypad") return 0;
    ops.ShowNumKeyPad(1, 4711, 0);
    CNumKeyPadDlg* pad = ops.GetKeyPad();
    if (!pad) return 5;
    for (int key : {3, 1, 4}) {
        const ObjectEvent digit = MakeObjectEvent(pad->GetId(), Wire(SafeBoxEvent::KeypadDigit), key, 0);
        pad->HandleEvent(&digit);
    }
    return 0;
}

int OpenReplay(Scene* s) {
    auto* replay = dynamic_cast<CGameReplay*>(s->board->GetReplayBoard());
    if (!replay) return 5;
    // The file opens on the engine's next tick; then the start-up ends as in the client.
    for (int i = 0; i < 400 && !replay->Image().IsLoaded(); ++i) shot::PumpMessages(5);
    if (!replay->Image().IsLoaded()) return 10;
    s->board->OnInitDone();
    for (int i = 0; i < 3; ++i) replay->OnNextStep();
    replay->Draw();
    return 0;
}

}  // namespace

bool KnownScreen(const std::string& screen) {
    static const std::set<std::string> all = {
        "table",     "result",        "settings",  "exit",          "request",     "card",      "safebox",
        "keypad",    "lottery",       "matchwait", "matchlist",     "matchresult", "replay",    "faces",
        "chat",      "marks",         "splitter",  "decisions",     "matchcard",   "panelopen", "decisionsopen",
        "lateround", "chatopen",      "facesopen", "matchlistopen", "panelslid",   "longnames", "comeback",
        "nextround", "nextroundopen", "matchdeal", "matchdealopen"};
    return all.count(screen) != 0;
}

bool RestoresTable(const std::string& screen) { return screen != "matchwait"; }

bool PrepareScreen(const std::string& screen, Scene* s) {
    if (screen == "lateround" && !StoreLateRound(s->app)) return false;
    if (screen == "comeback") {
        const boardtest::Snapshot own = boardtest::OwnTurnTable();
        if (!s->app->GetGameData()->StoreTableSnapshot(own.bytes.data(), own.bytes.size())) return false;
    }
    if (screen == "longnames") SeatLongestNames(s->app);
    if (IsMatch(screen) && screen != "exit") {
        s->app->SetMatchMode(1);
        s->app->Launch().userId = 1001;
        shot::SetUpMatch(s->app);
    }
    if (screen == "replay") {
        const std::string path = s->work + "probe.lmrep";
        const std::vector<uint8_t> file = shot::SampleReplayFile();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        if (!out) return false;
        s->app->SetReplayMode(1);
        SetReplayFileToOpen(path);
    }
    return true;
}

int OpenScreen(const std::string& asked, Scene* s) {
    // A replay's players come from its file: nobody enters.
    if (s->bar && asked != "replay") SeatPlayers(s->bar, s->app);
    // The chat and the face page once more with the side panel opened where the window starts
    // with it folded.
    std::string screen = asked;
    if (screen == "chatopen" || screen == "facesopen" || screen == "nextroundopen") {
        if (const int failed = OpenSidePanel(s)) return failed;
        screen.resize(screen.size() - 4);
    }
    if (screen == "result" || screen == "nextround") {
        const std::vector<uint8_t> record = shot::SampleResultRecord(false);
        if (!s->app->GetGameData()->StoreResultRecord(record.data(), record.size())) return 5;
        // 南山客 (chair 2) wins on 东风吹's (chair 0) discard, then the result.
        std::vector<uint8_t> win(71 * 4, 0xFF);
        const int32_t head[7] = {0, 0, 3, 2, 0, 1, 40};
        std::memcpy(win.data(), head, sizeof head);
        s->board->OnWin(win.data(), static_cast<uint32_t>(win.size()));
        // The round's end as the server reports it: hands laid down, the table cleared for the window.
        s->board->OnGameResult(record.data(), static_cast<uint32_t>(record.size()));
        if (screen == "nextround") {
            // The window closed in a room that lets a player change tables: the start and
            // change-table buttons, with the subsidy button.
            s->app->Room().type |= kRoomBit40;
            shot::PumpMessages(100);
            s->board->PrepareNextRound();
        }
    } else if (screen == "settings") {
        s->board->ToggleSettingsBoard();
    } else if (screen == "exit") {
        s->view->OnCloseRequest();
    } else if (screen == "request") {
        uint8_t payload[84] = {};
        const int32_t id = 1001;
        std::memcpy(payload, &id, 4);
        const char* reason = "家里有急事，请让我先走一步。";
        std::memcpy(payload + 20, reason, std::strlen(reason));
        s->view->ShowExitRequest(payload, sizeof payload);
        s->view->ShowForceQuitBoard();
        // A reason typed in the force-quit board's field.
        if (CForceExitReasonBox* box = s->view->GetForceQuitBoard(); box && box->GetEdit())
            box->GetEdit()->AppendText("家里有急事，先走一步");
    } else if (screen == "card") {
        if (GameUserRecord* own = s->app->SeatRecord(1)) {
            s->view->ShowPlayerCard(*own);
            s->view->ShowSmallPlayerBoard(own->userId, 120, 80);
        }
    } else if (screen == "safebox" || screen == "keypad") {
        return OpenSafeBox(screen, s);
    } else if (screen == "marks" || screen == "lateround") {
        // The round's marks: the top seat declared ting and went offline, the left seat danced,
        // the own seat is on auto-play (late in the round: its discards reach under the clock).
        const int top = 1;
        if (auto* p = dynamic_cast<CKwzpPlayerBoard*>(s->board->GetPlayerBoard(top))) p->ShowOuterTingMark();
        if (auto* p = dynamic_cast<CKwzpPlayerBoard*>(s->board->GetPlayerBoard(0))) p->ShowDanceBadge();
        for (int c = 0; c < 4; ++c)
            if (GameUserRecord* r = s->app->SeatRecord(c)) r->chair = c;
        s->board->OnAutoPlayStarted(s->app->GetMyChair());
        s->board->OnPlayerOffline(s->app->GetUserIdAtChair(s->board->Seats().SeatToChair(top)));
    } else if (screen == "decisions" || screen == "decisionsopen") {
        // A round's start: the declaration buttons (ting, koudajiang, cancel) and the claim row
        // the first turn brings back; on decisionsopen the side panel is opened first.
        if (screen == "decisionsopen")
            if (const int failed = OpenSidePanel(s)) return failed;
        s->board->Declare().ShowDeclareButtons(1, 0);
        s->board->ClaimRow().ShowClaimButtonRow(1);
        // The volume panel opened by its button: a window over the table's corner.
        if (screen == "decisions") s->board->Sound().OnVolumeClicked();
    } else if (screen == "panelopen" || screen == "longnames") {
        return OpenSidePanel(s);
    } else if (screen == "panelslid") {
        // The control panel opened by hand with its show arrow, the side panel open as above.
        if (const int failed = OpenSidePanel(s)) return failed;
        shot::PumpMessages(100);
        const ObjectEvent show = MakeObjectEvent(s->board->GetId(), Wire(BoardEvent::ButtonShowSkill), 0, 0);
        s->board->HandleEvent(&show);
    } else if (screen == "lottery") {
        boardtest::ShowLotteryScene(s->board, 1);
    } else if (IsMatch(screen)) {
        return OpenMatch(screen, s);
    } else if (screen == "replay") {
        return OpenReplay(s);
    } else if (screen == "faces" || screen == "chat") {
        if (!s->bar) return 4;
        // The chat opens and closes the face page first: nothing of it may stay behind.
        Send(s->bar, CMD_BAR_FACES);
        if (screen == "chat") {
            shot::PumpMessages(100);
            Send(s->bar, CMD_BAR_FACES);
            FillChat(s->bar);
        } else if (CFacePage* page = s->bar->GetChatBox()->GetFacePage()) {
            page->OnHover(36 + 5, 5);
        }
    }
    return 0;
}

}  // namespace probe
