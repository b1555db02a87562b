/*
 * Judges a long session from log text, screen maps and memory samples that the caller gathered,
 * without driving the client itself. ReadServerLog works in steps: its offset, table and chair
 * belong to the caller and must be handed back on the next read. OwnHandIds gives the sorted hand
 * on which both the fresh-table check and the before and after looks of a claim rest. The
 * functions that name a problem return an empty string when they find none.
 */
#include "tools/window_check/session_rules.h"

#include <algorithm>
#include <cstdio>

namespace wcheck {

namespace {

constexpr int kBottomSeat = 3;

// "table T: " in a server line; false when the line has none.
bool TableOf(const std::string& line, int* table) {
    const size_t at = line.find("table ");
    return at != std::string::npos && std::sscanf(line.c_str() + at, "table %d:", table) == 1;
}

// "chair C's" in a time-out or draw line.
bool ChairOf(const std::string& line, int* chair) {
    const size_t at = line.find("chair ");
    return at != std::string::npos && std::sscanf(line.c_str() + at, "chair %d's", chair) == 1;
}

}  // namespace

// A start line of the user sets the table and chair, and the time-out lines after it are matched
// against them. News is added to what `news` already holds, so the caller passes a fresh one to
// count a single read.
void ReadServerLog(const std::string& text, size_t* offset, uint32_t user, int* table, int* chair,
                   ServerLogNews* news) {
    while (*offset < text.size()) {
        const size_t end = text.find('\n', *offset);
        if (end == std::string::npos) break;  // a line still being written
        const std::string line = text.substr(*offset, end - *offset);
        *offset = end + 1;
        int t = -1;
        if (!TableOf(line, &t)) continue;
        int round = 0, c = -1;
        unsigned u = 0;
        const size_t started = line.find(": round ");
        if (started != std::string::npos &&
            std::sscanf(line.c_str() + started, ": round %d started, user %u at chair %d", &round, &u, &c) == 3) {
            // A start line names one player; those of the other players must not move the user's
            // table or chair.
            if (u != user) continue;
            *table = t;
            *chair = c;
            news->roundStarts.push_back(round);
            continue;
        }
        const bool unasked = line.find("its draw not asked for") != std::string::npos;
        const bool timedOut =
            line.find("'s turn timed out") != std::string::npos || line.find("'s claim timed out") != std::string::npos;
        if (!timedOut && !unasked) continue;
        if (!ChairOf(line, &c)) continue;
        if (*table >= 0 && (t != *table || c != *chair)) continue;
        // The flags add 0 or 1 each, so a line that tells both a time-out and an unasked draw
        // counts in both figures.
        news->timeouts += timedOut;
        news->drawsNotAskedFor += unasked;
    }
}

std::vector<int> OwnHandIds(const WindowMap& map) {
    std::vector<int> ids;
    for (const MapTile& t : map.tiles)
        if (t.seat == kBottomSeat) ids.push_back(t.tile);
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::string StaleTableProblem(const WindowMap& map, const std::vector<int>& previousHand) {
    if (map.wall < 0) return "the screen map does not tell the wall";
    if (map.wall < kFreshWall) return "the wall shows " + std::to_string(map.wall) + " tiles left";
    const std::vector<int> hand = OwnHandIds(map);
    if (hand.size() < 13) return "the hand holds " + std::to_string(hand.size()) + " tiles";
    // Both hands must be sorted for this, as OwnHandIds leaves them; otherwise the same tiles in
    // another order would pass as a new hand.
    if (hand == previousHand) return "the hand is the last round's";
    return "";
}

ClaimLook ClaimLook::Of(const WindowMap& map) {
    ClaimLook look;
    look.hand = OwnHandIds(map);
    look.resultShown = map.Named("GameResult") != nullptr;
    for (const MapChatLine& line : map.chat) look.chat.push_back(line.text);
    for (const MapButton& b : map.buttons) look.buttons.push_back(b.code);
    return look;
}

bool ClaimChangedScreen(ClaimKind kind, const ClaimLook& before, const ClaimLook& after) {
    if (after.chat != before.chat) return true;
    if (after.resultShown && !before.resultShown) return true;
    // Only a code that was not lit before counts. Buttons going out prove nothing.
    for (uint32_t code : after.buttons)
        if (std::find(before.buttons.begin(), before.buttons.end(), code) == before.buttons.end()) return true;
    // Made signed before subtracting: a hand that grew gives a negative loss instead of a huge
    // unsigned one.
    const long lost = long(before.hand.size()) - long(after.hand.size());
    switch (kind) {
    case ClaimKind::Peng:
        return lost >= 2;
    case ClaimKind::Gang:
        // Adding a tile to an exposed peng takes one tile and draws another, so the count stays
        // and only the tiles differ. A loss of exactly one is not accepted as a gang.
        return lost >= 2 || (lost == 0 && after.hand != before.hand);
    // The hand tells nothing about a hu; the chat, result and button tests above have already had
    // their say.
    case ClaimKind::Hu:
        return false;
    }
    return false;
}

// The two windows never overlap. With 12 samples they are 2 to 6 and 7 to 11 (from 0); with 4 they
// shrink to 0 to 1 and 2 to 3. A negative `maxMb` turns the check off.
std::string GrowthProblem(const std::vector<double>& samples, double maxMb, std::string* report) {
    if (maxMb < 0 || samples.size() < 4) return "";
    // One sample may catch the result board's pictures or an animation (several MB that go again).
    const size_t n = samples.size(), span = std::min<size_t>(5, n / 2), from = std::min<size_t>(2, n - 2 * span);
    // Works on a copy, as nth_element reorders. For an even count it takes the upper of the two
    // middle values.
    auto median = [&samples](size_t first, size_t count) {
        std::vector<double> v(samples.begin() + long(first), samples.begin() + long(first + count));
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double early = median(from, span), last = median(n - span, span);
    char text[160];
    std::snprintf(text, sizeof text,
                  "private memory (median of %zu rounds) %.1f MB after the first rounds, %.1f MB after the last", span,
                  early, last);
    if (report) *report = text;
    if (last - early <= maxMb) return "";
    std::snprintf(text, sizeof text, "the client's memory grew by %.1f MB over %zu rounds (at most %.1f allowed)",
                  last - early, n, maxMb);
    return text;
}

// The result is an index into `own`, not a tile id; an empty hand gives 0 as well, so the caller
// must check for that.
size_t DiscardChoice(const std::vector<MapTile>& own, int refused) {
    if (own.empty()) return 0;
    std::vector<size_t> open;  // what may be thrown
    for (size_t i = 0; i < own.size(); ++i)
        if (!own[i].joker) open.push_back(i);
    if (open.empty()) return own.size() - 1;
    // The preference below would pick the same tile for an unchanged hand, so from the fourth
    // refusal on the count walks through the open tiles: with 13 of them, 4 picks open[4] and 13
    // starts again at open[0].
    if (refused > 3) return open[size_t(refused) % open.size()];
    // The 28 honour ids run through seven kinds four times: 108 and 115 both give kind 0.
    auto honour = [](int tile) { return tile >= 108 && tile < 136; };
    auto kind = [](int tile) { return (tile - 108) % 7; };
    for (size_t i : open)
        if (honour(own[i].tile) && std::count_if(open.begin(), open.end(), [&](size_t j) {
                                       // The count includes the tile itself, so 1 means it has no
                                       // partner among the open tiles.
                                       return honour(own[j].tile) && kind(own[j].tile) == kind(own[i].tile);
                                   }) == 1)
            return i;
    for (size_t i : open)
        if (own[i].index == 0) return i;
    return open.back();
}

}  // namespace wcheck
