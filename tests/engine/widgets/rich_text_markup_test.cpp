/*
 * Checks how rich text markup becomes view elements and how outside text is escaped so that it
 * prints literally. The runtime tests append markup to a view and read its element chain back as
 * one string, or compare escaped bytes and printed text directly. Compile-time assertions guard
 * the Markup type between the two: a literal or the result of an escape or builder function
 * becomes a Markup, a plain string or pointer does not. The halves depend on each other, since
 * escaping protects a reader only if unescaped text cannot reach it.
 */
#include <string>
#include <vector>
#include "engine/core/scene_object.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/button.h"
#include "engine/widgets/dialog_box.h"
#include "engine/widgets/label.h"
#include "engine/widgets/labelled_object_holder.h"
#include "engine/widgets/progress_bar.h"
#include "engine/widgets/rich_text_markup.h"
#include "engine/widgets/rich_text_view.h"
#include "engine/widgets/text_button.h"
#include "rich_text_fixture.h"
#include "support/outside_text.h"
#include "support/test_markup.h"

#include <type_traits>

namespace {

// Header of a run in the expected strings: colour, size, face and style bits in hex, repeated
// where the format changes. Red is the low byte of the colour, so decimal 255 gives 0000ff and
// color=ff8000 gives 0080ff. Style bits add up: b is 80 and i is 10, together 90, and u adds 20 to
// make b0.
const char* const kDefault = "[010101|14|宋体|0]";

struct MarkupCase {
    const char* name;
    std::string input;
    uint32_t flags;
    std::string expected;
};

// One table of markup -> element chain (flags are added to the view's own).
std::vector<MarkupCase> MarkupCases() {
    // Rows that start with d expect the default format at the first printed character. An unknown
    // tag prints with its brackets and changes nothing, whereas a known tag with a missing picture
    // or a size below one disappears without effect.
    const std::string d = kDefault;
    const std::string longFace(40, 'a');
    return {
        {"plain", "ab", 0, d + "ab"},
        {"decimal colour then reset", "<c=255>x<>y", 0, "[0000ff|14|宋体|0]x" + d + "y"},
        {"reset goes to the colour at append", "<c=255>a<c=65280>b<>c", 0,
         "[0000ff|14|宋体|0]a[00ff00|14|宋体|0]b" + d + "c"},
        {"hex colour", "<color=ff8000>x", 0, "[0080ff|14|宋体|0]x"},
        {"short hex colour reads no further", "<color=f>x", 0, "[0000f0|14|宋体|0]x"},
        {"letter colour", "#rx", 0, "[0000ff|14|宋体|0]x"},
        {"unknown colour letter prints", "#ax", 0, d + "#ax"},
        {"hash and two digits print", "#12x", 0, d + "#12x"},
        {"escapes", "##a#<b#>c#/", 0, d + "#a<b>c/"},
        {"colour not a number is black", "<c=x>y", 0, "[000000|14|宋体|0]y"},
        {"size", "<size=20>x", 0, "[010101|20|宋体|0]x"},
        {"size capped", "<size=5000>x", 0, "[010101|1000|宋体|0]x"},
        {"size below one ignored", "<size=-3>x", 0, d + "x"},
        {"face and size", "<face=黑体;size=16>x", 0, "[010101|16|黑体|0]x"},
        {"long face cut to 31 bytes", "<face=" + longFace + ">x", 0, "[010101|14|" + std::string(31, 'a') + "|0]x"},
        {"styles", "<e=b,e=i>x<e=u>y", 0, "[010101|14|宋体|90]x[010101|14|宋体|b0]y"},
        {"several keywords in one tag", "<c=255,e=b>x", 0, "[0000ff|14|宋体|80]x"},
        {"notify consumes the tag", "<c=255,notify>x", 0, d + "x"},
        {"unclosed tag prints", "<c=255", 0, d + "<c=255"},
        {"unknown tag prints", "<foo>x", 0, d + "<foo>x"},
        {"escape does not close a tag", "<c=255#>x>y", 0, "[0000ff|14|宋体|0]x>y"},
        {"empty picture value prints", "<z=>", 0, d + "<z=>"},
        {"missing picture consumed", "<z=no_such_picture>x", 0, d + "x"},
        {"colour tag wins over object tag", "<c=255,z=pic>x", 0, "[0000ff|14|宋体|0]x"},
        {"link disabled shows text", "<url_text=http://a.cn,b>", 0, d + "b"},
        {"link with one field prints", "<url_text=a>", RICHTEXT_FLAG_LINKS, d + "<url_text=a>"},
        {"link", "<url=http://a.cn;b>", RICHTEXT_FLAG_LINKS, "[ff0000|14|宋体|2020]http://a.cn"},
        {"keyword inside a link value is no key", "<url=c=5>x", RICHTEXT_FLAG_LINKS,
         "[ff0000|14|宋体|2020]c=5" + d + "x"},
        {"keyword inside a face name is no key", "<face=bold>x", 0, "[010101|14|bold|0]x"},
        {"button without links prints", "<url_btn=http://a.cn,pic>", 0, d + "<url_btn=http://a.cn,pic>"},
        {"url_load without the flag prints", "<url_load=a,b>", 0, d + "<url_load=a,b>"},
        {"url_load refused by the base hook prints", "<url_load=a,b>", RICHTEXT_FLAG_URL_LOAD, d + "<url_load=a,b>"},
        {"carriage return skipped", "a\r\nb", 0, d + "a\nb"},
        {"gbk pair and 0x80", "中\x80", 0, d + "中\x80"},
        {"cut lead byte at the end dropped", std::string("a\xb0"), 0, d + "a"},
        {"cut lead byte after a hash", std::string("#\xb0"), 0, d + "#"},
    };
}

}  // namespace

TEST_F(RichTextTest, MarkupTable) {
    for (const MarkupCase& c : MarkupCases()) {
        SCOPED_TRACE(c.name);
        RichTextView* v = MakeView(600, 100, RICHTEXT_FLAG_FOLLOW | c.flags);
        v->AppendText(TestMarkup(c.input));
        EXPECT_EQ(Describe(v), c.expected);
        // The format never carries over into the next text.
        v->Clear();
        v->AppendText("z");
        EXPECT_EQ(Describe(v), std::string(kDefault) + "z");
    }
}

TEST_F(RichTextTest, LinkElementsAreBoundToTheirLinkObject) {
    RichTextView* v = MakeView(300, 100, RICHTEXT_FLAG_FOLLOW | RICHTEXT_FLAG_LINKS);
    v->AppendText("x<url_text=http://a.cn,ab>y");
    TextElement* a = Nth(v, 1);
    TextElement* b = Nth(v, 2);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->flags & RICHTEXT_ELEM_LINK_START);
    EXPECT_TRUE(b->flags & RICHTEXT_ELEM_LINK_END);
    // The lookup must work from the last element of the link as well, while y, directly behind it,
    // belongs to no link.
    TextLink* link = v->FindLinkObject(b);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetTarget(), "http://a.cn");
    EXPECT_EQ(v->LinkFromStart(a), link);
    EXPECT_EQ(v->FindLinkObject(Nth(v, 3)), nullptr);
}

TEST_F(RichTextTest, UnknownFacesNeverOverwriteAnEntryInUse) {
    RichTextView* v = MakeView(900, 100, RICHTEXT_FLAG_FOLLOW);
    std::string text;
    // Each tag names a new face and prints a single x, so element i belongs to face Fi and one
    // index serves for both.
    for (int i = 0; i < 25; ++i) text += "<face=F" + std::to_string(i) + ">x";
    v->AppendText(TestMarkup(text));
    int i = 0;
    for (TextElement* e = v->GetHead(); e; e = e->next, ++i) {
        SCOPED_TRACE(i);
        // After Clear two faces are counted: 18 unknown ones fit, the rest take the default face.
        if (i < 18)
            EXPECT_STREQ(e->font, ("F" + std::to_string(i)).c_str());
        else
            EXPECT_STREQ(e->font, "宋体");
    }
    // Two counted faces and 18 new ones make 20; F18 to F24 must not raise the count further.
    EXPECT_EQ(v->GetFontNameCount(), RICHTEXT_MAX_FACES);
}

TEST_F(RichTextTest, EscapedOutsideTextPrintsAsItIs) {
    struct Case {
        const char* name;
        std::string input;
        std::string escaped;
        std::string shown;
    };
    // The escape puts a hash before each hash and each angle bracket: #r#12## holds four hashes
    // and becomes ##r##12####, which holds eight.
    const Case cases[] = {
        {"plain", "abc", "abc", "abc"},
        {"tag", "<c=255>red", "#<c=255#>red", "<c=255>red"},
        {"reset", "<>", "#<#>", "<>"},
        {"hash forms", "#r#12##", "##r##12####", "#r#12##"},
        {"object tag", "<z=face>", "#<z=face#>", "<z=face>"},
        {"gbk", "中<文>", "中#<文#>", "中<文>"},
        {"cut lead byte dropped", std::string("a\xb0"), "a", "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TestText(EscapeRichText(c.input)), c.escaped);
        RichTextView* v = MakeView(600, 100, RICHTEXT_FLAG_FOLLOW | RICHTEXT_FLAG_LINKS);
        // Inside a line built by a caller the text keeps the caller's format.
        v->AppendText("<c=255>" + EscapeRichText(c.input) + "<>");
        EXPECT_EQ(Text(v), c.shown);
        for (TextElement* e = v->GetHead(); e; e = e->next) EXPECT_EQ(e->color, 0x0000ffu);
    }
}

// A Chinese character takes two GBK bytes. A limit of 3 would split 中 after ab, so the character
// is left out whole, while 4 has room for it. A lone lead byte at the end is dropped even though
// the limit of 10 is not reached.
TEST(RichTextMarkup, CutsOnCharacterBoundaries) {
    EXPECT_EQ(CutRichText("ab中文", 3), "ab");
    EXPECT_EQ(CutRichText("ab中文", 4), "ab中");
    EXPECT_EQ(CutRichText(std::string("ab\xb0"), 10), "ab");
    EXPECT_EQ(CutRichText("abc", 0), "");
}

// Outside text becomes markup only through the escape: no other way from a string compiles.
static_assert(!std::is_convertible_v<std::string, Markup>);
static_assert(!std::is_constructible_v<Markup, std::string>);
// Literals still pass, as in the AppendText calls above, because they are arrays and not pointers.
static_assert(!std::is_constructible_v<Markup, const char*>);

// Escaped text never turns back into a string, where the next reader would escape it again: no
// way from a Markup to its bytes compiles outside the surfaces, the views and the walk.
template <typename T>
concept GivesCStr = requires(const T& m) {
    // In these concepts an expression that does not compile makes the result false instead of
    // stopping the build, so the absence of an operation can be asserted.
    m.c_str();
};
template <typename T>
concept GivesStr = requires(const T& m) {
    m.str();
};
template <typename T>
concept GivesBytes = requires(const T& m) {
    MarkupBytes::Of(m);
};
static_assert(GivesCStr<std::string> && !GivesCStr<Markup>);
static_assert(!GivesStr<Markup> && !GivesBytes<Markup>);
static_assert(!std::is_constructible_v<std::string, Markup> && !std::is_constructible_v<std::string_view, Markup>);
static_assert(!std::is_convertible_v<Markup, const char*>);
// Nor is a Markup escaped again or joined to a string.
template <typename T>
concept Escapable = requires(const T& t) {
    EscapeRichText(t);
    EscapeName(t);
};
template <typename T>
concept JoinsAString = requires(std::string& s, const T& t) {
    s += t;
};
static_assert(Escapable<std::string> && !Escapable<Markup>);
static_assert(JoinsAString<std::string> && !JoinsAString<Markup>);

// What a markup prints is plain text again: escapes read, tags gone.
TEST(MarkupEscape, PrintedTextReadsTheEscapesOnce) {
    for (const std::string& text : {outside::kName, outside::kText, std::string("A#1")})
        EXPECT_EQ(PrintedText(EscapeRichText(text)), text);
    EXPECT_EQ(PrintedText("<c=255>red<>#r"), "red");
}

// A literal is read whole when the program is built: a char array filled at run time is none.
char g_filledAtRunTime[16];
constexpr char kWritten[] = "<c=255>";
// Taking the array by reference keeps its length. A template argument must be a constant, which
// forces the Markup constructor to run during compilation; the comma then drops its result and
// leaves true. The contents of g_filledAtRunTime are not constant, so reading them makes the
// concept false.
template <auto& Text>
concept LiteralMarkup = requires {
    typename std::bool_constant<(Markup(Text), true)>;
};
static_assert(LiteralMarkup<kWritten>);
static_assert(!LiteralMarkup<g_filledAtRunTime>);

// A format is a literal, never a Markup: escaped outside text may hold a '%' the formatter reads.
template <typename F>
concept FormatsWith = requires(const F& format) {
    FormatMarkup(format, 1);
};
static_assert(FormatsWith<MarkupFormat>);
// A Markup is refused only in the format position; as an argument for %s it is accepted, as a test
// further down shows.
static_assert(!FormatsWith<Markup>);
static_assert(!FormatsWith<std::string>);
static_assert(!FormatsWith<const char*>);

// Every reader of markup takes a Markup: a plain string does not compile.
template <typename T>
concept ReadByAReader = requires(T t, SurfaceEntity& s, Label& l, TextButton& b, DialogBox& d, Button& pb,
                                 ProgressBar& p, SceneObject& o, LabeledObjectHolder& h) {
    s.DrawTextAt(0, 0, t);
    s.DrawTextCentred(0, 0, t);
    s.DrawWrappedText(t, 0);
    s.DrawFittedText(t, 0, 0, 0);
    s.MeasureText(t, 0);
    s.ResizeToText(t, 0);
    l.SetText(t, 0);
    b.SetCaption(t);
    d.SetTitle(t);
    pb.DrawCaption(t, 0, 0);
    p.SetCaption(t, 0, 0);
    o.ShowSystemBoard(t, 0);
    h.DrawLabel(t, 0, 0);
};
// This assertion proves that each listed call takes a Markup. The two below it need just one
// refused call to hold.
static_assert(ReadByAReader<const Markup&>);
static_assert(!ReadByAReader<const char*>);
static_assert(!ReadByAReader<std::string>);
template <typename T>
concept ReadAsOne = requires(T t, SurfaceEntity& s) {
    s.DrawTextAt(0, 0, t);
};
template <typename T>
concept ReadByAView = requires(T t, RichTextView& v) {
    v.AppendText(t);
};
template <typename T>
concept FreedByAView = requires(T t, RichTextView& v) {
    v.AppendTextAndFree(t);
};
static_assert(!ReadAsOne<char*> && !ReadByAView<const char*> && !FreedByAView<char*>);

TEST(MarkupEscape, EveryTextFullOfTagsAndLinksShowsAsTyped) {
    // The entry a# matters because the closing reset follows it directly: with a single hash, that
    // hash would escape the bracket and the reset would print instead of acting.
    const std::string texts[] = {
        outside::kName,
        outside::kText,
        "<url_text=http://e.cn/,点我><url_load=a,b,c><url_btn=a,b><z=pic><m=ovf财神>",
        "#r#b#12#/#<#>##<><>#",
        "<c=255,e=b,s=240>大<>字<color=ff0000>红<size=40>",
        "a#",
        "#中文",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const Markup line = "<c=255>" + EscapeRichText(text) + "<>";
        // The read separates printed text from tags that took effect, so a tag that acts without
        // printing anything is noticed too.
        const outside::RichRead read(TestText(line));
        EXPECT_EQ(read.printed, text);
        EXPECT_EQ(read.live, (std::vector<std::string>{"c=255", "<>"}));
        EXPECT_EQ(outside::SurfacePrinted(TestText(EscapeRichText(text))), outside::NoBlanks(text));
    }
}

TEST(MarkupEscape, FormatsFacesAndLinksKeepTheirParts) {
    EXPECT_EQ(TestText(FormatMarkup("%s=%d", EscapeRichText("<a>"), 5)), "#<a#>=5");
    // A typed face stays a face; anything else of five bytes is escaped.
    EXPECT_EQ(TestText(ChatFaceMarkup("#\xB4\xF3\xD0\xA6")), "#\xB4\xF3\xD0\xA6");
    // Five bytes led by a hash like the face above, but not two double-byte characters. The hash
    // becomes ##, the bracket #< and c=1 stays, which gives ###<c=1.
    EXPECT_EQ(TestText(ChatFaceMarkup("#<c=1")), "###<c=1");
    EXPECT_EQ(TestText(LinkTextMarkup("/tmp/shots", "folder").value()), "<url_text=/tmp/shots,folder>");
    // Comma and semicolon separate the fields of a link tag, and brackets and hashes are markup
    // themselves. A target that contains one of them, or an empty target, therefore yields no
    // value.
    for (const char* target : {"/tmp/a,b", "/tmp/<c=1>", "/tmp/#r", "", "/tmp/a;b"})
        EXPECT_FALSE(LinkTextMarkup(target, "folder").has_value()) << target;
}
