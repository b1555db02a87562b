/*
 * Feeds small HTML strings to plat::MeasureHtml and compares the deepest nesting and the number of
 * elements it reports with counts worked out by hand. One table covers how tags open, close and
 * imply each other, including comments, script text and svg. A second test checks the depth limit
 * given as the second argument, and input that ends in the middle of a tag.
 */
#include "platform/html_shape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

struct ShapeCase {
    const char* name;
    std::string html;
    size_t depth;
    size_t elements;
};

TEST(HtmlShapeTest, CountsTheNestingTheParserWillBuild) {
    // Depth is the most elements open at once, while elements counts each one opened. The 400
    // table rows give 1 + 400 * 3 = 1201 elements but only table, tr and td are open together, so
    // the depth is 3. In "<div><b><i>x</div><p>" the end tag closes all three, so p is the fourth
    // element at depth 1.
    const ShapeCase cases[] = {
        {"closed divs", "<div><div><p>x</p></div></div>", 3, 3},
        {"void elements hold nothing", Repeat("<br><img src=a.png><hr><input>", 50), 1, 200},
        {"a new item ends the open one", "<ul>" + Repeat("<li>item", 500) + "</ul>", 2, 501},
        {"a block ends an open paragraph", Repeat("<p>text", 500) + "<div>x</div>", 1, 501},
        {"rows and cells end the open ones", "<table>" + Repeat("<tr><td>a<td>b", 400) + "</table>", 3, 1201},
        {"definition terms", "<dl>" + Repeat("<dt>a<dd>b", 300) + "</dl>", 2, 601},
        {"options", "<select>" + Repeat("<option>a", 300) + "</select>", 2, 301},
        {"a link ends the open link", Repeat("<a href=x>y", 300), 1, 300},
        {"script text is not markup", "<script>" + Repeat("<div>", 1000) + "</script><p>x", 1, 2},
        {"comments are not markup", "<!--" + Repeat("<div>", 1000) + "--><p>x", 1, 1},
        {"an empty comment ends at once", "<!-->" + Repeat("<div>", 40) + "-->", 40, 40},
        {"a comment ended by --!>", "<!-- a --!>" + Repeat("<div>", 40) + "-->", 40, 40},
        {"noscript content is markup", "<noscript>" + Repeat("<div>", 40), 41, 41},
        {"script inside svg is markup", "<svg><script>" + Repeat("<g>", 40), 42, 42},
        {"a div breaks out of svg and nests", "<svg>" + Repeat("<div/>", 40), 40, 41},
        {"html inside foreignObject", "<svg><foreignObject>" + Repeat("<span/>", 40), 42, 42},
        {"quoted attributes may hold '>'", "<div title=\"a>b\"><span>x</span></div>", 2, 2},
        {"self-closing works inside svg only", "<svg>" + Repeat("<path d='M0'/>", 300) + "</svg>", 2, 301},
        {"a self-closed div still opens", Repeat("<div/>", 40), 40, 40},
        {"unclosed spans nest", Repeat("<span>", 40), 40, 40},
        {"a stray end tag closes nothing", "<div><div></span>x", 2, 2},
        {"an end tag closes what lies above it", "<div><b><i>x</div><p>", 3, 4},
        {"text with a lone <", "a < b <3 <>", 0, 0},
    };
    for (const ShapeCase& c : cases) {
        // The limit of 1000 is far above the deepest case here, 42, so it never cuts a count
        // short.
        plat::HtmlShape shape = plat::MeasureHtml(c.html, 1000);
        EXPECT_EQ(shape.depth, c.depth) << c.name;
        EXPECT_EQ(shape.elements, c.elements) << c.name;
    }
}

TEST(HtmlShapeTest, StopsOnceTooDeep) {
    std::string deep = Repeat("<div>", 100000) + Repeat("</div>", 100000);
    // Measuring stops one level past the limit: 257 for a limit of 256 tells a caller that the
    // input is too deep, not how deep it is.
    EXPECT_EQ(plat::MeasureHtml(deep, 256).depth, 257u);
    EXPECT_EQ(plat::MeasureHtml(Repeat("<b><i>", 50000), 256).depth, 257u);
    // Cut input never reads past its end.
    for (const char* cut : {"<", "<div", "<div title=\"x", "<!--", "</", "<script>", "<script></scr", "<!doctype"})
        EXPECT_LE(plat::MeasureHtml(cut, 256).depth, 1u) << cut;
}

}  // namespace
