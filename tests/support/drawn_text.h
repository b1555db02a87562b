// What the font renderers drew, read back through the engine's ink observer: the characters each
// buffer shows, line by line, for tests that check how outside text comes out on the screen. One
// record at a time (the observer is the engine's one hook); UI thread only.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/graphics/text_ink.h"

namespace drawn {

class InkRecord {
public:
    InkRecord() {
        Cells().clear();
        SetTextInkObserver(&Note);
    }
    ~InkRecord() { SetTextInkObserver(nullptr); }
    InkRecord(const InkRecord&) = delete;
    InkRecord& operator=(const InkRecord&) = delete;

    // Forgets what was drawn so far: what a place draws next is read alone.
    void Clear() { Cells().clear(); }
    const std::vector<TextInkCell>& All() const { return Cells(); }

    // The lines the buffer shows, top to bottom, each its characters left to right (GBK; blanks draw
    // nothing and are not there). A line is the characters that sit on one bottom row; a character
    // drawn again where it was (a redraw) counts once. Only characters starting in the columns
    // [left, right) of the buffer.
    std::vector<std::string> Lines(const uint32_t* pixels, int32_t left = INT32_MIN, int32_t right = INT32_MAX) const {
        std::map<std::pair<int32_t, int32_t>, uint32_t> at;  // (bottom, left) -> the last character drawn there
        for (const TextInkCell& c : Cells())
            if (c.pixels == pixels && c.left >= left && c.left < right) at[{c.top + c.height, c.left}] = c.code;
        std::vector<std::string> lines;
        int32_t bottom = INT32_MIN;
        for (const auto& [where, code] : at) {
            if (lines.empty() || where.first != bottom) lines.emplace_back();
            bottom = where.first;
            if (code > 0xFF) lines.back() += static_cast<char>(code >> 8);
            lines.back() += static_cast<char>(code & 0xFF);
        }
        return lines;
    }

private:
    static std::vector<TextInkCell>& Cells() {
        static std::vector<TextInkCell> cells;
        return cells;
    }
    // The cell where the renderer stops before text that does not fit is no character drawn.
    static void Note(const TextInkCell& cell) {
        if (!cell.leftOut) Cells().push_back(cell);
    }
};

}  // namespace drawn
