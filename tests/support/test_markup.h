// Markup written by a test as data (a table of inputs for the parsers), and the bytes of a Markup
// for a test to read: the program itself has no way to make a Markup of a run-time string other
// than the escape, nor to take its bytes back into a string.
#pragma once
#include <string>
#include "platform/markup_text.h"

struct MarkupForTests {
    static Markup Make(std::string text) { return Markup(std::move(text)); }
    static std::string Text(const Markup& markup) { return markup.str(); }
};

inline Markup TestMarkup(const std::string& text) { return MarkupForTests::Make(text); }
// The markup's bytes, for a test that compares them or reads them as the views do.
inline std::string TestText(const Markup& markup) { return MarkupForTests::Text(markup); }
