// Outside text on the client's screens: a table of legal names, given as players' names, level
// names, fan names and the hall's title, read back from what the renderer drew (the engine's ink
// observer; the chat pane from its elements) on every place that shows them. Each place shows the
// text's characters exactly once, as written (never escaped twice), and on one line where the place
// is one line (a line break there is a blank). The screens are built headless as the client builds
// them: the main view with its board and side panel over one application, with the generated skin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/core/ui_events.h"
#include "client_screen.h"
#include "board/board_fixture.h"
#include "board/kwzp_board.h"
#include "board/hud/mahjong_player_board.h"
#include "board/windows/result_board.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/rich_text_view.h"
#include "engine/widgets/skin/popup_menu.h"
#include "engine/widgets/skin/request_boxes.h"
#include "engine/widgets/widget_fixture.h"
#include "mainview/app_main_view_host.h"
#include "mainview/board_factory.h"
#include "mainview/kwzp_main_view.h"
#include "mainview/player_card.h"
#include "panels/chat/chat_box.h"
#include "panels/chat/chat_view.h"
#include "panels/lists/match_list.h"
#include "panels/lists/match_list_bar.h"
#include "panels/lists/user_list_bar.h"
#include "panels/safebox/app_safe_box_services.h"
#include "panels/safebox/deposit_dialogs.h"
#include "panels/safebox/safe_box_dlg.h"
#include "panels/sidebar/app_system_bar_host.h"
#include "panels/sidebar/kwzp_system_bar.h"
#include "platform/bytes.h"
#include "platform/textcodec.h"
#include "replay/game_replay.h"
#include "replay/replay_format.h"
#include "support/drawn_text.h"
#include "support/match_shot_records.h"
#include "support/replay_shot_file.h"
#include "support/shot_skin.h"
#include "support/shot_start.h"

namespace {

// Legal names: '#' codes and escapes, tags, a colour tag around a character, a line break, and the
// longest name an account takes (31 bytes).
const std::vector<std::string> kNames = {"A#1", "<a>#<b>", "#<c=255>红#", "甲\r\n乙",
                                         "#<长长长长长长长长长长长长长>#9"};

// The text as the renderer's ink shows it: a line break is a blank on a line of its own, and a
// blank draws nothing.
std::string Ink(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\r' && c != '\n') out += c;
    return out;
}

// Bytes of the character at `at`.
size_t CharBytes(const std::string& s, size_t at) { return static_cast<unsigned char>(s[at]) >= 0x81 ? 2 : 1; }

// How a place may show less than the text: a place of one line shows the longest name (wider than
// some places) as a head of whole characters with dots after it; one clipped at its edge (the user
// list's names, a menu's items, the match list's rows) may show the head alone; the user list's
// level and watched columns cut every text to 10 bytes.
enum class Fit { Whole, Clipped, TenBytes };
constexpr size_t kShortest = 12;  // the short names' bytes at most

// The bytes of `line` from `at` that show the text (all of it, or a head of at least two whole
// characters as the place may show it); 0 when they do not.
size_t ShowsAt(const std::string& line, size_t at, const std::string& text, Fit fit) {
    const std::string ink = Ink(text);
    if (!ink.empty() && line.compare(at, ink.size(), ink) == 0) return ink.size();
    if (fit != Fit::TenBytes && ink.size() <= kShortest) return 0;
    size_t head = 0, best = 0;
    for (int chars = 1; head < ink.size(); ++chars) {
        head += CharBytes(ink, head);
        if (head >= ink.size() || line.compare(at, head, ink, 0, head) != 0) break;
        const bool dots = at + head < line.size() && line[at + head] == '.';
        if (chars >= 2 && (dots || fit == Fit::Clipped)) best = head;
    }
    if (best == 0) return 0;
    size_t end = at + best;
    while (end < line.size() && line[end] == '.') ++end;
    return end - at;
}

// How often the text stands in the lines, each time within one line.
int Count(const std::vector<std::string>& lines, const std::string& text, Fit fit) {
    int n = 0;
    for (const std::string& line : lines)
        for (size_t i = 0; i < line.size();) {
            const size_t shown = ShowsAt(line, i, text, fit);
            n += shown ? 1 : 0;
            i += shown ? shown : CharBytes(line, i);
        }
    return n;
}

std::string Show(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += "[" + plat::GbkToUtf8(l) + "]";
    return out;
}

// The place shows the text exactly once, on one line.
void ExpectOnce(const std::vector<std::string>& lines, const std::string& text, const std::string& place,
                Fit fit = Fit::Whole) {
    EXPECT_EQ(Count(lines, text, fit), 1) << place << " draws " << Show(lines);
}

// A line of a column or a plate: the text, then what the place writes after it.
struct Row {
    Row(std::string t, std::string a = "") : text(std::move(t)), after(std::move(a)) {}  // NOLINT: rows are texts
    std::string text, after;
};

// The place's lines are the rows, one line each (in any order), and nothing else.
void ExpectRows(std::vector<std::string> lines, const std::vector<Row>& rows, const std::string& place,
                Fit fit = Fit::Whole) {
    const std::string shown = Show(lines);
    EXPECT_EQ(lines.size(), rows.size()) << place << " draws " << shown;
    for (const Row& row : rows) {
        auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
            const size_t n = ShowsAt(l, 0, row.text, fit);
            return n > 0 && l.substr(n) == Ink(row.after);
        });
        if (it == lines.end()) {
            ADD_FAILURE() << place << " has no line of " << plat::GbkToUtf8(row.text) << ": " << shown;
            continue;
        }
        lines.erase(it);
    }
}

// What a pane shows, line by line (blanks left out).
std::vector<std::string> PaneLines(RichTextView* view) {
    std::vector<std::string> lines;
    int32_t top = INT32_MIN;
    for (TextElement* e = view ? view->GetHead() : nullptr; e; e = e->next) {
        if (e->Hidden()) continue;
        if (lines.empty() || e->lineTop != top) lines.emplace_back();
        top = e->lineTop;
        const char lo = static_cast<char>(e->code & 0xFF), hi = static_cast<char>((e->code >> 8) & 0xFF);
        if (e->flags & RICHTEXT_ELEM_DBCS) lines.back() += std::string{lo, hi};
        if ((e->flags & RICHTEXT_ELEM_CHAR) && lo != ' ') lines.back() += lo;
    }
    return lines;
}

// The roles of run i: every name of the table takes every role over the runs, and within one run
// no two roles share a name (so each place is read for its own text).
struct Roles {
    std::string player, level, fan, title;
};
Roles RolesOf(size_t i) {
    const size_t n = kNames.size();
    return {kNames[i % n], kNames[(i + 1) % n], kNames[(i + 2) % n], kNames[(i + 3) % n]};
}

constexpr int kNamedChair = 0;   // the sample table's dealer, whose player takes the names
constexpr int kNamedUser = 500;  // his user id
constexpr int kOnlooker = 900;   // watches the named chair

enum class Mode { Table, Match, Replay };

class NamesOnScreens : public ClientScreenTest, public ::testing::WithParamInterface<size_t> {
protected:
    void SetUp() override {
        ClientScreenTest::SetUp();
        roles = RolesOf(GetParam());
    }

    // The client's screens at 1024x768 with the sample table mid-round, its dealer (chair 0) named
    // by the run's player role and his level name by its level role, an onlooker watching him, and
    // the hall's title from the run's title role.
    void Build(Mode mode) {
        ASSERT_NO_FATAL_FAILURE(StartApp(1024, 768));
        GameUserRecord* named = app->SeatRecord(kNamedChair);
        ASSERT_EQ(named->userId, kNamedUser);
        CopyFieldText(named->name, sizeof named->name, roles.player.c_str());
        CopyFieldText(named->levelName, sizeof named->levelName, roles.level.c_str());
        GameUserRecord* looker = app->LookOnRecord(0);
        looker->userId = kOnlooker;
        looker->chair = kNamedChair;
        looker->lookOn = 1;
        CopyFieldText(looker->name, sizeof looker->name, "看客");
        std::snprintf(app->Launch().title, sizeof app->Launch().title, "%s", roles.title.c_str());
        if (mode == Mode::Match) {
            app->SetMatchMode(1);
            app->Launch().userId = 1001;
            shot::SetUpMatch(app.get(), roles.title.c_str());
        }
        if (mode == Mode::Replay) {
            ReplayWriter w;
            const char* names[4] = {roles.player.c_str(), "南家", "西家", "北家"};
            shot::StartTableReplay(w, 1, "kwzp", 1, names);
            const uint8_t line[64] = {};
            w.AppendRecord(0, 211200, line, sizeof line);
            const std::vector<uint8_t> file = w.Finish(0, 0);
            Put("names.lmrep", std::string(file.begin(), file.end()));
            const std::string path = Home().string() + "/names.lmrep";
            app->SetReplayMode(1);
            SetReplayFileToOpen(path);
        }
        ASSERT_NO_FATAL_FAILURE(OpenWindow(mode != Mode::Replay));
    }

    // The name plate of a chair, drawn afresh.
    std::vector<std::string> Plate(int chair) {
        for (int seat = 0; seat < 4; ++seat) {
            auto* plate = dynamic_cast<CMahjongPlayerBoard*>(board->GetPlayerBoard(seat));
            if (!plate || plate->GetChair() != chair || !plate->GetBackground()) continue;
            ink.Clear();
            plate->Redraw();
            return ink.Lines(plate->GetBackground()->GetPixels());
        }
        ADD_FAILURE() << "no plate of chair " << chair;
        return {};
    }
    template <class T>
    T* Find() {
        for (uint32_t id = 1; id < 100000; ++id)
            if (auto* o = dynamic_cast<T*>(scene->FindObject(id)); o && o->IsActive()) return o;
        return nullptr;
    }

    drawn::InkRecord ink;
    Roles roles;
};

// The table: name plates, the player card, the user list (every column and the row menu), the
// chat pane, the round result window, the request and message boxes, the title strip and the
// safe box's transfer dialogs.
TEST_P(NamesOnScreens, TheTableShowsEachNameOnceAsWritten) {
    ASSERT_NO_FATAL_FAILURE(Build(Mode::Table));
    const std::string player = FieldText(app->SeatRecord(kNamedChair)->name, 32);
    const std::string level = FieldText(app->SeatRecord(kNamedChair)->levelName, 16);
    const std::string title = app->GetGameTitle();
    ASSERT_EQ(player, roles.player);
    ASSERT_EQ(title, roles.title);

    // Titles: the title strip and a message box's title.
    ASSERT_NE(view->GetTitleStrip(), nullptr);
    ExpectOnce(ink.Lines(view->GetTitleStrip()->GetPixels()), title, "the title strip");
    CSystemMessageBox* box = view->ShowMessageBoxEv("提示", nullptr, nullptr, 0, 0, nullptr);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->GetTitleSurface(), nullptr);
    ExpectOnce(ink.Lines(box->GetTitleSurface()->GetPixels()), title, "a message box's title");

    // The name plate.
    ExpectRows(Plate(kNamedChair), {{player}}, "the name plate");

    // The player card: his name and his level.
    ink.Clear();
    view->ShowPlayerCard(*app->SeatRecord(kNamedChair));
    ASSERT_NE(view->GetPlayerCard()->GetSurface(), nullptr);
    const std::vector<std::string> card = ink.Lines(view->GetPlayerCard()->GetSurface()->GetPixels());
    ExpectOnce(card, player, "the player card");
    ExpectOnce(card, level, "the player card's level line");

    // The user list: the names, the levels and the watched player's column, each a column of its own.
    auto* list = dynamic_cast<CUserListBar*>(bar->FindObjectByName("UserListBar"));
    ASSERT_NE(list, nullptr);
    ink.Clear();
    list->Refill();
    CUserListBlock* block = list->GetBlock();
    ASSERT_NE(block->GetSurface(), nullptr);
    std::vector<Row> names, levels;
    for (int i = 0; i < block->GetRowCount(); ++i)
        if (const GameUserRecord* u = app->FindUser(block->GetRowUserId(i))) {
            names.push_back({FieldText(u->name, sizeof u->name)});
            if (u->levelName[0]) levels.push_back({FieldText(u->levelName, sizeof u->levelName)});
        }
    ASSERT_EQ(names.size(), 5u);
    int x = 0;
    for (const UserListColumn& col : list->GetColumns()) {
        const std::vector<std::string> lines = ink.Lines(block->GetSurface()->GetPixels(), x, x + col.width);
        if (col.kind == ULCOL_NAME) ExpectRows(lines, names, "the user list's names", Fit::Clipped);
        if (col.kind == ULCOL_LEVEL) ExpectRows(lines, levels, "the user list's levels", Fit::TenBytes);
        if (col.kind == ULCOL_WATCHED) ExpectRows(lines, {{player}}, "the user list's watched players", Fit::TenBytes);
        x += col.width;
    }
    // The row menu of the named player: his name and his level.
    int row = -1;
    for (int i = 0; i < block->GetRowCount(); ++i)
        if (block->GetRowUserId(i) == kNamedUser) row = i;
    ASSERT_GE(row, 0);
    InputState press;
    press.x = static_cast<int32_t>(block->GetSurface()->GetLeft()) + 20;
    press.y = static_cast<int32_t>(block->GetSurface()->GetTop()) + row * block->GetRowHeight() + 4;
    const ObjectEvent rpress{block->GetId(), ROWEVT_RPRESS, 0, reinterpret_cast<intptr_t>(&press)};
    block->HandleEvent(&rpress);
    ASSERT_TRUE(block->GetMenu()->IsActive());
    for (const auto& [item, text, what] : {std::tuple{ROWMENU_PERSON, player, "the row menu's name"},
                                           std::tuple{ROWMENU_LEVEL, level, "the row menu's level"}}) {
        CPopupMenuList* entry = block->GetMenu()->GetItem(item);
        ASSERT_NE(entry, nullptr);
        ink.Clear();
        entry->DrawState(0);
        ExpectOnce(ink.Lines(entry->GetSurface()->GetPixels()), text, what, Fit::Clipped);
    }

    // The chat pane: a line of his.
    std::vector<uint8_t> chat(48 + 8, 0);
    plat::StoreLe32(chat.data(), kNamedUser);
    std::memcpy(chat.data() + 48, "你好", 4);
    bar->OnUiEvent(GameUiEvent{Wire(UiEvent::BarChatLine), chat.data(), static_cast<uint32_t>(chat.size()), 0});
    ASSERT_NE(bar->GetChatBox(), nullptr);
    ExpectOnce(PaneLines(bar->GetChatBox()->GetView()), player, "the chat pane");

    // The round result: chair 2 wins on his discard with a fan of the fan role's name.
    const std::string fanNames = "平胡|" + roles.fan + "|门清";
    std::vector<uint8_t> result(kwzp_record::RESULT_BASE_BYTES + 3 * kwzp_record::FAN_RECORD_BYTES, 0);
    auto word = [&result](size_t byte, int32_t v) { plat::StoreLe32(result.data() + byte, static_cast<uint32_t>(v)); };
    word(4 * (129 + 2), 1);
    word(4 * 134, 2);
    word(4 * (140 + 2), 1);
    word(4 * 145, 3);
    for (int r = 0; r < 3; ++r) word(kwzp_record::RESULT_BASE_BYTES + kwzp_record::FAN_RECORD_BYTES * r, r);
    const size_t winner = kwzp_record::RESULT_BASE_BYTES + 2 * kwzp_record::FAN_RECORD_BYTES;
    word(winner + 4 * 39, kNamedChair);
    word(winner + 4 * (3 + 1), 2);
    std::memcpy(result.data() + kwzp_record::RS_FAN_NAMES_BYTE, fanNames.c_str(), fanNames.size() + 1);
    ASSERT_EQ(app->GetGameData()->StoreResultRecord(result.data(), result.size()), 1);
    ink.Clear();
    board->ShowResult();
    auto* window = dynamic_cast<CKwzpResultBoard*>(board->ResultWindow());
    ASSERT_NE(window, nullptr);
    // Each column of a row holds its own text: a long name is cut, not run into the next column.
    auto cells = [this](CKwzpResultListItem* item, int from, int to) {
        return item && item->GetLabel() ? ink.Lines(item->GetLabel()->GetPixels(), from, to)
                                        : std::vector<std::string>{};
    };
    CKwzpResultListItem* dealerRow = window->GetPlayerRow(kNamedChair);
    CKwzpResultListItem* winnerRow = window->GetPlayerRow(2);
    ExpectRows(cells(dealerRow, 0, 212), {{player, "(庄家)"}}, "the result's name column");
    ExpectRows(cells(winnerRow, 212, 365), {{player, "放炮"}}, "the result's state column");
    for (CKwzpResultListItem* r : {dealerRow, winnerRow})
        ExpectRows(cells(r, 365, 481), {{"0两"}}, "the result's gang column");
    ASSERT_EQ(window->GetFanRows().size(), 1u);
    ExpectRows(cells(window->GetFanRows()[0], 0, 123), {{roles.fan}}, "the result's fan name");
    ExpectRows(cells(window->GetFanRows()[0], 123, 400), {{"2番"}}, "the result's fan count");
    const ObjectEvent seat = MakeObjectEvent(window->GetId(), Wire(UiEvent::ResultShowSeat), kNamedChair, 0);
    ink.Clear();
    window->HandleEvent(&seat);
    ASSERT_NE(window->GetSeatPanel(), nullptr);
    ExpectOnce(ink.Lines(window->GetSeatPanel()->GetPixels()), player, "the result's seat panel");

    // The request boxes: he asks to see a hand, then to leave.
    std::vector<uint8_t> ask(4, 0);
    plat::StoreLe32(ask.data(), kNamedUser);
    ink.Clear();
    board->OnAskLookOn(ask.data(), static_cast<uint32_t>(ask.size()));
    auto* lookOn = Find<CLookOnRequestBox>();
    ASSERT_NE(lookOn, nullptr);
    ExpectOnce(ink.Lines(lookOn->GetTextSurface()->GetPixels()), player, "the 请求看牌 box");
    std::vector<uint8_t> leave(84, 0);
    plat::StoreLe32(leave.data(), kNamedUser);
    std::memcpy(leave.data() + 20, "有事", 4);
    ink.Clear();
    view->ShowExitRequest(leave.data(), static_cast<uint32_t>(leave.size()));
    auto* exit = Find<CExitRequestBox>();
    ASSERT_NE(exit, nullptr);
    ExpectOnce(ink.Lines(exit->GetTextSurface()->GetPixels()), player, "the 请求退出 box");

    // The safe box's transfer dialogs name the hall's game.
    AppSafeBoxServices services(app.get());
    auto* safeBox = new CSafeBoxDlg(&services, nullptr);
    view->AddChild(safeBox);
    ink.Clear();
    safeBox->OpenDepositDialog();
    safeBox->OpenTakeDialog();
    for (CDepositDialogBase* d : {static_cast<CDepositDialogBase*>(safeBox->GetDepositDialog()),
                                  static_cast<CDepositDialogBase*>(safeBox->GetTakeDialog())}) {
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d->GetCanvas(), nullptr);
        ExpectOnce(ink.Lines(d->GetCanvas()->GetPixels()), title, "a transfer dialog");
    }
}

// A match: the match list's rows and its title (the match's name), and the docked match card.
TEST_P(NamesOnScreens, AMatchShowsEachNameOnceAsWritten) {
    ASSERT_NO_FATAL_FAILURE(Build(Mode::Match));
    shot::EnterMatch(app.get(), 500, -3724);
    ink.Clear();
    shot::FillRanking(app.get(), roles.player.c_str());
    bar->RefreshMatchList();
    Run(300);
    auto* list = dynamic_cast<CMatchListBar*>(bar->FindObjectByName("MatchListBar"));
    ASSERT_NE(list, nullptr);
    std::vector<std::string> rows;
    for (CMatchListBlock* r : list->GetList()->GetRows())
        if (r->GetSurface())
            for (const std::string& l : ink.Lines(r->GetSurface()->GetPixels())) rows.push_back(l);
    ExpectOnce(rows, roles.player, "the match list", Fit::Clipped);
    ink.Clear();
    list->DrawMatchName();
    ExpectOnce(ink.Lines(list->GetTitle()->GetPixels()), roles.title, "the match list's title");
    ink.Clear();
    shot::ShowMatchCard(app.get(), 3, roles.player.c_str());
    Run(300);
    ASSERT_NE(view->GetPlayerCard()->GetSurface(), nullptr);
    ExpectOnce(ink.Lines(view->GetPlayerCard()->GetSurface()->GetPixels()), roles.player, "the match card");
}

// A replay opened as `kwzp --replay FILE` opens it: the plates show the file's players.
TEST_P(NamesOnScreens, TheReplayBoardShowsTheFilesNamesOnceAsWritten) {
    ASSERT_NO_FATAL_FAILURE(Build(Mode::Replay));
    ASSERT_NE(board->GetReplayBoard(), nullptr);
    EXPECT_EQ(FieldText(app->SeatRecord(kNamedChair)->name, 32), roles.player);
    ExpectRows(Plate(kNamedChair), {{roles.player}}, "the replay's name plate");
}

INSTANTIATE_TEST_SUITE_P(Names, NamesOnScreens, ::testing::Range<size_t>(0, kNames.size()));

}  // namespace
