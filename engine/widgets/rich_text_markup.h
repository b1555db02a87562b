// The pure half of the rich-text markup: the walk over a markup text, the readers of a tag's
// inner text, and the escaping of outside text. No scene, no view: the view supplies the
// sink. Texts are GBK, NUL-terminated; nothing here reads past a terminator.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/markup_text.h"  // EscapeRichText: outside text into markup

// Bytes of the character at p: 0 at the terminator, 2 for a GBK pair, else 1. A lead byte
// (0x81 or more) followed by the terminator is a cut character: it answers 1 and callers drop it.
inline int RichCharBytes(const char* p) {
    const auto c = static_cast<unsigned char>(p[0]);
    if (c == 0) return 0;
    if (c >= 0x81 && p[1] != 0) return 2;
    return 1;
}
inline bool IsRichLeadByte(unsigned char c) { return c >= 0x81; }

// The longest prefix of text of at most maxBytes bytes that ends on a character boundary.
std::string CutRichText(const std::string& text, size_t maxBytes);

// What the walk hands to its owner.
class RichTextSink {
public:
    virtual ~RichTextSink() = default;
    // One ordinary character at p (one byte or a GBK pair); answers the bytes used (1 or 2).
    virtual int WalkChar(const char* p) = 0;
    // Inner text of a tag (or a '#' form) -> 1 when recognised.
    virtual int WalkTag(const std::string& inner) = 0;
    virtual int WalkObjectTag(const std::string& inner) = 0;
    // "<>": back to the format current when the walk began.
    virtual void WalkReset() = 0;
    // The position (byte index) the walk is at; hooks may read or move it.
    virtual size_t& WalkPosition() = 0;
};

// Walks text from the sink's position to the terminator.
void WalkRichText(const char* text, RichTextSink& sink);

// The markup with every tag that could make a link taken out, read by the walk above (the one the
// view renders with), so what is left has the same characters, escapes and tags the view would
// have read and starts no link in any view: a tag whose inner text holds "url" in any case
// (url=, url_text=, url_load=, url_btn=, and any tag around one) or "e=l" in any case (the chat
// pane links the text after it; "face=l..." holds it too) goes; everything else is kept byte for byte. The result ends
// at the text's first NUL.
std::string StripRichTextLinks(const std::string& text);
// The same as markup: the one way a text that is meant to format (a notice from the web) is shown
// as markup; it can format its text but starts no link.
Markup LinkFreeMarkup(const std::string& text);

// What the markup prints, as plain text for a place that draws no markup (the wait box): its
// characters with every escape read, the tags, '#' forms and carriage returns the walk takes left out.
std::string PrintedText(const Markup& markup);

// Named values of the text tags, applied by the view in this order.
struct RichTextTag {
    bool notify = false;
    uint32_t styleBits = 0;  // 0x80 bold, 0x20 underline, 0x10 italic
    bool hasColour = false;
    uint32_t colour = 0;  // COLORREF
    bool hasSize = false;
    int32_t size = 0;  // already capped to the maximum; below 1 is not taken
    bool hasFace = false;
    std::string face;     // at most 31 bytes, cut on a character boundary
    bool hasUrl = false;  // "url=": target shown as itself
    std::string url;
    bool hasUrlText = false;  // "url_text=" with two or more fields
    std::string urlTarget, urlShown, urlHover;
    bool hasUrlLoad = false;  // "url_load=" with two or more fields (only when allowed)
    std::string loadA, loadB, loadExtra;
    int32_t loadValue = 0;
    // At least one keyword other than "url_load=" took effect.
    bool recognised = false;
};

constexpr size_t RICHTEXT_FACE_BYTES = 32;  // face-name field, terminator included

// Reads the inner text of a tag. allowUrlLoad: the view has RICHTEXT_FLAG_URL_LOAD.
RichTextTag ReadRichTextTag(const std::string& inner, int32_t maxFontSize, bool allowUrlLoad);

enum class RichObjectKind { None, Picture, Animation, LinkButton };
struct RichObjectTag {
    RichObjectKind kind = RichObjectKind::None;
    std::vector<std::string> fields;  // at least one when kind is not None
};
// Reads an object tag: "z=", "m=" or "url_btn=" (the first present), with its value list.
// A keyword with an empty value, or "url_btn=" with fewer than two fields, gives None.
RichObjectTag ReadRichObjectTag(const std::string& inner);

// Where keyword starts as a whole key in inner: at its start or right after ',', ';' or a blank
// (npos when it never does).
size_t FindRichTagKey(const std::string& inner, const char* keyword);

// The value of keyword (a whole key) in inner: from right after it to the first ';' after it or the end.
// found is false when the keyword does not occur.
std::string RichTagValue(const std::string& inner, const char* keyword, bool* found);

// The width a run of GBK text takes in a font of this height (as the surface's centring counts).
int MatchRunWidth(const std::string& text, int height);
// Outside text for a place of one line `room` pixels wide: the largest font height from `height`
// down to `smallest` that holds it, and at `smallest` as much of it as fits, whole characters with
// ".." after them. Still plain text: the caller escapes it (EscapeName) where it draws it.
struct FittedLine {
    int height = 0;
    std::string text;
};
FittedLine FitOneLine(const std::string& text, int height, int smallest, int room);
// A line of "<rgb=r,g,b>" runs: each run's text with its colour (COLORREF; first run 0).
struct MarkupRun {
    uint32_t colour = 0;
    std::string text;
};
std::vector<MarkupRun> ParseRgbMarkup(const std::string& line);
