// The program's markup as a type of its own. Message boxes and rich text views take a Markup, never
// a plain string, and a Markup is made only from the program's own literals, by joining Markups
// and numbers, or from outside text (player names, chat, texts of the server, the hall or a replay
// file) through EscapeRichText: a missing escape does not compile. Its bytes go only to those that
// draw or read markup (MarkupBytes): escaped text never turns back into a std::string, where the
// next reader would escape it a second time.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class MarkupFormat;

class Markup {
public:
    Markup() = default;
    // Only a literal written in the program: every byte is read at compile time, so a char array
    // filled at run time does not compile.
    template <size_t N>
    consteval Markup(const char (&literal)[N]) : m_literal(CheckedLiteral(literal)) {}  // NOLINT: literals convert

    bool empty() const { return *c_str() == 0; }
    // Bytes of the markup, its tags and escapes counted: for a width reckoned from it, never its text.
    size_t size() const;
    // The lines between line feeds, empty ones left out (an escape or a tag holds no line feed).
    std::vector<Markup> Lines() const;

    Markup& operator+=(const Markup& more);
    friend Markup operator+(Markup a, const Markup& b) { return a += b; }
    bool operator==(const Markup& other) const { return str() == other.str(); }

private:
    friend class MarkupBytes;
    friend Markup EscapeRichText(std::string_view text);
    friend Markup ChatFaceMarkup(std::string_view code);
    friend Markup LinkFreeMarkup(const std::string& text);  // engine/widgets/rich_text_markup.h
    friend struct MarkupForTests;                           // tests/support/test_markup.h only
    friend std::optional<Markup> LinkTextMarkup(std::string_view target, std::string_view shown);
    friend class MarkupFormat;
    template <typename... Args>
    friend Markup FormatMarkup(MarkupFormat format, const Args&... args);
    template <size_t N>
    static consteval const char* CheckedLiteral(const char (&literal)[N]) {
        size_t bytes = 0;
        for (char c : literal) bytes += c != 0 ? 1 : 0;  // reads each byte: only a constant can be read here
        if (literal[N - 1] != 0 || bytes >= N) throw "a markup literal ends with its NUL";
        return literal;
    }
    // printf over a format of the program's own, whose %s arguments are Markups.
    static Markup Formatted(const char* format, ...);
    explicit Markup(std::string text) : m_own(std::move(text)) {}
    const char* c_str() const { return m_own ? m_own->c_str() : m_literal; }
    std::string str() const { return c_str(); }
    static const char* Arg(const Markup& m) { return m.c_str(); }
    template <typename T>
    requires std::is_arithmetic_v<T>
    static T Arg(T value) { return value; }

    const char* m_literal = "";
    std::optional<std::string> m_own;
};

// '<', '>' and '#' become "#<", "#>" and "##", so that the text prints as it is and starts no
// tag, reset, link or '#' form in the rich text views, the message boxes or the surfaces. A
// carriage return (which the rich text views skip) is kept; a cut GBK lead byte at the end is
// dropped. The text ends at its first NUL. The one way outside text becomes markup.
Markup EscapeRichText(std::string_view text);
inline Markup EscapeRichText(const char* text) { return EscapeRichText(std::string_view(text ? text : "")); }
inline Markup EscapeRichText(const std::string& text) { return EscapeRichText(std::string_view(text)); }

// A name (or any outside text) for a place of one line, such as a chat line: escaped as above, and
// each carriage return or line feed becomes a blank, so that it starts no line that looks like the
// program's own.
Markup EscapeName(std::string_view text);
// The same text still plain, for a sentence escaped as a whole later: up to its first NUL, each
// carriage return or line feed a blank.
std::string OnOneLine(std::string_view text);

// A chat face as a player typed it: '#' and two GBK characters (the chat pane reads the five bytes
// as a face); anything else is escaped.
Markup ChatFaceMarkup(std::string_view code);

// A "<url_text=target,shown>" link, or nothing when either text holds a character that would end
// or break the tag (',', ';', '<', '>', '#', a line break) or is empty.
std::optional<Markup> LinkTextMarkup(std::string_view target, std::string_view shown);

// A format of the program's own filled with numbers and Markups (for %s): a plain string argument
// does not compile, and the format itself is a literal (never a Markup, which may hold escaped
// outside text whose '%' the formatter would read).
class MarkupFormat {
public:
    constexpr MarkupFormat() = default;
    template <size_t N>
    consteval MarkupFormat(const char (&literal)[N]) : m_format(Markup::CheckedLiteral(literal)) {}  // NOLINT
    const char* c_str() const { return m_format; }
    bool empty() const { return *m_format == 0; }

private:
    const char* m_format = "";
};
template <typename... Args>
Markup FormatMarkup(MarkupFormat format, const Args&... args) {
    return Markup::Formatted(format.c_str(), Markup::Arg(args)...);
}

// The bytes of a Markup, for the few that draw it or read it as markup and never make a text of
// it again: the surfaces (engine/core/surface_entity.h), the rich text views
// (engine/widgets/rich_text_view.h) and the walk that tells what a markup prints
// (engine/widgets/rich_text_markup.h).
class MarkupBytes {
    friend class SurfaceEntity;
    friend class RichTextView;
    friend std::string PrintedText(const Markup& markup);
    static const char* Of(const Markup& markup) { return markup.c_str(); }
};

// True where text starts one of those escapes: the markup prints its second byte as itself.
inline bool IsMarkupEscape(const char* text) {
    return text[0] == '#' && (text[1] == '#' || text[1] == '<' || text[1] == '>');
}
