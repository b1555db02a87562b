// Seeded hands for setting the searches with the meld tables beside the searches alone: the hu
// tests, the wait-pattern tests and this game's waiting-tile scans must answer exactly the same
// (result, record word for word, wait list, scores). Shared by the test suite (a smaller run)
// and the Release benchmark programs (the million-hand run).
#pragma once
#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "rules/tables/kwzp_table.h"
#include "rules/tiles/meld_tables.h"
#include "rules/tiles/wait_patterns.h"

namespace diff {

inline int IdOfKind(int index, int copy) {
    if (index < 30) return (index / 10) * 36 + index % 10 - 1 + copy * 9;
    return 108 + index - 31 + copy * 7;
}

struct Case {
    TileCounts counts{};  // 13 tiles, the joker kinds' tiles among them
    int tile = -1;
    int joker1 = -1, joker2 = -1;
    uint32_t flags = RULE_FLAGS_DEFAULT, enable = HU_KINDS_DEFAULT, kind = HU_MODE_SELF_DRAWN;
    uint32_t variant = 0;
    int jokers = 0;  // joker tiles in the hand and the tile
    int base = 0;    // the scans' base value (gangs made)

    std::string Describe() const {
        std::ostringstream out;
        out << "hand";
        for (int i = 1; i < 38; ++i)
            for (int k = 0; k < counts[size_t(i)]; ++k) out << ' ' << i;
        out << " tile " << tile << " jokers " << joker1 << ',' << joker2 << " flags 0x" << std::hex << flags
            << " enable 0x" << enable << " kind 0x" << kind << std::dec << " variant " << variant << " base " << base;
        return out.str();
    }
};

// Kinds of a hand, mostly near a win: a pair and four melds (suit runs and triplets, honour
// triplets and runs) with one tile changed now and then, else a deal from the wall.
inline std::vector<int> HandKinds(std::mt19937& rng) {
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    std::vector<int> kinds;
    if (pick(3) == 0) {
        std::vector<int> wall;
        for (int s = 0; s < 3; ++s)
            for (int v = 1; v <= 9; ++v)
                for (int k = 0; k < 4; ++k) wall.push_back(s * 10 + v);
        for (int i = 31; i <= 37; ++i)
            for (int k = 0; k < 4; ++k) wall.push_back(i);
        std::shuffle(wall.begin(), wall.end(), rng);
        wall.resize(14);
        return wall;
    }
    const int suitA = pick(3), suitB = pick(3);
    const int pair = pick(4) ? (pick(2) ? suitA : suitB) * 10 + 1 + pick(9) : 31 + pick(7);
    kinds = {pair, pair};
    for (int m = 0; m < 4; ++m) {
        const int shape = pick(2) ? suitA : suitB;
        switch (pick(7)) {
        case 0:
        case 1:
        case 2: {
            const int i = shape * 10 + 1 + pick(7);
            kinds.insert(kinds.end(), {i, i + 1, i + 2});
            break;
        }
        case 3: {
            const int i = shape * 10 + 1 + pick(9);
            kinds.insert(kinds.end(), {i, i, i});
            break;
        }
        case 4: {
            const int i = 31 + pick(7);
            kinds.insert(kinds.end(), {i, i, i});
            break;
        }
        case 5: {
            const int leave = 31 + pick(4);
            for (int i = 31; i <= 34; ++i)
                if (i != leave) kinds.push_back(i);
            break;
        }
        default:
            kinds.insert(kinds.end(), {35, 36, 37});
        }
    }
    if (pick(3) == 0) kinds[size_t(pick(14))] = pick(2) ? suitA * 10 + 1 + pick(9) : 31 + pick(7);
    std::shuffle(kinds.begin(), kinds.end(), rng);
    return kinds;
}

inline Case MakeCase(std::mt19937& rng) {
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    static const int kJokerKinds[] = {5, 14, 23, 31, 34, 35, 37, 19, 1, 29};
    Case c;
    const int kind1 = kJokerKinds[pick(10)];
    int kind2 = pick(4) == 0 ? kJokerKinds[pick(10)] : 0;
    if (kind2 == kind1) kind2 = 0;
    c.joker1 = IdOfKind(kind1, 3);
    c.joker2 = kind2 ? IdOfKind(kind2, 3) : -1;
    if (pick(2)) c.flags ^= RULE_FLAG_HONOUR_CHI;
    if (pick(4) == 0) c.flags |= RULE_FLAG_SUBSTITUTE;
    if (pick(4) == 0) c.flags ^= RULE_FLAG_JOKER_CLAIMABLE;
    if (pick(4) == 0) c.flags |= RULE_FLAG_SEVEN_HONOURS_NO_JOKER;
    if (pick(10) == 0) c.flags &= ~RULE_FLAG_JOKERS;
    if (pick(3) == 0)
        c.enable |= HU_KIND_PAIRS | HU_KIND_FOURTEEN_SINGLES | HU_KIND_SEVEN_HONOURS | HU_KIND_ONLY_HONOURS |
                    HU_KIND_TWO_FIVE_EIGHT;
    static const uint32_t kModes[] = {HU_MODE_SELF_DRAWN, HU_MODE_1, HU_MODE_OTHERS_TILE};
    c.kind = kModes[pick(3)];
    c.variant = uint32_t(pick(3));
    c.base = pick(4) == 0 ? 1 + pick(2) : 0;

    for (;;) {
        std::vector<int> kinds = HandKinds(rng);
        c.jokers = pick(5);
        for (int k = 0; k < c.jokers; ++k) kinds[size_t(pick(14))] = kind2 && pick(2) ? kind2 : kind1;
        int held[64] = {};
        bool ok = true;
        for (int k : kinds) ok = ok && ++held[k] <= 4;
        if (!ok) continue;
        c.counts = TileCounts{};
        for (size_t k = 0; k + 1 < kinds.size(); ++k) ++c.counts[size_t(kinds[k])];
        const int last = kinds.back();
        c.tile = IdOfKind(last, held[last] - 1);
        return c;
    }
}

inline bool SameRecord(const HuRecord& a, const HuRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The general hu test and the wait-pattern tests, tables on and off. Empty when they agree.
inline std::string CompareHu(const Case& c) {
    HuRecord on, off;
    auto both = [&](auto test) {
        SetMeldTablesEnabled(true);
        std::memset(&on, 0x5A, sizeof on);
        const int a = test(&on);
        SetMeldTablesEnabled(false);
        std::memset(&off, 0x5A, sizeof off);
        const int b = test(&off);
        SetMeldTablesEnabled(true);
        return a == b && SameRecord(on, off);
    };
    if (!both([&](HuRecord* r) {
            return CanHuWithTile(c.counts, c.tile, c.joker1, c.joker2, c.flags, c.enable, r, c.kind);
        }))
        return "CanHuWithTile differs: " + c.Describe();
    if (!both([&](HuRecord* r) {
            return CanHuAnyPattern(c.counts, c.tile, c.joker1, c.joker2, c.flags, c.enable, r, c.kind, c.variant);
        }))
        return "CanHuAnyPattern differs: " + c.Describe();
    // Without a record the tables answer alone.
    auto answers = [&](auto test) {
        SetMeldTablesEnabled(true);
        const int a = test();
        SetMeldTablesEnabled(false);
        const int b = test();
        SetMeldTablesEnabled(true);
        return a == b;
    };
    if (!answers(
            [&] { return CanHuWithTile(c.counts, c.tile, c.joker1, c.joker2, c.flags, c.enable, nullptr, c.kind); }))
        return "CanHuWithTile without a record differs: " + c.Describe();
    return {};
}

// This game's scans of the 13 tiles, tables on and off: the wait list, the value, the best
// record and the special-hand answers. Empty when they agree.
struct ScanAnswer {
    int value = 0, best = 0, special = 0, only = 0, valueAlone = 0;
    std::vector<int32_t> tiles;
    HuRecord listed{}, scored{};
    bool operator==(const ScanAnswer& o) const {
        return value == o.value && best == o.best && valueAlone == o.valueAlone && special == o.special &&
               only == o.only && tiles == o.tiles && SameRecord(listed, o.listed) && SameRecord(scored, o.scored);
    }
};

inline ScanAnswer Scan(CKwzpTable& t, const Case& c) {
    ScanAnswer a;
    t.HandCountsRef(0) = c.counts;
    t.SetJokerTiles(c.joker1, c.joker2);
    t.m_externalBaseValue = c.base;
    ClearHuRecord(&a.listed);
    ClearHuRecord(&a.scored);
    a.value = t.ListWaitingTiles(0, &a.listed, &a.tiles, 0);
    a.best = t.GetBestWaitScore(0, &a.scored, &a.special, &a.only, 0);
    a.valueAlone = t.BestWaitValue(0);
    return a;
}

inline std::string CompareScan(CKwzpTable& t, const Case& c, int* value = nullptr) {
    SetMeldTablesEnabled(true);
    const ScanAnswer on = Scan(t, c);
    if (value) *value = on.value;
    SetMeldTablesEnabled(false);
    const ScanAnswer off = Scan(t, c);
    SetMeldTablesEnabled(true);
    if (on.valueAlone != on.best) return "value alone differs from the scored scan: " + c.Describe();
    return on == off ? std::string() : "wait scan differs: " + c.Describe();
}

// A table as the scans above use it: this game's rules, the melds given from outside.
inline void PrepareScanTable(CKwzpTable& t) {
    t.m_externalMelds = 1;
    t.m_waitScanAllowed = 1;
}

}  // namespace diff
