/*
 * Builds markup from outside text, formats and joined pieces, and keeps text that was never
 * escaped from being read as tags. Outside text goes through EscapeRichText, while ChatFaceMarkup
 * and LinkTextMarkup let through just the forms they have checked. A Markup either points at a
 * literal or owns a string, and whatever is built here at run time is owned.
 */
#include "platform/markup_text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

Markup& Markup::operator+=(const Markup& more) {
    // Works on a copy, so adding a Markup to itself is fine; the result is owned even when both
    // sides were literals.
    std::string joined = str();
    joined += more.c_str();
    m_own = std::move(joined);
    return *this;
}

size_t Markup::size() const { return m_own ? m_own->size() : std::strlen(m_literal); }

std::vector<Markup> Markup::Lines() const {
    std::vector<Markup> lines;
    const std::string_view text(c_str());
    size_t from = 0;
    while (from < text.size()) {
        // Without a further line feed find answers npos, which min turns into the end of the text.
        // "a\n\nb" gives the lines "a" and "b".
        const size_t end = std::min(text.find('\n', from), text.size());
        if (end > from) lines.push_back(Markup(std::string(text.substr(from, end - from))));
        from = end + 1;
    }
    return lines;
}

Markup Markup::Formatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The measuring call uses up args, so the second call needs its own copy.
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return Markup(std::move(text));
}

Markup EscapeRichText(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size() && text[i] != 0;) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x81) {
            if (i + 1 >= text.size() || text[i + 1] == 0) break;  // a cut pair would swallow what follows
            out.append(text.substr(i, 2));
            i += 2;
            continue;
        }
        // The mark goes in front and the byte itself follows: "a<b" becomes "a#<b".
        if (c == '<' || c == '>' || c == '#') out += '#';
        out += text[i++];
    }
    return Markup(std::move(out));
}

std::string OnOneLine(std::string_view text) {
    std::string line(text.substr(0, std::min(text.size(), text.find('\0'))));
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    return line;
}

Markup EscapeName(std::string_view text) { return EscapeRichText(OnOneLine(text)); }

Markup ChatFaceMarkup(std::string_view code) {
    auto lead = [](char c) { return static_cast<unsigned char>(c) >= 0x81 && static_cast<unsigned char>(c) != 0xFF; };
    auto trail = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x40 && u != 0x7F && u != 0xFF;
    };
    // Exactly five bytes, '#' and two pairs, pass unescaped; a longer text that merely starts like
    // a face is escaped whole.
    if (code.size() == 5 && code[0] == '#' && lead(code[1]) && trail(code[2]) && lead(code[3]) && trail(code[4]))
        return Markup(std::string(code));
    return EscapeRichText(code);
}

std::optional<Markup> LinkTextMarkup(std::string_view target, std::string_view shown) {
    auto holdable = [](std::string_view text) {
        // The length 8 is given so that the NUL counts as one of the refused characters; without
        // it the set would end before the NUL.
        return !text.empty() && text.find_first_of(std::string_view(",;<>#\r\n\0", 8)) == std::string_view::npos;
    };
    if (!holdable(target) || !holdable(shown)) return std::nullopt;
    return Markup("<url_text=" + std::string(target) + "," + std::string(shown) + ">");
}
