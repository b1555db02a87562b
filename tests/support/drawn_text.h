// What the font renderers drew, read back as the texts a place shows line by line, for tests that
// check how outside text comes out on the screen (the recording is ink_lines.h's). UI thread only.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/ink_lines.h"

namespace drawn {

class InkRecord : public ink::Recording {
public:
    // Forgets what was drawn so far: what a place draws next is read alone.
    void Clear() { ink::Recorded().clear(); }
    const std::vector<TextInkCell>& All() const { return ink::Recorded(); }

    // The lines the buffer shows, top to bottom, each its characters left to right (GBK; blanks draw
    // nothing and are not there). A line is the characters that sit on one bottom row; a character
    // drawn again where it was (a redraw) counts once. Only characters starting in the columns
    // [left, right) of the buffer.
    std::vector<std::string> Lines(const uint32_t* pixels, int32_t left = INT32_MIN, int32_t right = INT32_MAX) const {
        std::map<std::pair<int32_t, int32_t>, uint32_t> at;  // (bottom, left) -> the last character drawn there
        for (const TextInkCell& c : All())
            if (c.pixels == pixels && c.left >= left && c.left < right) at[{c.top + c.height, c.left}] = c.code;
        std::vector<std::string> lines;
        int32_t bottom = INT32_MIN;
        for (const auto& [where, code] : at) {
            if (lines.empty() || where.first != bottom) lines.emplace_back();
            bottom = where.first;
            lines.back() += ink::CharOf(code);
        }
        return lines;
    }
};

}  // namespace drawn
