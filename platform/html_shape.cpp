/*
 * Estimates how deeply an HTML text nests without building a tree. MeasureHtml goes from one '<'
 * to the next, skips comments and declarations, and keeps a stack of the elements still open. A
 * start tag first pops what it implicitly ends, then is pushed or, if it can hold no elements,
 * only counted; an end tag pops down to its match. The list predicates steer these choices and
 * compare with lower-case names, so tag names are lowered as they are read.
 */
#include "platform/html_shape.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace plat {
namespace {

bool IsHeading(std::string_view n) { return n.size() == 2 && n[0] == 'h' && n[1] >= '1' && n[1] <= '6'; }

bool In(std::string_view name, std::initializer_list<std::string_view> set) {
    return std::find(set.begin(), set.end(), name) != set.end();
}

bool IsVoid(std::string_view n) {
    return In(n, {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "image", "img", "input",
                  "keygen", "link", "meta", "param", "source", "track", "wbr"});
}

// Elements whose content is text up to their own end tag.
// (noscript is left out: without scripting its content is markup.)
bool IsRawText(std::string_view n) {
    return In(n, {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes"});
}

// Inside svg or math these end the foreign content and are taken as HTML again.
bool BreaksOutOfForeign(std::string_view n) {
    return IsHeading(n) ||
           In(n, {"b",      "big",    "blockquote", "body", "br",    "center", "code", "dd",  "div",   "dl",
                  "dt",     "em",     "embed",      "font", "head",  "hr",     "i",    "img", "li",    "listing",
                  "menu",   "meta",   "nobr",       "ol",   "p",     "pre",    "ruby", "s",   "small", "span",
                  "strong", "strike", "sub",        "sup",  "table", "tt",     "u",    "ul",  "var"});
}

// Foreign elements whose children are HTML.
bool IsIntegrationPoint(std::string_view n) {
    return In(n, {"foreignobject", "desc", "title", "annotation-xml", "mi", "mo", "mn", "ms", "mtext"});
}

// Start tags that end an open <p>.
bool ClosesP(std::string_view n) {
    return In(n,
              {"address",  "article",    "aside",  "blockquote", "center",  "details", "dialog", "dir",  "div",  "dl",
               "fieldset", "figcaption", "figure", "footer",     "form",    "h1",      "h2",     "h3",   "h4",   "h5",
               "h6",       "header",     "hgroup", "hr",         "li",      "dd",      "dt",     "main", "menu", "nav",
               "ol",       "p",          "pre",    "section",    "summary", "table",   "ul"});
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

struct Open {
    std::string name;
    bool foreign;  // an svg or math element: there "/>" really closes
};
using Stack = std::vector<Open>;

// Closes the nearest open element named in `names` unless one in `stops` lies above it.
void CloseOpen(Stack& stack, std::initializer_list<std::string_view> names,
               std::initializer_list<std::string_view> stops) {
    // Walks from the innermost element outwards. With ul, li, b open, a new li finds li at index 1
    // and the resize leaves just ul, so b goes too. With ul, li, ul open, the inner ul is a stop
    // and nothing closes.
    for (size_t i = stack.size(); i-- > 0;) {
        if (In(stack[i].name, names)) {
            stack.resize(i);
            return;
        }
        if (In(stack[i].name, stops)) return;
    }
}

// Runs before the new element is pushed, so that it lands at its real depth. The stops keep a
// nested structure apart from the outer one: a td in an inner table must not end the td that holds
// that table.
void ImpliedEnds(Stack& stack, std::string_view name) {
    if (ClosesP(name))
        CloseOpen(stack, {"p"}, {"table", "td", "th", "caption", "button", "html", "marquee", "object", "applet"});
    if (name == "li") CloseOpen(stack, {"li"}, {"ul", "ol", "menu", "table", "td", "th"});
    if (name == "dt" || name == "dd") CloseOpen(stack, {"dt", "dd"}, {"dl", "table", "td", "th"});
    if (name == "tr") CloseOpen(stack, {"tr"}, {"table"});
    if (name == "td" || name == "th") CloseOpen(stack, {"td", "th"}, {"tr", "table"});
    if (In(name, {"thead", "tbody", "tfoot"})) CloseOpen(stack, {"thead", "tbody", "tfoot"}, {"table"});
    if (name == "option" || name == "optgroup") CloseOpen(stack, {"option"}, {"select", "table"});
    if (name == "optgroup") CloseOpen(stack, {"optgroup"}, {"select", "table"});
    // No stops here: the nearest open element of the same name closes, whatever lies above it.
    if (name == "a" || name == "nobr" || name == "button") CloseOpen(stack, {name}, {});
    // Only the innermost element matters: an h2 directly in an h1 replaces it, but with a div
    // between them it nests.
    if (IsHeading(name) && !stack.empty() && IsHeading(stack.back().name)) stack.pop_back();
}

// Finds the end of a tag starting at `at` (just after its name): the index of its '>', or npos.
size_t TagEnd(std::string_view s, size_t at, bool* selfClosing) {
    // A quote opens a value only after '=', with spaces allowed between. The '>' in title="a>b" is
    // then passed over, while a stray quote elsewhere is an ordinary character.
    bool afterEquals = false;
    for (size_t i = at; i < s.size(); ++i) {
        char c = s[i];
        if (c == '>') {
            *selfClosing = i > at && s[i - 1] == '/';
            return i;
        }
        if (afterEquals && (c == '"' || c == '\'')) {
            size_t close = s.find(c, i + 1);
            if (close == std::string_view::npos) return close;
            i = close;
            afterEquals = false;
        } else if (c == '=') {
            afterEquals = true;
        } else if (!IsSpace(c)) {
            afterEquals = false;
        }
    }
    return std::string_view::npos;
}

// Only the text is lowered, so `what` must already be in lower case.
size_t FindNoCase(std::string_view s, std::string_view what, size_t from) {
    for (size_t i = from; i + what.size() <= s.size(); ++i) {
        size_t k = 0;
        while (k < what.size() && Lower(s[i + k]) == what[k]) ++k;
        if (k == what.size()) return i;
    }
    return std::string_view::npos;
}

}  // namespace

HtmlShape MeasureHtml(std::string_view s, size_t stopDepth) {
    HtmlShape shape;
    Stack stack;
    auto note = [&](size_t depth) { shape.depth = std::max(shape.depth, depth); };
    size_t i = 0;
    // Depth is noted for each start tag and a tag adds at most one level, so an early stop leaves
    // exactly stopDepth + 1 and the stack never grows past that.
    while (i < s.size() && shape.depth <= stopDepth) {
        size_t lt = s.find('<', i);
        if (lt == std::string_view::npos || lt + 1 >= s.size()) break;
        char c = s[lt + 1];
        if (s.compare(lt + 1, 3, "!--") == 0) {
            // "<!-->" is a whole comment, and "--!>" ends one too.
            size_t end = std::min(s.find("-->", lt + 2), s.find("--!>", lt + 4));
            // The two endings differ in length, so the '>' is searched for from the ending found.
            // For the shortest comment, starting at 0, the ending is at 2, its '>' at 4, and
            // scanning resumes at 5. An unclosed comment takes the rest.
            i = end == std::string_view::npos ? s.size() : s.find('>', end) + 1;
            continue;
        }
        if (c == '!' || c == '?') {
            size_t end = s.find('>', lt + 2);
            i = end == std::string_view::npos ? s.size() : end + 1;
            continue;
        }
        bool endTag = c == '/';
        size_t at = lt + (endTag ? 2 : 1);
        if (at >= s.size() || !((s[at] >= 'a' && s[at] <= 'z') || (s[at] >= 'A' && s[at] <= 'Z'))) {
            i = lt + 1;  // a '<' that opens no tag is text
            continue;
        }
        std::string name;
        while (at < s.size() && !IsSpace(s[at]) && s[at] != '/' && s[at] != '>') name += Lower(s[at++]);
        bool selfClosing = false;
        size_t gt = TagEnd(s, at, &selfClosing);
        if (gt == std::string_view::npos) break;
        i = gt + 1;
        if (endTag) {
            // An end tag without an open match changes nothing; otherwise everything opened since
            // the match closes with it.
            for (size_t k = stack.size(); k-- > 0;)
                if (stack[k].name == name) {
                    stack.resize(k);
                    break;
                }
            continue;
        }
        ++shape.elements;
        bool inForeign = !stack.empty() && stack.back().foreign && !IsIntegrationPoint(stack.back().name);
        // With svg and g open, a div pops both and is then placed as HTML in whatever held the
        // svg.
        if (inForeign && BreaksOutOfForeign(name)) {
            while (!stack.empty() && stack.back().foreign) stack.pop_back();
            inForeign = false;
        }
        bool foreign = inForeign || name == "svg" || name == "math";
        if (!foreign) ImpliedEnds(stack, name);
        // A self-closed path inside svg is a leaf, but a self-closed div stays open as in HTML. A
        // leaf is not pushed, hence the + 1 for its own level.
        if ((foreign && selfClosing) || (!foreign && IsVoid(name))) {
            note(stack.size() + 1);
            continue;
        }
        if (!foreign && name == "plaintext") {
            note(stack.size() + 1);
            break;
        }
        if (!foreign && IsRawText(name)) {
            note(stack.size() + 1);
            // Markup inside raw text must not count, so scanning resumes after the end tag, or
            // finishes if there is none.
            size_t close = FindNoCase(s, "</" + name, i);
            size_t end = close == std::string_view::npos ? close : s.find('>', close);
            i = end == std::string_view::npos ? s.size() : end + 1;
            continue;
        }
        stack.push_back({std::move(name), foreign});
        note(stack.size());
    }
    return shape;
}

}  // namespace plat
