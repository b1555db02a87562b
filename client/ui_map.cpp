#include "client/ui_map.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/hud/mahjong_player_board.h"
#include "board/kwzp_board.h"
#include "board/mahjong_board.h"
#include "board/view/card_layer.h"
#include "board/windows/result_board.h"
#include "board/windows/settings_board.h"
#include "engine/core/object_module.h"
#include "engine/core/scene_object.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/button.h"
#include "engine/widgets/rich_edit.h"
#include "engine/widgets/text_button.h"
#include "mainview/game_main_view.h"
#include "net/qfx_utils.h"
#include "mainview/player_card.h"
#include "panels/advert/advert_bar.h"
#include "panels/chat/chat_view.h"
#include "engine/widgets/skin/face_page.h"
#include "engine/widgets/skin/splitter_bar.h"
#include "panels/lists/match_list_bar.h"
#include "panels/lists/user_list_block.h"
#include "panels/safebox/num_keypad_dlg.h"
#include "replay/game_replay.h"
#include "platform/startup_trace.h"

namespace {

constexpr uint32_t EVT_UI_MAP_WRITE = 80009901;
constexpr uint32_t kWritePeriodMs = 250;

// KWZP_UI_MAP_MS may ask for a shorter period (the start-up benchmark times the table's arrival).
uint32_t WritePeriod() {
    const char* text = std::getenv("KWZP_UI_MAP_MS");
    const long ms = text ? std::strtol(text, nullptr, 10) : 0;
    return ms >= 30 && ms <= 5000 ? uint32_t(ms) : kWritePeriodMs;
}

// A point of the object's rectangle where the scene's hit test lands on it (or on a part it owns),
// in window coordinates; false when the object is covered everywhere we look.
bool FindClickPoint(ObjectModule* scene, SceneEntity* object, int* wx, int* wy) {
    const EntityRect view = scene->GetViewRect();
    EntityRect r;
    r.left = int(object->GetLeft());
    r.top = int(object->GetTop());
    const int w = int(object->GetWidth()), h = int(object->GetHeight());
    if (w <= 0 || h <= 0) return false;
    // Centre first, then a 5x5 grid inside the rectangle.
    for (int i = -1; i < 25; ++i) {
        const int x = i < 0 ? r.left + w / 2 : r.left + w * (1 + i % 5) / 6;
        const int y = i < 0 ? r.top + h / 2 : r.top + h * (1 + i / 5) / 6;
        SceneEntity* hit = scene->HitTest(x - view.left, y - view.top);
        for (SceneEntity* e = hit; e; e = e->GetOwner() ? e->GetOwner() : e->GetParent()) {
            if (e == object) {
                *wx = x - view.left;
                *wy = y - view.top;
                return true;
            }
            if (e->GetOwner() == e || e->GetParent() == e) break;
        }
    }
    return false;
}

// ---- Side-panel points: controls told apart by the dialog or panel they sit in ----
// "owned OWNER CODE P1 X Y": a button (or menu item) inside the named object OWNER; the same
// command codes mean different things in different dialogs. "edit OWNER X Y": a text field.
// "row INDEX USERID X Y": a user list row; "rowvalues INDEX USERID SILVER SCORE": its figures.
// "keypad DIGIT X Y": the keypad key showing DIGIT.
// "named FacePage X Y": the face page while it shows. "chat LINKS HEX": one of the chat pane's
// last lines, its text in hex and whether it holds a link.

std::string OwnerName(SceneEntity* e) {
    int depth = 0;
    for (SceneEntity* o = e->GetOwner() ? e->GetOwner() : e->GetParent(); o && depth < 32; ++depth) {
        if (const char* name = o->GetName()) {
            std::string word(name, std::min<size_t>(std::strlen(name), 60));
            for (char& c : word)
                if (static_cast<unsigned char>(c) <= 0x20) c = '_';
            return word;
        }
        SceneEntity* up = o->GetOwner() ? o->GetOwner() : o->GetParent();
        if (up == o) break;
        o = up;
    }
    return "-";
}

// A text's bytes in hex: map lines are split at blanks.
std::string Hex(const std::string& bytes) {
    std::string hex;
    QfxBytesToHex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), hex);
    return hex;
}

void AppendChatLines(CChatView* view, std::string* text) {
    constexpr size_t kLines = 12;
    std::vector<std::pair<bool, std::string>> lines(1);
    for (TextElement* e = view->GetHead(); e; e = e->next) {
        if (e->flags & RICHTEXT_ELEM_LINK_START) lines.back().first = true;
        if (e->flags & RICHTEXT_ELEM_LINE_FEED) {
            lines.emplace_back();
            continue;
        }
        if (e->flags & RICHTEXT_ELEM_DBCS) {
            lines.back().second += char(e->code & 0xFF);
            lines.back().second += char((e->code >> 8) & 0xFF);
        } else if (e->flags & RICHTEXT_ELEM_CHAR) {
            lines.back().second += char(e->code & 0xFF);
        }
    }
    for (size_t i = lines.size() > kLines ? lines.size() - kLines : 0; i < lines.size(); ++i) {
        if (lines[i].second.empty()) continue;
        *text += "chat " + std::to_string(lines[i].first ? 1 : 0) + " " + Hex(lines[i].second.substr(0, 200)) + "\n";
    }
}

void AppendPanelPoints(ObjectModule* scene, SceneEntity* e, std::string* text) {
    char line[200];
    int x = 0, y = 0;
    if (auto* button = dynamic_cast<Button*>(e)) {
        if (!button->IsInputEnabled() || button->GetFrame() == 3) return;
        if (!FindClickPoint(scene, e, &x, &y)) return;
        std::snprintf(line, sizeof line, "owned %s %u %d %d %d\n", OwnerName(e).c_str(), button->GetCommand().code,
                      int(button->GetCommand().p1), x, y);
    } else if (auto* item = dynamic_cast<TextButton*>(e)) {
        if (!item->IsInputEnabled() || !FindClickPoint(scene, e, &x, &y)) return;
        std::snprintf(line, sizeof line, "owned %s %u %d %d %d\n", OwnerName(e).c_str(), item->GetCommand().code,
                      int(item->GetCommand().p1), x, y);
    } else if (dynamic_cast<RichEdit*>(e)) {
        if (!FindClickPoint(scene, e, &x, &y)) return;
        std::snprintf(line, sizeof line, "edit %s %d %d\n", OwnerName(e).c_str(), x, y);
    } else if (auto* keypad = dynamic_cast<CNumKeyPadDlg*>(e)) {
        for (int k = 0; k < 10; ++k) {
            SceneEntity* key = keypad->GetKey(k);
            if (key && FindClickPoint(scene, key, &x, &y)) {
                std::snprintf(line, sizeof line, "keypad %d %d %d\n", int(keypad->GetDigitOnKey(k)), x, y);
                *text += line;
            }
        }
        return;
    } else if (auto* block = dynamic_cast<CUserListBlock*>(e)) {
        SceneEntity* surface = block->GetSurface();
        const int h = block->GetRowHeight();
        if (!surface || h <= 0) return;
        const EntityRect view = scene->GetViewRect();
        // Every row's figures as the list shows them, clickable or scrolled away.
        for (int i = 0; i < block->GetRowCount(); ++i) {
            std::snprintf(line, sizeof line, "rowvalues %d %d %d %d\n", i, block->GetRowUserId(i),
                          block->GetRowSilver(i), block->GetRowScore(i));
            *text += line;
        }
        for (int i = 0; i < block->GetRowCount(); ++i) {
            const int sx = int(surface->GetLeft()) + 30, sy = int(surface->GetTop()) + i * h + h / 2;
            if (sy >= int(surface->GetTop() + surface->GetHeight()) || block->RowAt(sx, sy) != i) continue;
            std::snprintf(line, sizeof line, "row %d %d %d %d\n", i, int(block->GetRowUserId(i)), sx - view.left,
                          sy - view.top);
            *text += line;
        }
        return;
    } else if (dynamic_cast<CFacePage*>(e)) {
        if (!FindClickPoint(scene, e, &x, &y)) return;
        std::snprintf(line, sizeof line, "named FacePage %d %d\n", x, y);
    } else if (auto* chat = dynamic_cast<CChatView*>(e)) {
        AppendChatLines(chat, text);
        return;
    } else {
        return;
    }
    *text += line;
}

void AppendResult(CKwzpResultBoard* board, std::string* text) {
    const RoundResult& record = board->GetResult();
    for (int c = 0; c < 4; ++c) {
        const CKwzpResultListItem* row = board->GetPlayerRow(c);
        if (!row) continue;
        const RoundResult::ChairRecord* fans = record.Find(c);
        char part[96];
        std::snprintf(part, sizeof part, "result %d %d %d %d", c, int(row->GetPlayerRow().total),
                      int(row->GetPlayerRow().gangSilver), int(fans ? fans->totalFan : 0));
        *text += part;
        for (int i = 0; fans && i < RoundResult::kFans; ++i) {
            if (fans->fans[size_t(i)] == 0) continue;
            std::snprintf(part, sizeof part, " %d:%d", i, int(fans->fans[size_t(i)]));
            *text += part;
        }
        *text += "\n";
    }
    // The panel's cells are texts ("%d番", "%d两"): their leading figures.
    const long fanTotal = std::strtol(board->GetTotalFanText().c_str(), nullptr, 10);
    const long silver = std::strtol(board->GetSilverText().c_str(), nullptr, 10);
    if (!board->GetSilverText().empty()) {
        char part[96];
        std::snprintf(part, sizeof part, "resultpanel %d %ld %ld\n", int(board->GetShownSeat()), fanTotal, silver);
        *text += part;
    }
}

// The score page's figures as it draws them: "scorepage SHOWN SILVER ROUND..." (1 while the page
// shows, 1 when it counts silver, the round columns' numbers newest first), then per row
// "scorerow CHAIR NAMEHEX TOTAL VALUE..." (the name's bytes in hex, a value per round column).
void AppendScorePage(CAdvertBar* bar, std::string* text) {
    if (!bar->GetPageSurface()) return;  // a bar without the page (a random table's player)
    const ScorePageContent page = bar->GetScorePageContent();
    char part[48];
    std::snprintf(part, sizeof part, "scorepage %d %d", bar->IsScorePageShown() ? 1 : 0, page.silver ? 1 : 0);
    text->append(part);
    for (int round : page.roundNumbers) {
        std::snprintf(part, sizeof part, " %d", round);
        text->append(part);
    }
    text->append("\n");
    for (const ScorePageRow& row : page.rows) {
        std::snprintf(part, sizeof part, "scorerow %d ", row.chair);
        text->append(part);
        text->append(row.name.empty() ? std::string("-") : Hex(row.name));
        std::snprintf(part, sizeof part, " %d", row.total);
        text->append(part);
        for (int value : row.rounds) {
            std::snprintf(part, sizeof part, " %d", value);
            text->append(part);
        }
        text->append("\n");
    }
}

class UiMapWriter : public SceneObject {
public:
    explicit UiMapWriter(std::string path) : m_path(std::move(path)) {}

    void OnCreate() override {
        const ObjectEvent tick = MakeObjectEvent(GetId(), EVT_UI_MAP_WRITE, 0, 0);
        RepeatEvent(WritePeriod(), -1, &tick);
    }

    uint32_t HandleEvent(const ObjectEvent* ev) override {
        if (ev && ev->code == EVT_UI_MAP_WRITE) {
            Write();
            return 1;
        }
        return SceneObject::HandleEvent(ev);
    }

private:
    static bool Visible(SceneEntity* e) { return e->IsActive() && e->IsShown(); }

    void Write() {
        ObjectModule* scene = GetObjectModule();
        if (!scene) return;
        std::string text;
        char line[160];
        const EntityRect view = scene->GetViewRect();
        std::snprintf(line, sizeof line, "seq %lu\nview %d %d\n", ++m_seq, view.right - view.left,
                      view.bottom - view.top);
        text += line;
        scene->ForEachObject([&](SceneEntity* e) {
            if (e == this || !Visible(e)) return;
            int x = 0, y = 0;
            if (auto* button = dynamic_cast<Button*>(e)) {
                if (!button->IsInputEnabled() || button->GetFrame() == 3) return;  // 3: the disabled look
                if (!FindClickPoint(scene, e, &x, &y)) return;
                std::snprintf(line, sizeof line, "button %u %d %d\n", button->GetCommand().code, x, y);
            } else if (auto* tile = dynamic_cast<CMahjongCardLayer*>(e)) {
                // What lies on the table, for comparing a table with another (a replay's end with
                // the live one): "meld SEAT TILE KIND" (TILE -1 face down), "discard SEAT TILE",
                // "laid SEAT TILE" (a hand laid down at the round's end; TILE -1 face down).
                if (tile->m_place == PLACE_HAND && tile->m_meldKind != 0 && !tile->m_standing) {
                    std::snprintf(line, sizeof line, "meld %d %d %d\n", tile->m_seat,
                                  tile->m_faceShown ? tile->m_tile : -1, tile->m_meldKind);
                    text += line;
                    return;
                }
                if (tile->m_place == PLACE_LAID_DOWN) {
                    std::snprintf(line, sizeof line, "laid %d %d\n", tile->m_seat,
                                  tile->m_faceShown ? tile->m_tile : -1);
                    text += line;
                    return;
                }
                if (tile->m_place == PLACE_DISCARD || tile->m_place == PLACE_THROWN) {
                    std::snprintf(line, sizeof line, "discard %d %d\n", tile->m_seat, tile->m_tile);
                    text += line;
                    return;
                }
                // Standing hand tiles only: melds lie in the hand's row too.
                if (tile->m_place != PLACE_HAND || tile->m_disabled || tile->m_meldKind != 0) return;
                const bool clickable = FindClickPoint(scene, e, &x, &y);
                if (!clickable) x = y = -1;
                // Then 1 when the tile's face shows (a known tile drawn face up), 0 for its back;
                // last 1 for a joker (which may not be thrown).
                const int face = tile->m_faceShown && tile->m_tile >= 0 && tile->m_tile < 144 ? 1 : 0;
                const auto* kwzp = dynamic_cast<CKwzpCardLayer*>(tile);
                const int joker = kwzp && kwzp->m_isJoker ? 1 : 0;
                std::snprintf(line, sizeof line, "tile %d %d %d %d %d %d %d\n", tile->m_seat, tile->m_index,
                              tile->m_tile, x, y, face, joker);
            } else if (const char* name = e->GetName()) {
                // The splitter is clicked on its arrow, a surface of its own above the strip.
                auto* splitter = dynamic_cast<CSplitterBar*>(e);
                SceneEntity* target = splitter && splitter->GetArrow() ? splitter->GetArrow() : e;
                if (!FindClickPoint(scene, target, &x, &y)) x = y = -1;
                // Names can carry a player's name: blanks and control bytes would break the line.
                std::string word(name, std::min<size_t>(std::strlen(name), 60));
                for (char& c : word)
                    if (static_cast<unsigned char>(c) <= 0x20) c = '_';
                std::snprintf(line, sizeof line, "named %s %d %d\n", word.c_str(), x, y);
            } else {
                return;
            }
            text += line;
        });
        // The board's auto-play switch: a check of a client left alone looks for the server's switch.
        scene->ForEachObject([&](SceneEntity* e) {
            if (auto* board = dynamic_cast<CMahjongBoard*>(e)) {
                std::snprintf(line, sizeof line, "autoplay %d\n", board->m_autoPlay ? 1 : 0);
                text += line;
            }
            // The wall's tiles left (the 剩牌 figure): a new round's table must not keep the old one.
            if (auto* board = dynamic_cast<CKwzpBoard*>(e)) {
                std::snprintf(line, sizeof line, "wall %d\n", board->GetTilesLeft());
                text += line;
            }
            // The round result window's rows as it shows them, for comparing with the server's
            // settlement: "result CHAIR TOTAL GANGSILVER TOTALFAN FAN:VALUE..." per chair, and the
            // score panel "resultpanel SEAT TOTALFAN SILVER".
            if (auto* result = dynamic_cast<CKwzpResultBoard*>(e); result && Visible(e)) AppendResult(result, &text);
            // The settings board's option circles: "setting BOX CHECKED X Y" (BOX as the board
            // numbers them; X Y -1 when covered), so that a check clicks a circle, not its label.
            if (auto* settings = dynamic_cast<CKwzpSettingsBoard*>(e); settings && Visible(e)) {
                for (int b = 0; b < CKwzpSettingsBoard::BOX_COUNT; ++b) {
                    CheckBox* box = settings->GetBox(b);
                    if (!box) continue;
                    int x = -1, y = -1;
                    if (!box->IsShown() || !FindClickPoint(scene, box, &x, &y)) x = y = -1;
                    std::snprintf(line, sizeof line, "setting %d %d %d %d\n", b, box->IsChecked() ? 1 : 0, x, y);
                    text += line;
                }
            }
            // A seat's name plate while it shows: "plate SEAT CHAIR X Y OFFLINE NAMEHEX" (its centre;
            // the name as drawn, "-" none), so that a check reads whose name stands at which place.
            if (auto* plate = dynamic_cast<CMahjongPlayerBoard*>(e); plate && Visible(e) && plate->GetChair() >= 0) {
                std::snprintf(line, sizeof line, "plate %d %d %d %d %d ", plate->GetSeat(), plate->GetChair(),
                              int(plate->GetLeft() + plate->GetWidth() / 2) - view.left,
                              int(plate->GetTop() + plate->GetHeight() / 2) - view.top, plate->IsOffline() ? 1 : 0);
                text += line;
                text += (plate->GetDrawnName().empty() ? std::string("-") : Hex(plate->GetDrawnName())) + "\n";
            }
            // The player card while it shows: "card USERID", then "cardline HEX" per body line.
            if (auto* view = dynamic_cast<CGameMainView*>(e)) {
                PlayerCard* card = view->GetPlayerCard();
                SceneEntity* face = card ? card->GetSurface() : nullptr;
                if (face && Visible(face)) {
                    text += "card " + std::to_string(card->GetUserId()) + "\n";
                    for (const std::string& body : card->GetLines()) text += "cardline " + Hex(body) + "\n";
                }
            }
            // The match list's header line (its markup, GBK): "matchstatus HEX".
            if (auto* bar = dynamic_cast<CMatchListBar*>(e); bar && !bar->GetStatusLine().empty())
                text += "matchstatus " + Hex(bar->GetStatusLine()) + "\n";
            if (auto* advert = dynamic_cast<CAdvertBar*>(e)) AppendScorePage(advert, &text);
            // A replay's place: "replay NEXT COUNT", at its end when NEXT is COUNT.
            if (auto* replay = dynamic_cast<CGameReplay*>(e); replay && replay->Image().IsLoaded()) {
                std::snprintf(line, sizeof line, "replay %u %u\n", replay->GetRecordIndex(),
                              replay->Image().RecordCount());
                text += line;
            }
        });
        scene->ForEachObject([&](SceneEntity* e) {
            if (e != this && Visible(e)) AppendPanelPoints(scene, e, &text);
        });
        if (!m_startSeen && text.find("\nbutton 80001127 ") != std::string::npos) {
            m_startSeen = true;
            plat::StartupTrace("map shows the start button");
            plat::StartupTraceEnd();
        }
        // Written aside and renamed, so a reader never sees half a map.
        const std::string aside = m_path + ".new";
        if (FILE* f = std::fopen(aside.c_str(), "wb")) {
            const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
            if (std::fclose(f) == 0 && ok) std::rename(aside.c_str(), m_path.c_str());
        }
    }

    std::string m_path;
    unsigned long m_seq = 0;
    bool m_startSeen = false;
};

}  // namespace

void InstallUiMapWriter(SceneObject* root) {
    const char* path = std::getenv("KWZP_UI_MAP");
    if (!root || !path || !*path) return;
    root->AddChild(new UiMapWriter(path));  // the scene owns it
}
