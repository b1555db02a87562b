/*
 * Reads rich text, a byte string in which '#' escapes and angle-bracket tags sit among printable
 * characters, and derives other forms of it. One walker scans the string and hands each piece to a
 * sink, whose return value says how far a character reaches or whether a tag was understood. The
 * sinks here rebuild the text without links or gather only what prints, and both share the tag
 * readers, so they agree on what counts as a tag. Walker and sink share one position, owned by the
 * sink. The functions at the end stand apart from the walk: they measure and shorten a plain line,
 * and split a simpler colour markup into runs.
 */
#include "engine/widgets/rich_text_markup.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include "engine/kernel/text_values.h"
#include "platform/textcodec.h"

std::string CutRichText(const std::string& text, size_t maxBytes) {
    return text.substr(0, plat::GbkFitLength(text, maxBytes));
}

void WalkRichText(const char* text, RichTextSink& sink) {
    // A reference into the sink, not a copy: during a hook it still marks where the current tag
    // starts, which LinkStripper relies on, and a hook may move it.
    size_t& pos = sink.WalkPosition();
    const size_t len = std::strlen(text);
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    while (pos < len && text[pos] != 0) {
        const char* p = text + pos;
        const char c = *p;
        if (c == '#') {
            // Reading ahead stays inside the string: p[1] is at worst the terminator, and p[2] is
            // read only once p[1] is a digit.
            const char n1 = p[1];
            if (n1 == '#' || n1 == '<' || n1 == '>' || n1 == '/') {
                // Stepping over the '#' first makes the next byte reach WalkChar as plain text, so
                // "#<" gives a literal '<' that opens no tag.
                pos += 1;
                pos += static_cast<size_t>(sink.WalkChar(text + pos));
            } else if (isDigit(n1) && isDigit(p[2])) {
                pos += static_cast<size_t>(sink.WalkChar(p));
            } else if (isLetter(n1)) {
                // The two bytes include the '#', so "#r" arrives whole and ReadRichTextTag finds
                // the colour letter behind it. A refused pair goes to WalkChar from the '#'.
                if (sink.WalkTag(std::string(p, 2)))
                    pos += 2;
                else
                    pos += static_cast<size_t>(sink.WalkChar(p));
            } else if (len - pos >= 5) {
                if (sink.WalkObjectTag(std::string(p, 5)))
                    pos += 5;
                else
                    pos += static_cast<size_t>(sink.WalkChar(p));
            } else {
                pos += static_cast<size_t>(sink.WalkChar(p));
            }
        } else if (c == '<') {
            // The first '>' closes the tag, so tags do not nest. GBK second bytes start at 0x40,
            // so neither bracket can be half of a character.
            const char* close = std::strchr(p + 1, '>');
            if (!close) {
                pos += static_cast<size_t>(sink.WalkChar(p));
            } else if (close == p + 1) {
                sink.WalkReset();
                pos += 2;
            } else {
                std::string inner(p + 1, static_cast<size_t>(close - p - 1));
                // Worked out from the text before the hooks run, so an accepted tag ends just past
                // its '>' even if a hook moved the position.
                const size_t after = static_cast<size_t>(close - text) + 1;
                // The object reader is asked only when the text reader refuses: "c=5;z=a" is a
                // colour tag and its picture key is never read. If both refuse, the '<' goes to
                // WalkChar, and a tag further inside can still be found.
                if (sink.WalkTag(inner) || sink.WalkObjectTag(inner))
                    pos = after;
                else
                    pos += static_cast<size_t>(sink.WalkChar(p));
            }
        } else if (c == '\r') {
            // Skipped without telling the sink. LinkStripper still copies it with the next kept
            // bytes, while PrintedChars loses it.
            pos += 1;
        } else {
            pos += static_cast<size_t>(sink.WalkChar(p));
        }
        if (pos > len) pos = len;  // a hook that moved the position past the end
    }
}

namespace {

// Copies what the walk reads, leaving out the link tags. Recognition answers as the view's do, so
// the walk here takes the same path as the view's; a tag's bytes are known from where it starts:
// "<inner>" or a '#' form of inner's length.
class LinkStripper : public RichTextSink {
public:
    explicit LinkStripper(const char* text) : m_text(text) {}

    int WalkChar(const char* p) override {
        const size_t at = static_cast<size_t>(p - m_text);
        // At least one byte, or the walk would stay on the same character for ever.
        const int n = std::max(RichCharBytes(p), 1);
        // A '<' never closed that names a link would open one if more text ever followed:
        // nothing of it is kept. (An escaped one comes with its '#' not yet copied.)
        const bool escaped = at > 0 && m_text[at - 1] == '#' && m_copied < at;
        // The test on m_copied tells an escape from a finished "##". In "#<url" the '<' is at 1
        // with nothing copied, so it is escaped. In "##<url" the second '#' was already copied up
        // to 2, so the '<' at 2 is not.
        if (*p == '<' && !escaped && !std::strchr(p, '>') && HoldsLink(p + 1)) {
            Keep(at);
            // Marking the whole text as copied turns every later Keep into a no-op, so the walk
            // can run on without adding anything.
            m_copied = std::strlen(m_text);
        }
        Keep(at + static_cast<size_t>(n));  // an escape's '#' and skipped bytes come along
        return n;
    }
    int WalkTag(const std::string& inner) override {
        // Tested before recognition, so a bracketed tag that holds a link word is dropped even if
        // no reader would accept it.
        if (IsLink(inner)) return Drop(inner);
        return Keep(inner, ReadRichTextTag(inner, INT32_MAX, false).recognised);
    }
    int WalkObjectTag(const std::string& inner) override {
        if (IsLink(inner)) return Drop(inner);
        return Keep(inner, ReadRichObjectTag(inner).kind != RichObjectKind::None);
    }
    // Nothing to do: the "<>" stays pending and is copied by the next Keep or by Finish.
    void WalkReset() override {}
    size_t& WalkPosition() override { return m_pos; }

    std::string Finish() {
        // Flushes what no hook has copied yet, such as a trailing '\r' or "<>". The result is
        // moved out, so call this once, after the walk.
        Keep(std::strlen(m_text));
        return std::move(m_out);
    }

private:
    // Only tags in angle brackets can carry a link; '#' forms are at most five bytes.
    bool IsLink(const std::string& inner) const { return m_text[m_pos] == '<' && HoldsLink(inner); }
    // "url" or "e=l" (the chat pane links the text up to the next "<>") anywhere, in any case: also
    // inside a value such as "face=lucida", which a reader taking the tag apart loosely sees as "e=l".
    static bool HoldsLink(const std::string& text) {
        std::string lower(text);
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return lower.find("url") != std::string::npos || lower.find("e=l") != std::string::npos;
    }
    // A '#' form already counts its '#' in inner, while brackets are left out of it. At position
    // 4, "#r" ends at 6 and "<c=5>" ends at 9.
    size_t TagEnd(const std::string& inner) const { return m_pos + inner.size() + (m_text[m_pos] == '<' ? 2 : 0); }
    // The copied mark only moves forward, so no byte is written twice and a dropped span cannot
    // come back.
    void Keep(size_t end) {
        if (end > m_copied) m_out.append(m_text + m_copied, end - m_copied);
        if (end > m_copied) m_copied = end;
    }
    int Keep(const std::string& inner, bool recognised) {
        // A refused tag copies nothing here, because the walker offers the same bytes to the next
        // hook.
        if (recognised) Keep(TagEnd(inner));
        return recognised ? 1 : 0;
    }
    int Drop(const std::string& inner) {
        // Text before the tag is flushed first, then the mark jumps over the tag. In "ab<url=x>cd"
        // the tag starts at 2, "ab" is kept, the mark becomes 2 + 5 + 2 = 9, and copying resumes
        // at "cd".
        Keep(m_pos);
        m_copied = TagEnd(inner);
        return 1;
    }

    // Borrowed: the text must outlive the sink, and the walk must be given this same pointer,
    // since offsets are taken by subtracting it.
    const char* m_text;
    size_t m_pos = 0;
    // Every byte before this offset has been either written to m_out or dropped on purpose.
    size_t m_copied = 0;
    std::string m_out;
};

}  // namespace

namespace {

// Keeps the characters the walk prints; recognition answers as the views' do.
class PrintedChars : public RichTextSink {
public:
    int WalkChar(const char* p) override {
        const int n = std::max(RichCharBytes(p), 1);
        // An escape's '#' never gets here, as the walker has already passed it, so "#<" adds just
        // "<".
        printed.append(p, static_cast<size_t>(n));
        return n;
    }
    int WalkTag(const std::string& inner) override { return ReadRichTextTag(inner, INT32_MAX, false).recognised; }
    int WalkObjectTag(const std::string& inner) override {
        return ReadRichObjectTag(inner).kind != RichObjectKind::None;
    }
    void WalkReset() override {}
    size_t& WalkPosition() override { return m_pos; }

    std::string printed;

private:
    size_t m_pos = 0;
};

}  // namespace

std::string PrintedText(const Markup& markup) {
    PrintedChars chars;
    WalkRichText(MarkupBytes::Of(markup), chars);
    // The explicit move matters: returning a member of a local object would otherwise copy it.
    return std::move(chars.printed);
}

Markup LinkFreeMarkup(const std::string& text) { return Markup(StripRichTextLinks(text)); }

std::string StripRichTextLinks(const std::string& text) {
    LinkStripper stripper(text.c_str());
    WalkRichText(text.c_str(), stripper);
    return stripper.Finish();
}

size_t FindRichTagKey(const std::string& inner, const char* keyword) {
    // A key starts the tag or follows a separator, so "e=b" inside "face=bold" is no key.
    for (size_t at = inner.find(keyword); at != std::string::npos; at = inner.find(keyword, at + 1)) {
        // Matching is case-sensitive, and a rejected hit resumes the search one byte later. In
        // "c=5;e=b" the key "e=b" is accepted at 4 because a ';' stands before it.
        if (at == 0) return at;
        const char before = inner[at - 1];
        if (before == ',' || before == ';' || before == ' ' || before == '\t') return at;
    }
    return std::string::npos;
}

// The value runs to the next ';' or the end of the tag, so commas stay in it and can separate list
// fields. The found flag tells a missing key from an empty value, and may be null.
std::string RichTagValue(const std::string& inner, const char* keyword, bool* found) {
    size_t at = FindRichTagKey(inner, keyword);
    if (at == std::string::npos) {
        if (found) *found = false;
        return std::string();
    }
    if (found) *found = true;
    size_t start = at + std::strlen(keyword);
    size_t end = inner.find(';', start);
    if (end == std::string::npos) end = inner.size();
    return inner.substr(start, end - start);
}

namespace {

// The decimal number right after keyword (blanks and sign allowed), 0 when there is none.
int32_t NumberAfter(const std::string& inner, size_t at) { return ParseInt(inner.c_str() + at); }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Any other character counts as 0 instead of failing the whole colour.
    return 0;
}

bool NamedColour(char letter, uint32_t* colour) {
    // Colours keep red in the lowest byte, so 'r' is 0x0000FF and 'b' is 0xFF0000. An unknown
    // letter leaves *colour untouched.
    switch (letter) {
    case 'w':
    case 'W':
        *colour = 0xFFFFFF;
        return true;
    case 'b':
    case 'B':
        *colour = 0xFF0000;
        return true;
    case 'k':
    case 'K':
        *colour = 0x000000;
        return true;
    case 'r':
    case 'R':
        *colour = 0x0000FF;
        return true;
    case 'g':
    case 'G':
        *colour = 0x00FF00;
        return true;
    case 'y':
    case 'Y':
        *colour = 0x00FFFF;
        return true;
    default:
        return false;
    }
}

std::vector<std::string> Fields(const std::string& value) {
    std::vector<StringValue> list;
    SplitValueList(value.c_str(), list);
    std::vector<std::string> out;
    out.reserve(list.size());
    for (const StringValue& v : list) out.push_back(v.GetText());
    return out;
}

}  // namespace

// Keys are read independently, so one tag may set style, colour, size and face together. The
// exception is "notify", which returns at once and hides the rest. A tag left unrecognised is
// shown as text by the walker.
RichTextTag ReadRichTextTag(const std::string& inner, int32_t maxFontSize, bool allowUrlLoad) {
    RichTextTag t;
    if (FindRichTagKey(inner, "notify") != std::string::npos) {
        t.notify = true;
        t.recognised = true;
        return t;
    }
    // Styles add up: "e=b,e=u" gives 0x80 | 0x20 = 0xA0.
    if (FindRichTagKey(inner, "e=b") != std::string::npos) t.styleBits |= 0x80;
    if (FindRichTagKey(inner, "e=u") != std::string::npos) t.styleBits |= 0x20;
    if (FindRichTagKey(inner, "e=i") != std::string::npos) t.styleBits |= 0x10;
    if (t.styleBits) t.recognised = true;

    size_t at = FindRichTagKey(inner, "c=");
    if (at != std::string::npos) {
        t.hasColour = true;
        // The number is the packed colour itself: "c=255" is 0x0000FF, pure red.
        t.colour = static_cast<uint32_t>(NumberAfter(inner, at + 2));
        t.recognised = true;
    }
    at = FindRichTagKey(inner, "color=");
    if (at != std::string::npos) {
        // Exactly six bytes; bytes beyond the end of the tag count 0.
        uint32_t v[6] = {};
        for (size_t i = 0; i < 6 && at + 6 + i < inner.size(); ++i)
            v[i] = static_cast<uint32_t>(HexDigit(inner[at + 6 + i]));
        t.hasColour = true;
        // The digits come in red, green, blue order and are packed with red lowest: "FF8000"
        // becomes 0xFF | 0x80 << 8 = 0x0080FF.
        t.colour = (v[0] * 16 + v[1]) | (v[2] * 16 + v[3]) << 8 | (v[4] * 16 + v[5]) << 16;
        t.recognised = true;
    }
    // Serves both "#r" and "<#r>". Coming last, a named colour replaces one set by "c=" or
    // "color=".
    at = inner.find('#');
    if (at != std::string::npos && at + 1 < inner.size()) {
        uint32_t c = 0;
        if (NamedColour(inner[at + 1], &c)) {
            t.hasColour = true;
            t.colour = c;
            t.recognised = true;
        }
    }
    at = FindRichTagKey(inner, "size=");
    if (at != std::string::npos) {
        int32_t n = NumberAfter(inner, at + 5);
        if (n > maxFontSize) n = maxFontSize;
        if (n > 0xFFFF) n = 0xFFFF;  // element sizes are 16-bit
        // Set before the range check, so "size=0" is still consumed as a tag and changes no size.
        t.recognised = true;
        if (n >= 1) {
            t.hasSize = true;
            t.size = n;
        }
    }
    bool found = false;
    std::string v = RichTagValue(inner, "face=", &found);
    if (found) {
        t.hasFace = true;
        t.face = CutRichText(v, RICHTEXT_FACE_BYTES - 1);
        t.recognised = true;
    }
    // RichTagValue writes found on both outcomes, so the same flag can be reused for each key.
    v = RichTagValue(inner, "url=", &found);
    if (found) {
        t.hasUrl = true;
        t.url = v;
        t.recognised = true;
    }
    v = RichTagValue(inner, "url_text=", &found);
    if (found) {
        std::vector<std::string> f = Fields(v);
        // Target and shown text are both required; the hover text is optional. With fewer fields
        // this key does not make the tag recognised.
        if (f.size() >= 2) {
            t.hasUrlText = true;
            t.urlTarget = f[0];
            t.urlShown = f[1];
            if (f.size() >= 3) t.urlHover = f[2];
            t.recognised = true;
        }
    }
    if (allowUrlLoad) {
        v = RichTagValue(inner, "url_load=", &found);
        if (found) {
            std::vector<StringValue> list;
            SplitValueList(v.c_str(), list);
            if (list.size() >= 2) {
                t.hasUrlLoad = true;
                t.loadA = list[0].GetText();
                t.loadB = list[1].GetText();
                t.loadValue = list.size() >= 3 ? list[2].AsBool() : 0;
                if (list.size() >= 4) t.loadExtra = list[3].GetText();
            }
        }
    }
    return t;
}

RichObjectTag ReadRichObjectTag(const std::string& inner) {
    RichObjectTag t;
    static const struct {
        const char* keyword;
        RichObjectKind kind;
    } kinds[] = {
        {"z=", RichObjectKind::Picture}, {"m=", RichObjectKind::Animation}, {"url_btn=", RichObjectKind::LinkButton}};
    // Table order decides, not the order in the tag: "m=a;z=b" is a picture.
    for (const auto& k : kinds) {
        bool found = false;
        std::string v = RichTagValue(inner, k.keyword, &found);
        if (!found) continue;
        t.fields = Fields(v);
        // A key that is present with too few fields ends the search, and later keywords are not
        // tried. The fields are cleared so that no partial list is returned.
        if (t.fields.empty() || (k.kind == RichObjectKind::LinkButton && t.fields.size() < 2)) {
            t.fields.clear();
            return t;
        }
        t.kind = k.kind;
        return t;
    }
    return t;
}

namespace {

uint32_t Rgb(int r, int g, int b) {
    // Each part is cut to eight bits, not clamped: 256 becomes 0 and -1 becomes 255.
    return static_cast<uint32_t>(r & 0xFF) | static_cast<uint32_t>(g & 0xFF) << 8 |
           static_cast<uint32_t>(b & 0xFF) << 16;
}

}  // namespace

// The width a run of GBK text takes in a font of this height (as the surface's centring counts).
int MatchRunWidth(const std::string& text, int height) {
    int width = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // A lead byte takes its partner with it and counts a full height; other bytes count half,
        // rounded up. At height 13, one double-byte character and one letter take 13 + 7 = 20.
        if (static_cast<unsigned char>(text[i]) >= 0x81) {
            width += height;
            ++i;
        } else {
            width += (height + 1) / 2;
        }
    }
    return width;
}

FittedLine FitOneLine(const std::string& text, int height, int smallest, int room) {
    // Tries each height downwards and takes the first that fits: "abcd" at 16 with room 28 needs
    // 32, 32, then 28, so 14 is chosen. If height is not above smallest, the loop is skipped and
    // smallest is used.
    for (int h = height; h > smallest; --h)
        if (MatchRunWidth(text, h) <= room) return {h, text};
    if (MatchRunWidth(text, smallest) <= room) return {smallest, text};
    std::string kept;
    for (size_t i = 0; i < text.size();) {
        const size_t n = IsRichLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
        // The dots are measured with each candidate, so the cut line fits too. At smallest 12 with
        // room 30, "abcdef" becomes "abc..", five bytes of 6. If even the dots are too wide, ".."
        // is still returned.
        if (MatchRunWidth(kept + text.substr(i, n) + "..", smallest) > room) break;
        kept += text.substr(i, n);
        i += n;
    }
    return {smallest, kept + ".."};
}

std::vector<MarkupRun> ParseRgbMarkup(const std::string& line) {
    // Starting with one run keeps back() valid, and an empty line yields a single empty run.
    std::vector<MarkupRun> runs(1);
    size_t i = 0;
    while (i < line.size()) {
        if (line.compare(i, 5, "<rgb=") == 0) {
            const size_t end = line.find('>', i);
            int r = 0, g = 0, b = 0;
            if (end != std::string::npos &&
                std::sscanf(line.substr(i + 5, end - i - 5).c_str(), "%d,%d,%d", &r, &g, &b) == 3) {
                // An empty run is recoloured rather than left behind, so of several tags in a row
                // the last wins. "a<rgb=255,0,0>b" gives "a" in the default colour and "b" in
                // 0x0000FF.
                if (runs.back().text.empty())
                    runs.back().colour = Rgb(r, g, b);
                else
                    runs.push_back(MarkupRun{Rgb(r, g, b), ""});
                i = end + 1;
                continue;
            }
        }
        // A tag without its '>' or without three numbers also lands here, and its '<' is kept as
        // text.
        runs.back().text += line[i++];
    }
    return runs;
}
