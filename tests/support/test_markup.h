// Markup written by a test as data (a table of inputs for the parsers): the program itself has no
// way to make a Markup of a run-time string other than the escape.
#pragma once
#include <string>
#include "platform/markup_text.h"

struct MarkupForTests {
    static Markup Make(std::string text) { return Markup(std::move(text)); }
};

inline Markup TestMarkup(const std::string& text) { return MarkupForTests::Make(text); }
