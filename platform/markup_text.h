// Outside text (player names, chat, texts of the server, the hall or a replay file) made safe to
// put into the program's markup: the rich text views' and the surfaces' text both read the same
// escape. Every place that puts outside text into markup uses this one function.
#pragma once
#include <string>

// '<', '>' and '#' become "#<", "#>" and "##", so that the text prints as it is and starts no
// tag, reset, link or '#' form. A carriage return (which the parser skips) is kept; a cut GBK
// lead byte at the end is dropped. The text ends at its first NUL.
std::string EscapeRichText(const char* text);
inline std::string EscapeRichText(const std::string& text) { return EscapeRichText(text.c_str()); }

// True where text starts one of those escapes: the markup prints its second byte as itself.
inline bool IsMarkupEscape(const char* text) {
    return text[0] == '#' && (text[1] == '#' || text[1] == '<' || text[1] == '>');
}
