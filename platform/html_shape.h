// The shape of an HTML text measured before it is parsed: how deep its elements nest and how many
// there are. One linear pass with a small stack; it follows the parser's usual implied ends
// (a new <li> ends the open one, a block ends an open <p>, void elements hold nothing) so that it
// never counts a nesting shallower than the parser will build by more than a small factor.
#pragma once
#include <cstddef>
#include <string_view>

namespace plat {

struct HtmlShape {
    size_t depth = 0;     // the deepest element nesting seen
    size_t elements = 0;  // start tags
};

// Stops early once the depth passes stopDepth (the answer's depth is then stopDepth + 1).
HtmlShape MeasureHtml(std::string_view html, size_t stopDepth);

}  // namespace plat
