// Markup text laid out in lines as the renderer draws it, for the surfaces' wrapped text and
// text in a width. A line ends at a line break (CR LF, LF or a lone CR) or where the next word
// does not fit; a word (a run of single-byte characters other than a blank: letters, figures,
// signs) stays whole unless it alone is wider than a line, a double-byte character stands alone.
// Tags take effect in order across the lines; each line starts in the state they left, and its
// closing tags go back as they would in the whole text drawn at once.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/graphics/font_renderer.h"

namespace textlines {

// A piece of the text: a character (an escape counts as the byte it prints), a tag the renderer
// knows, or a line break. Its cell and the spacing before it are the renderer's.
struct Piece {
    enum Kind : uint8_t { Narrow, Blank, Wide, Tag, Break };
    Kind kind = Narrow;
    size_t at = 0, len = 0;  // its bytes in the text
    int32_t cell = 0, spacing = 0, height = 0;
    bool Shows() const { return kind == Narrow || kind == Blank || kind == Wide; }
};

struct Line {
    std::vector<Piece> pieces;
    FontState start;      // the renderer's state where the line starts
    FontState textStart;  // what closing tags go back to there (FontRenderer::GetTextStart)
    int32_t width = 0;    // from the first character's cell to the last's, spacing included
    int32_t height = 0;   // the tallest character's; an empty line's is its state's height
    std::string dots;     // written after the pieces where the line was cut short
    bool HasChar() const;
    // The line's markup: its pieces' bytes of `text` and the dots.
    std::string Bytes(const char* text) const;
};

// The lines of the text in `room` pixels, read from the state `state` (the renderer's own state
// is put back). The caller holds the renderer's lock. A line break at the very end adds no line.
std::vector<Line> WrapText(FontRenderer& renderer, const FontState& state, const char* text, int32_t room);

// The text's first line in `room` pixels, ending in dots when anything of the text is left out
// (it is wider, or more lines follow). The caller holds the renderer's lock.
Line FirstLineIn(FontRenderer& renderer, const FontState& state, const char* text, int32_t room);

// Cuts the line's end for dots in `room` pixels: "..." or "..", whichever leaves less room unused
// (a double-byte character's place takes ".."), blanks before them dropped.
void EndInDots(Line& line, int32_t room);

// The height of the lines stacked as they are drawn: their heights and the row spacing between.
int32_t StackHeight(const std::vector<Line>& lines);

}  // namespace textlines
