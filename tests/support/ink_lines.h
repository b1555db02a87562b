// What the renderer drew into one pixel buffer, read back through the engine's ink observer as
// lines: characters grouped by their top, each line's characters by their left edge. Blanks
// draw no ink and do not show here.
#pragma once
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/graphics/text_ink.h"

namespace ink {

struct DrawnLine {
    int32_t top = 0, height = 0;
    std::string text;  // GBK
    std::vector<TextInkCell> cells;
};

inline std::vector<TextInkCell>& Recorded() {
    static std::vector<TextInkCell> cells;
    return cells;
}

inline void Record(const TextInkCell& cell) {
    if (!cell.leftOut) Recorded().push_back(cell);
}

// Records every character drawn while it lives.
class Recording {
public:
    Recording() {
        Recorded().clear();
        SetTextInkObserver(Record);
    }
    ~Recording() { SetTextInkObserver(nullptr); }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;
};

inline std::string CharOf(uint32_t code) {
    std::string s;
    if (code > 0xFF) s += static_cast<char>(code >> 8);
    s += static_cast<char>(code & 0xFF);
    return s;
}

// The characters recorded in `pixels` with tops in [top, bottom), as lines from the top down.
inline std::vector<DrawnLine> LinesIn(const uint32_t* pixels, int32_t top = INT32_MIN, int32_t bottom = INT32_MAX) {
    std::map<int32_t, DrawnLine> byTop;
    for (const TextInkCell& c : Recorded())
        if (c.pixels == pixels && c.top >= top && c.top < bottom) {
            DrawnLine& l = byTop[c.top];
            l.top = c.top;
            l.height = std::max(l.height, c.height);
            l.cells.push_back(c);
        }
    std::vector<DrawnLine> out;
    for (auto& [y, line] : byTop) {
        std::stable_sort(line.cells.begin(), line.cells.end(),
                         [](const TextInkCell& a, const TextInkCell& b) { return a.left < b.left; });
        for (const TextInkCell& c : line.cells) line.text += CharOf(c.code);
        out.push_back(std::move(line));
    }
    return out;
}

// A text (GBK, no markup) as lines show it: without blanks and line breaks.
inline std::string Shown(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\r' && c != '\n') out += c;
    return out;
}

// The words and figures (runs of single-byte characters other than blanks) of the text that the
// lines cut in two: the lines must show the text in order (Shown(text) is their texts joined).
inline std::vector<std::string> WordsCut(const std::string& text, const std::vector<DrawnLine>& lines) {
    std::vector<size_t> ends;  // where each line ends in the shown text
    size_t at = 0;
    for (const DrawnLine& l : lines) ends.push_back(at += l.text.size());
    std::vector<std::string> cut;
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    size_t shown = 0;  // the shown position of t[i]
    for (size_t i = 0; i < text.size();) {
        if (t[i] >= 0x81) {
            i += 2;
            shown += 2;
        } else if (t[i] <= ' ') {
            ++i;
        } else {
            const size_t start = shown, from = i;
            while (i < text.size() && t[i] > ' ' && t[i] < 0x81) ++i, ++shown;
            for (size_t end : ends)
                if (end > start && end < shown) cut.push_back(text.substr(from, i - from));
        }
    }
    return cut;
}

// What the lines get wrong as the text's (empty: nothing): characters out of order or missing,
// words or figures cut between lines.
inline std::string LineFaults(const std::string& text, const std::vector<DrawnLine>& lines) {
    std::string joined, faults;
    for (const DrawnLine& l : lines) joined += l.text + "|";
    std::string plain = joined;
    std::erase(plain, '|');
    if (plain != Shown(text))
        faults += "drawn: " + joined + "\n";
    else
        for (const std::string& w : WordsCut(text, lines)) faults += "cut: " + w + " in " + joined + "\n";
    return faults;
}

}  // namespace ink
