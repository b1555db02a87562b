#include "engine/core/text_lines.h"

#include <algorithm>
#include <cstring>

#include "platform/markup_text.h"

namespace textlines {

namespace {

constexpr size_t kTagReach = 256;  // as far as the renderer looks for a tag's '>'

// The text's pieces, and the renderer's state before each of them (the states its tags make).
struct ReadText {
    std::vector<Piece> pieces;
    std::vector<FontState> states;      // the first one the text starts in, then one after each tag
    std::vector<FontState> textStarts;  // by state: what closing tags go back to there
    std::vector<size_t> stateOf;        // by piece: its state in `states`
};

ReadText Read(FontRenderer& r, const FontState& state, const char* text) {
    ReadText out;
    FontState saved;
    r.GetFontState(&saved);
    const FontState savedStart = r.GetTextStart();
    r.SetFontState(state);
    FontState s;
    r.GetFontState(&s);
    // Closing tags go back from the whole text's start, as when it is drawn at once.
    r.SetTextStart(s);
    out.states.push_back(s);
    out.textStarts.push_back(s);
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    const size_t n = std::strlen(text);
    for (size_t i = 0; i < n;) {
        Piece p;
        p.at = i;
        if (t[i] == '\r' || t[i] == '\n') {
            p.kind = Piece::Break;
            p.len = t[i] == '\r' && i + 1 < n && t[i + 1] == '\n' ? 2 : 1;
        } else if (t[i] >= 0x81) {
            if (i + 1 >= n) break;  // a lone lead byte at the end is no character
            p.kind = Piece::Wide;
            p.len = 2;
            p.cell = s.height;
            p.spacing = 2 * s.pitch;
        } else {
            if (t[i] == '<') {
                const auto* close =
                    static_cast<const char*>(std::memchr(text + i + 1, '>', std::min(n - i - 1, kTagReach)));
                if (close && close > text + i + 1 && r.ParseTag(text + i + 1, int32_t(close - text - i - 1))) {
                    p.kind = Piece::Tag;
                    p.len = size_t(close - text) - i + 1;
                }
            }
            if (p.kind != Piece::Tag) {
                p.kind = t[i] == ' ' ? Piece::Blank : Piece::Narrow;
                p.len = IsMarkupEscape(text + i) ? 2 : 1;
                p.cell = (s.height + 1) / 2;
                p.spacing = s.pitch;
            }
        }
        p.height = s.height;
        out.stateOf.push_back(out.states.size() - 1);
        out.pieces.push_back(p);
        if (p.kind == Piece::Tag) {
            r.GetFontState(&s);
            out.states.push_back(s);
            out.textStarts.push_back(r.GetTextStart());
        }
        i += p.len;
    }
    r.SetTextStart(savedStart);
    r.SetFontState(saved);
    return out;
}

// The width pieces add to a line that already shows a character or not.
int32_t WidthAdded(const Piece* first, const Piece* last, bool lineHasChar) {
    int32_t w = 0;
    for (const Piece* p = first; p != last; ++p) {
        if (!p->Shows()) continue;
        w += (lineHasChar ? p->spacing : 0) + p->cell;
        lineHasChar = true;
    }
    return w;
}

void Measure(Line& line) {
    line.width = WidthAdded(line.pieces.data(), line.pieces.data() + line.pieces.size(), false);
    line.height = 0;
    for (const Piece& p : line.pieces)
        if (p.Shows()) line.height = std::max(line.height, p.height);
    if (!line.HasChar()) line.height = line.start.height;
}

void DropEndBlanks(Line& line) {
    while (!line.pieces.empty() && line.pieces.back().kind == Piece::Blank) line.pieces.pop_back();
}

// Fills lines piece by piece: a word goes to the next line when it does not fit on this one.
class Breaker {
public:
    Breaker(const ReadText& read, int32_t room) : m_read(read), m_room(room) {
        m_line.start = read.states[0];
        m_line.textStart = read.textStarts[0];
    }

    std::vector<Line> Run() {
        const std::vector<Piece>& p = m_read.pieces;
        bool wrapped = false;  // the line was started by a wrap: blanks at its start are dropped
        for (size_t i = 0; i < p.size();) {
            if (p[i].kind == Piece::Break) {
                End(i + 1);
                wrapped = false;
                ++i;
                continue;
            }
            if (p[i].kind == Piece::Blank && wrapped && !m_line.HasChar()) {
                ++i;
                continue;
            }
            size_t j = i + 1;
            if (p[i].kind == Piece::Narrow || p[i].kind == Piece::Tag)
                while (j < p.size() && (p[j].kind == Piece::Narrow || p[j].kind == Piece::Tag)) ++j;
            if (m_line.HasChar() && m_width + WidthAdded(&p[i], p.data() + j, true) > m_room) {
                DropEndBlanks(m_line);
                End(i);
                wrapped = true;
                if (p[i].kind == Piece::Blank) {
                    ++i;
                    continue;
                }
            }
            // A word wider than a whole line is cut where the line is full; a character wider
            // than an empty line stays on it.
            const bool cut = WidthAdded(&p[i], p.data() + j, false) > m_room;
            for (; i < j; ++i) {
                if (cut && p[i].Shows() && m_line.HasChar() && m_width + WidthAdded(&p[i], &p[i] + 1, true) > m_room) {
                    End(i);
                    wrapped = true;
                }
                Add(p[i]);
            }
        }
        if (!m_line.pieces.empty()) End(p.size());
        return std::move(m_lines);
    }

private:
    void Add(const Piece& piece) {
        m_width += WidthAdded(&piece, &piece + 1, m_line.HasChar());
        m_line.pieces.push_back(piece);
    }
    // Closes the line; the next one starts in the state before piece `next`.
    void End(size_t next) {
        Measure(m_line);
        m_lines.push_back(std::move(m_line));
        m_line = Line{};
        const size_t state = next < m_read.pieces.size() ? m_read.stateOf[next] : m_read.states.size() - 1;
        m_line.start = m_read.states[state];
        m_line.textStart = m_read.textStarts[state];
        m_width = 0;
    }

    const ReadText& m_read;
    const int32_t m_room;
    std::vector<Line> m_lines;
    Line m_line;
    int32_t m_width = 0;
};

}  // namespace

bool Line::HasChar() const {
    return std::any_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.Shows(); });
}

std::string Line::Bytes(const char* text) const {
    std::string out;
    for (const Piece& p : pieces)
        if (p.kind != Piece::Break) out.append(text + p.at, p.len);
    return out + dots;
}

std::vector<Line> WrapText(FontRenderer& renderer, const FontState& state, const char* text, int32_t room) {
    if (!text) return {};
    const ReadText read = Read(renderer, state, text);
    return Breaker(read, room).Run();
}

Line FirstLineIn(FontRenderer& renderer, const FontState& state, const char* text, int32_t room) {
    Line line;
    line.start = line.textStart = state;
    if (!text) return line;
    const ReadText read = Read(renderer, state, text);
    line.start = read.states[0];
    line.textStart = read.textStarts[0];
    size_t i = 0;
    for (; i < read.pieces.size() && read.pieces[i].kind != Piece::Break; ++i) line.pieces.push_back(read.pieces[i]);
    Measure(line);
    const bool more =
        std::any_of(read.pieces.begin() + long(i), read.pieces.end(), [](const Piece& p) { return p.Shows(); });
    if (line.width > room || more) EndInDots(line, room);
    return line;
}

void EndInDots(Line& line, int32_t room) {
    const int32_t cell = (line.start.height + 1) / 2, pitch = line.start.pitch;
    auto cutFor = [&](const std::string& dots) {
        Line cut = line;
        for (;;) {
            DropEndBlanks(cut);
            Measure(cut);
            const int32_t count = int32_t(dots.size());
            const int32_t added = count * cell + (cut.HasChar() ? count : count - 1) * pitch;
            if (cut.width + added <= room || !cut.HasChar()) {
                // Dots wider than the room itself do not go in.
                cut.dots = cut.width + added <= room ? dots : std::string();
                cut.width += cut.dots.empty() ? 0 : added;
                return cut;
            }
            // The last character goes, with the tags after it.
            while (!cut.pieces.back().Shows()) cut.pieces.pop_back();
            cut.pieces.pop_back();
        }
    };
    Line three = cutFor("..."), two = cutFor("..");
    line = two.width > three.width ? std::move(two) : std::move(three);
}

int32_t StackHeight(const std::vector<Line>& lines) {
    int32_t h = 0;
    for (size_t i = 0; i < lines.size(); ++i) h += lines[i].height + (i > 0 ? lines[i].start.rowspace : 0);
    return h;
}

}  // namespace textlines
