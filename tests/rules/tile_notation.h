// Compact hand notation for rule tests.
//   "123m 456p 789s 1155z"  digits followed by a suit letter: m, p, s = shapes 0, 1, 2 (values
//                           1-9), z = honours (1-4 winds, 5-7 dragons), f = flowers (1-9)
//   "11 12 31"              bare numbers are tile indexes (shape x 10 + value)
//   "*"                     one wild joker (counted apart, not in the counts)
// Ids are handed out per kind in wall order: the first 1m is id 0, the second id 9, ...
#pragma once
#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

#include "rules/tiles/tile_ids.h"

namespace tn {

// First id of a kind and the distance between its copies.
inline int FirstId(int index, int* step) {
    const int shape = index / 10, value = index % 10;
    if (shape <= 2) {
        *step = 9;
        return shape * 36 + value - 1;
    }
    if (shape == 3) {
        *step = 7;
        return 108 + value - 1;
    }
    *step = 1000;  // flowers have one id each
    return 135 + index - 40;
}

// The copy-th id (0..3) of a kind.
inline int IdOf(int index, int copy = 0) {
    int step = 0;
    const int first = FirstId(index, &step);
    if (copy > 0 && step > 100) throw std::invalid_argument("one id per flower");
    return first + copy * step;
}

struct Hand {
    TileCounts counts{};
    std::vector<int32_t> ids;  // one id per tile, in notation order
    std::vector<int> indexes;  // one index per tile, in notation order
    int jokers = 0;            // '*' tokens
};

inline Hand Parse(const std::string& text) {
    Hand hand;
    int used[TILE_COUNTS_SIZE] = {};
    auto add = [&](int index) {
        if (!IsCountIndex(index) || index % 10 == 0) throw std::invalid_argument("bad index in: " + text);
        if (used[index] >= 4) throw std::invalid_argument("fifth tile in: " + text);
        hand.ids.push_back(IdOf(index, used[index]++));
        hand.indexes.push_back(index);
        ++hand.counts[size_t(index)];
    };
    size_t pos = 0;
    while (pos < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[pos]))) {
            ++pos;
            continue;
        }
        if (text[pos] == '*') {
            ++hand.jokers;
            ++pos;
            continue;
        }
        size_t end = pos;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        if (end == pos) throw std::invalid_argument("bad notation: " + text);
        const std::string digits = text.substr(pos, end - pos);
        const char suffix = end < text.size() ? text[end] : ' ';
        if (suffix == 'm' || suffix == 'p' || suffix == 's' || suffix == 'z' || suffix == 'f') {
            const int shape = suffix == 'm' ? 0 : suffix == 'p' ? 1 : suffix == 's' ? 2 : suffix == 'z' ? 3 : 4;
            for (char d : digits) add(shape * 10 + (d - '0'));
            pos = end + 1;
        } else {
            add(std::stoi(digits));
            pos = end;
        }
    }
    return hand;
}

inline TileCounts Counts(const std::string& text) { return Parse(text).counts; }
inline std::vector<int32_t> Ids(const std::string& text) { return Parse(text).ids; }
// The id of the one tile the text names ("3m", "31").
inline int Tile(const std::string& text) {
    const Hand h = Parse(text);
    if (h.ids.size() != 1) throw std::invalid_argument("not one tile: " + text);
    return h.ids[0];
}

// Readable form of counts plus jokers, for failure messages.
inline std::string Format(const TileCounts& counts, int jokers = 0) {
    static const char letters[] = "mpszf";
    std::string out;
    for (int shape = 0; shape < 5; ++shape) {
        std::string digits;
        for (int v = 1; v <= 9; ++v)
            for (int k = 0; k < counts[size_t(shape * 10 + v)]; ++k) digits += char('0' + v);
        if (!digits.empty()) out += digits + letters[shape] + ' ';
    }
    out += std::string(size_t(jokers > 0 ? jokers : 0), '*');
    return out;
}

}  // namespace tn
