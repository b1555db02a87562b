/*
 * Turns a deal text into a plan of rounds and makes a table's wall follow it. ParseDeal fills and
 * checks the plan, and LoadDeal feeds it from a file. ServerTable holds only a pointer to the
 * plan, which must outlive its use, and m_roundsDealt marks the next round. ChooseDealer lets the
 * base class do its work, then takes that round and calls ApplyDeal, which swaps tiles through
 * Place. Positions already settled are marked in a shared fixed list, so later steps cannot
 * disturb them.
 */
#include "tools/server/server_deal.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace srv {

namespace {

// 10 and 20 fail the remainder test, and 30 falls between the two ranges.
bool ValidKind(long k) { return (k >= 1 && k <= 29 && k % 10 != 0) || (k >= 31 && k <= 37); }

// Nine characters at most keep the value within a 32-bit int, so strtol cannot overflow and the
// later casts lose nothing. Trailing text such as "12x" is refused; a negative number passes here
// and fails the callers' range checks.
bool ReadLong(const std::string& word, long* out) {
    if (word.empty() || word.size() > 9) return false;
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    if (*end) return false;
    *out = v;
    return true;
}

}  // namespace

bool ParseDeal(const std::string& text, DealPlan* out, std::string* error) {
    // Built locally and moved to *out only at the end, so a failed parse leaves the caller's plan
    // as it was.
    DealPlan plan;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string key;
        if (!(words >> key)) continue;
        if (key == "round") {
            plan.rounds.emplace_back();
            continue;
        }
        if (plan.rounds.empty()) return fail("\"" + key + "\" before the first \"round\"");
        DealRound& r = plan.rounds.back();
        std::vector<long> values;
        std::string w;
        while (words >> w) {
            long v = 0;
            if (!ReadLong(w, &v)) return fail("not a number: " + w);
            values.push_back(v);
        }
        // Takes the chair off the front of values, so that kinds then sees only tile kinds.
        auto chairArg = [&](long* chair) {
            if (values.empty() || values[0] < 0 || values[0] > 3) return false;
            *chair = values[0];
            values.erase(values.begin());
            return true;
        };
        auto kinds = [&](std::vector<int>& to) {
            for (long v : values) {
                if (!ValidKind(v)) return false;
                to.push_back(int(v));
            }
            return true;
        };
        long chair = -1;
        if (key == "dealer") {
            if (values.size() != 1 || !chairArg(&chair)) return fail("dealer needs one chair 0..3");
            r.dealer = int(chair);
        } else if (key == "joker") {
            if (values.size() != 1 || !ValidKind(values[0])) return fail("joker needs one tile kind");
            r.joker = int(values[0]);
        } else if (key == "hand") {
            if (!chairArg(&chair)) return fail("hand needs a chair 0..3");
            std::vector<int>& hand = r.hands[chair];
            // A second hand statement for a chair replaces the first, unlike head and tail, which
            // add up.
            hand.clear();
            r.handGiven[chair] = true;
            if (!kinds(hand)) return fail("hand: not a tile kind");
            if (hand.size() > 14) return fail("hand: more than 14 tiles");
        } else if (key == "head") {
            if (!kinds(r.head)) return fail("head: not a tile kind");
        } else if (key == "tail") {
            if (!kinds(r.tail)) return fail("tail: not a tile kind");
        } else {
            return fail("unknown statement \"" + key + "\"");
        }
        // No kind is named more often than the wall holds it.
        int counts[38] = {};
        auto count = [&](const std::vector<int>& list) {
            for (int k : list) ++counts[k];
        };
        // The whole round is recounted after each statement, so the error names the line that went
        // over. With "hand 0 5 5 5" followed by "head 5 5", kind 5 reaches 5 and the head line
        // fails.
        for (const auto& h : r.hands) count(h);
        count(r.head);
        count(r.tail);
        // The indicator is a tile of the same wall and uses up one of the four; -1 means none was
        // named.
        if (r.joker > 0) ++counts[r.joker];
        for (int k = 0; k < 38; ++k)
            if (counts[k] > 4) return fail("kind " + std::to_string(k) + " named more than 4 times in the round");
    }
    *out = std::move(plan);
    return true;
}

bool LoadDeal(const std::string& path, DealPlan* out, std::string* error) {
    // Binary mode may leave a carriage return at the end of a line; the word extraction skips it
    // as white space.
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << f.rdbuf();
    if (text.str().size() > 1 << 20) {
        if (error) *error = path + " is too large";
        return false;
    }
    std::string why;
    if (!ParseDeal(text.str(), out, &why)) {
        if (error) *error = path + ": " + why;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the table

uint64_t ServerTable::TurnTimeoutMs() const { return uint64_t(std::max(0, m_discardWaitSeconds + 3)) * 1000; }
// Clamped before the cast, because a negative sum would become a huge unsigned time: a wait of 5
// gives 7000 ms, one of -5 gives 0.
uint64_t ServerTable::ClaimTimeoutMs() const { return uint64_t(std::max(0, m_claimWaitSeconds + 2)) * 1000; }

// Null without a plan or once its rounds are used up; the table then deals at random.
const DealRound* ServerTable::NextRound() const {
    return m_plan && m_roundsDealt < m_plan->rounds.size() ? &m_plan->rounds[m_roundsDealt] : nullptr;
}

int ServerTable::GetRandomChair() {
    const DealRound* d = NextRound();
    // A dealer chair this table does not have falls back to the random choice.
    if (d && d->dealer >= 0 && d->dealer < m_chairCount) return d->dealer;
    return CKwzpTable::GetRandomChair();
}

void ServerTable::ChooseDealer() {
    // Fetched before the base call, and the counter moves only after it, so a GetRandomChair call
    // made in between reads the same round.
    const DealRound* d = NextRound();
    CKwzpTable::ChooseDealer();
    m_dealError.clear();
    if (!d) return;
    ++m_roundsDealt;
    ApplyDeal(*d);
}

// Puts a tile of the kind at the position by exchanging it with an unfixed one of that kind
// elsewhere in the wall (dealt or not); the hands' counts follow their tiles.
bool ServerTable::Place(int position, int kind, std::vector<bool>& fixed) {
    const int w = int(m_wall.size());
    if (position < 0 || position >= w || fixed[size_t(position)]) return false;
    WallTile& here = m_wall[size_t(position)];
    if (EntryIndex(here) == kind) {
        fixed[size_t(position)] = true;
        return true;
    }
    for (int q = 0; q < w; ++q) {
        WallTile& there = m_wall[size_t(q)];
        // Fixed entries are passed over, so Place fails once all tiles of the kind are settled
        // elsewhere.
        if (q == position || fixed[size_t(q)] || EntryIndex(there) != kind) continue;
        auto uncount = [&](const WallTile& e, int delta) {
            const int index = EntryIndex(e);
            if (e.status == TILE_IN_HAND && e.owner >= 0 && e.owner < KWZP_CHAIRS && index >= 0)
                m_handCounts[e.owner][size_t(index)] += delta;
        };
        // Both entries leave the counts before the swap and return after it, since EntryIndex
        // changes with the tile. If chair 1 holds kind 5 and gets kind 12 from the wall, its count
        // of 5 drops by one and its count of 12 rises by one; the wall entry touches no count.
        uncount(here, -1);
        uncount(there, -1);
        // Only the tile's face moves: status and owner belong to the position and stay.
        std::swap(here.tile, there.tile);
        std::swap(here.shape, there.shape);
        std::swap(here.value, there.value);
        uncount(here, 1);
        uncount(there, 1);
        fixed[size_t(position)] = true;
        return true;
    }
    return false;
}

void ServerTable::ApplyDeal(const DealRound& d) {
    const int w = int(m_wall.size());
    if (w < 1) return;
    std::vector<bool> fixed(size_t(w), false);
    auto note = [&](const std::string& what) {
        // Keeps the first failure only; the remaining placements are still tried.
        if (m_dealError.empty()) m_dealError = what;
    };
    if (m_jokerIndicator >= 0 && m_jokerIndicator < w) {
        if (d.joker > 0) {
            if (!Place(m_jokerIndicator, d.joker, fixed)) note("the joker indicator");
            // Derived from the indicator, so it is worked out again after the exchange.
            m_jokerTile1 = GetJokerTile();
        }
        // Fixed even when no joker was named, or a later exchange could change the indicator under
        // the joker already derived from it.
        fixed[size_t(m_jokerIndicator)] = true;
    }
    for (int c = 0; c < KWZP_CHAIRS; ++c) {
        if (!d.handGiven[c]) continue;
        std::vector<int> positions;
        for (int p = 0; p < w; ++p)
            if (m_wall[size_t(p)].status == TILE_IN_HAND && m_wall[size_t(p)].owner == c && !fixed[size_t(p)])
                positions.push_back(p);
        std::vector<int> open;
        // Tiles already of a named kind stay; the rest are exchanged.
        std::vector<int> wanted = d.hands[c];
        for (int p : positions) {
            // Each match uses up one wanted entry. If 5 5 7 is wanted and the chair holds 5 7 9,
            // the 5 and the 7 stay and the second 5 goes to the place of the 9.
            const auto it = std::find(wanted.begin(), wanted.end(), EntryIndex(m_wall[size_t(p)]));
            if (it != wanted.end()) {
                wanted.erase(it);
                fixed[size_t(p)] = true;
            } else {
                open.push_back(p);
            }
        }
        // Naming more tiles than the chair was dealt runs out of open positions and is noted. With
        // fewer, the open positions left over stay unfixed.
        for (size_t k = 0; k < wanted.size(); ++k)
            if (k >= open.size() || !Place(open[k], wanted[k], fixed)) note("the hand of chair " + std::to_string(c));
    }
    // The head starts after the dealt tiles (the round's start sets it only after this).
    int p = int((int64_t(m_dealStart) + int64_t(m_chairCount) * GetHandSize() + 1) % w);
    for (int kind : d.head) {
        // As the head draw takes it: an entry out of the wall is passed over once.
        if (m_wall[size_t(p)].status != TILE_IN_WALL) p = (p + 1) % w;
        if (!Place(p, kind, fixed)) note("the head draws");
        p = (p + 1) % w;
    }
    // Local copies, so looking ahead along the tail leaves the table's own m_tailCount untouched.
    int count = m_tailCount, flag = 0;
    for (int kind : d.tail) {
        int q = TailPosition(m_dealStart, 0, w, &count, &flag);
        // Steps past an entry that is no longer in the wall, once, as for the head.
        if (m_wall[size_t(q)].status != TILE_IN_WALL) q = (q + 1) % w;
        if (!Place(q, kind, fixed)) note("the tail draws");
    }
}

}  // namespace srv
