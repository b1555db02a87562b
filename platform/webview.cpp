/*
 * Renders web pages into a pixel buffer with litehtml. Navigate starts a detached worker that
 * fetches the page, lays it out in a Page and leaves it in a shared Load. The owner polls Update,
 * which takes the finished page, starts the next redirect hop or gives up when the time is over.
 * ShowHtml does the layout on the calling thread instead. The engine calls back into Page to
 * measure text, fetch pictures and blend pixels. Adopt keeps an accepted page, and later resizes,
 * link lists and clicks work on it.
 */
#include "platform/webview.h"

#include <litehtml.h>
#include <litehtml/url.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "platform/fonts.h"
#include "platform/html_shape.h"
#include "platform/http.h"
#include "platform/images.h"
#include "platform/page_charset.h"
#include "platform/shell.h"
#include "platform/textcodec.h"

namespace plat {
namespace {

constexpr uint32_t kPageTimeoutMs = 10000;
constexpr size_t kPageMaxBytes = 2 << 20;
constexpr size_t kImageMaxBytes = 4 << 20;
// Counts the addresses tried on a page, including those that failed to load.
constexpr int kMaxImages = 64;
constexpr int kMaxRedirects = 5;

// The defaults every page starts from (the engine has no browser's built-in sheet).
const char kMasterCss[] = R"(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset, h1, h2, h3, h4, h5, h6,
noframes, ol, p, ul, center, dir, hr, menu, pre { display: block; }
li { display: list-item; }
head, script, style, title, meta, link { display: none; }
body { margin: 8px; }
h1 { font-size: 2em; margin: .67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: .75em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: .83em 0; font-weight: bold; }
h4, h5, h6 { margin: 1.12em 0; font-weight: bold; }
p, blockquote, ul, ol, dl { margin: 1em 0; }
ol, ul { padding-left: 40px; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
b, strong { font-weight: bold; }
i, em { font-style: italic; }
u { text-decoration: underline; }
center { text-align: center; }
a { color: #0000ee; text-decoration: underline; cursor: pointer; }
table { display: table; border-spacing: 2px; }
tr { display: table-row; }
thead { display: table-header-group; }
tbody { display: table-row-group; }
td, th { display: table-cell; padding: 1px; }
th { font-weight: bold; }
img { display: inline-block; }
br { display: block; }
hr { border: 1px inset; margin: .5em 0; }
)";

// Raised before a worker starts and lowered at the end of its body, so an abandoned load still
// counts until it has really finished.
std::atomic<int> g_workers{0};

// A page's picture: its own size (for layout) and its pixels kept at most view-sized.
struct Image {
    // A width of 0 marks a picture that was tried but could not be loaded; FindImage treats it as
    // absent.
    int width = 0, height = 0;
    int keptWidth = 0, keptHeight = 0;
    std::vector<uint32_t> bgra;  // keptWidth x keptHeight; empty when it did not fit the budget
};

std::string Resolve(const std::string& base, const std::string& ref) {
    // Without a base the reference is kept as it stands, so a relative one later fails the
    // IsWebUrl test and is not fetched.
    if (base.empty()) return ref;
    return litehtml::resolve(litehtml::url(base), litehtml::url(ref)).string();
}

// Decodes the first frame, sampled down to at most maxWidth x maxHeight: nothing larger than the
// view is ever seen whole.
bool SniffAndDecode(const std::string& bytes, int maxWidth, int maxHeight, Image* out) {
    // The format is chosen from the leading bytes alone, whatever type the server named. The
    // length tests come first so that memcmp and the indexing stay inside the body.
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t n = bytes.size();
    ImageFormat f;
    if (n > 8 && std::memcmp(p, "\x89PNG", 4) == 0)
        f = ImageFormat::Png;
    else if (n > 3 && p[0] == 0xFF && p[1] == 0xD8)
        f = ImageFormat::Jpeg;
    else if (n > 6 && std::memcmp(p, "GIF8", 4) == 0)
        f = ImageFormat::Gif;
    else if (n > 2 && p[0] == 'B' && p[1] == 'M')
        f = ImageFormat::Bmp;
    else
        return false;
    DecodedImage img;
    if (DecodeImage(p, n, f, img) != ImageStatus::Ok || img.width == 0 || img.height == 0) return false;
    out->width = int(img.width);
    out->height = int(img.height);
    // Each axis is capped separately: a 1000x300 picture in a 400x600 view is kept as 400x300. The
    // proportions come back when drawing, because layout uses width and height rather than the
    // kept size.
    out->keptWidth = std::min(out->width, std::max(1, maxWidth));
    out->keptHeight = std::min(out->height, std::max(1, maxHeight));
    out->bgra.resize(size_t(out->keptWidth) * out->keptHeight);
    for (size_t k = 0; k < out->bgra.size(); ++k) {
        // Nearest-pixel sampling: with 1000 source columns kept as 400, kept column 1 reads source
        // column 1 * 1000 / 400 = 2. The result is always below img.width, since the kept column
        // is below keptWidth.
        size_t x = k % size_t(out->keptWidth) * img.width / size_t(out->keptWidth);
        size_t y = k / size_t(out->keptWidth) * img.height / size_t(out->keptHeight);
        size_t i = y * img.width + x;  // in the first frame
        if (img.indexed) {
            uint8_t idx = img.pixels[i];
            // An index beyond the palette is clamped to its last colour, and the size tests below
            // give black when the palette has no such entry. Transparency is decided by the
            // unclamped index.
            uint32_t e = std::min<uint32_t>(idx, img.PaletteCount() ? img.PaletteCount() - 1 : 0) * 3;
            uint8_t a = int32_t(idx) == img.transparentIndex ? 0 : (img.hasAlpha ? img.alpha[i] : 255);
            uint32_t r = img.palette.size() > e + 2 ? img.palette[e] : 0;
            uint32_t g = img.palette.size() > e + 2 ? img.palette[e + 1] : 0;
            uint32_t b = img.palette.size() > e + 2 ? img.palette[e + 2] : 0;
            // Pixels are packed with blue in the lowest byte, then green, red and alpha on top;
            // Blend and Bgr rely on the same order.
            out->bgra[k] = b | g << 8 | r << 16 | uint32_t(a) << 24;
        } else {
            const uint8_t* q = &img.pixels[i * 4];
            out->bgra[k] = q[0] | q[1] << 8 | q[2] << 16 | uint32_t(q[3]) << 24;
        }
    }
    return true;
}

// Boxes that lay their content out more than once (to find its narrowest and widest form).
bool LaysOutTwice(const litehtml::element& el) {
    switch (el.get_display()) {
    case litehtml::display_inline_block:
    case litehtml::display_inline_table:
    case litehtml::display_table:
        return true;
    default:
        break;
    }
    if (el.get_float() != litehtml::float_none) return true;
    litehtml::element_position pos = el.get_element_position();
    return pos == litehtml::element_position_absolute || pos == litehtml::element_position_fixed;
}

}  // namespace

// Shared between a worker and its view, and freed by whichever lets go last. The lock covers
// finished, page and error; abort is atomic so the worker can check it in the middle of a fetch.
struct WebView::Load {
    std::atomic<bool> abort{false};
    std::mutex lock;
    bool finished = false;
    std::unique_ptr<Page> page;
    std::string error;
};

// One document together with its surface, fonts and pictures. A single thread uses it at a time:
// the worker until the page is placed in the Load, then the owner. Width, height, limits and
// baseUrl must be set before Layout.
struct WebView::Page : litehtml::document_container {
    struct Font {
        int size;
        uint32_t style;
        int32_t face;
    };

    int width = 0, height = 0;
    std::string baseUrl, title;
    std::string requestedUrl, fetchedUrl;
    std::string redirectTo;  // a 3xx answer: where it points, not yet fetched
    int hops = 0;
    std::vector<uint32_t> pixels;
    // A pixel is drawn only when it lies inside every rectangle on this stack.
    std::vector<litehtml::position> clips;
    std::vector<Font> fonts;
    std::map<std::string, Image> images;
    WebLimits limits;
    uint32_t picturesDeadline = 0;
    size_t pictureBytes = 0;
    std::unique_ptr<FontLibrary> glyphs;
    // Points into the worker's Load. It is null for pages made by ShowHtml and for a page the view
    // has adopted.
    const std::atomic<bool>* abort = nullptr;
    // Declared before doc, so it is destroyed after the document that was created with it.
    litehtml::context context;
    litehtml::document::ptr doc;
    std::string clicked;  // set by on_anchor_click

    Page() { context.load_master_stylesheet(kMasterCss); }

    // Drawing
    bool Visible(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return false;
        for (const auto& c : clips)
            if (x < c.left() || x >= c.right() || y < c.top() || y >= c.bottom()) return false;
        return true;
    }
    // Source-over blending onto a surface that stays opaque. Black at alpha 128 over a channel of
    // 255 gives (0 * 128 + 255 * 127) / 255 = 127.
    void Blend(int x, int y, uint32_t bgr, uint32_t alpha) {
        if (alpha == 0 || !Visible(x, y)) return;
        uint32_t& d = pixels[size_t(y) * width + x];
        if (alpha >= 255) {
            d = bgr | 0xFF000000u;
            return;
        }
        uint32_t out = 0xFF000000u;
        for (int s = 0; s < 24; s += 8) {
            uint32_t a = (bgr >> s) & 0xFF, b = (d >> s) & 0xFF;
            out |= ((a * alpha + b * (255 - alpha)) / 255) << s;
        }
        d = out;
    }
    static uint32_t Bgr(const litehtml::web_color& c) { return c.blue | c.green << 8 | uint32_t(c.red) << 16; }
    void Fill(const litehtml::position& r, const litehtml::web_color& c) {
        if (c.alpha == 0) return;
        // Cutting the box to the surface first keeps a huge element from costing more than one
        // pass over the view.
        int x0 = std::max(0, r.left()), x1 = std::min(width, r.right());
        int y0 = std::max(0, r.top()), y1 = std::min(height, r.bottom());
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) Blend(x, y, Bgr(c), c.alpha);
    }

    // Characters: the UTF-8 text as GBK codes the glyph source knows.
    template <class F>
    void EachChar(const char* text, F f) {
        // f receives the code and whether it is double width: bytes B0 A1 arrive as 0xB0A1 and
        // true, an ASCII letter as itself and false. Characters that GBK cannot hold have become
        // '?' by then.
        std::string gbk = Utf8ToGbk(text);
        for (size_t i = 0; i < gbk.size(); ++i) {
            auto b = uint8_t(gbk[i]);
            if (IsGbkLeadByte(b) && i + 1 < gbk.size()) {
                f(uint32_t(b) << 8 | uint8_t(gbk[i + 1]), true);
                ++i;
            } else {
                f(b, false);
            }
        }
    }

    litehtml::uint_ptr create_font(const char* faceName, int size, int weight, litehtml::font_style italic,
                                   unsigned int decoration, litehtml::font_metrics* fm) override {
        Font f{std::clamp(size, 1, 200), 0, 0};
        if (weight >= 600) f.style |= GLYPH_BOLD;
        if (italic == litehtml::fontStyleItalic) f.style |= GLYPH_ITALIC;
        if (decoration & litehtml::font_decoration_underline) f.style |= GLYPH_UNDERLINE;
        f.face = glyphs ? glyphs->FindFace(Utf8ToGbk(faceName ? faceName : "").c_str()) : 0;
        fonts.push_back(f);
        // The metrics follow from the size alone, not from the face. Size 16 gives height 18,
        // ascent 16 * 4 / 5 + 1 = 13, descent 5 and x-height 8.
        if (fm) {
            fm->height = f.size + 2;
            fm->ascent = f.size * 4 / 5 + 1;
            fm->descent = fm->height - fm->ascent;
            fm->x_height = f.size / 2;
            fm->draw_spaces = true;
        }
        // The handle is the index plus one, which leaves 0 free to mean no font; FontOf subtracts
        // the one again and falls back to size 16 for an unknown handle.
        return fonts.size();
    }
    // Handles are positions in fonts, so removing an entry would shift the later ones; the fonts
    // stay until the page goes.
    void delete_font(litehtml::uint_ptr) override {}
    const Font& FontOf(litehtml::uint_ptr h) const {
        static const Font fallback{16, 0, 0};
        return h >= 1 && h <= fonts.size() ? fonts[h - 1] : fallback;
    }
    int text_width(const char* text, litehtml::uint_ptr h) override {
        const Font& f = FontOf(h);
        int w = 0;
        // A wide character takes the full size and a narrow one half of it, rounded up: size 15
        // gives 15 and 8. draw_text must step by the same cells, or the text would not fill the
        // boxes laid out for it.
        EachChar(text, [&](uint32_t, bool wide) { w += wide ? f.size : (f.size + 1) / 2; });
        return w;
    }
    void draw_text(litehtml::uint_ptr, const char* text, litehtml::uint_ptr h, litehtml::web_color color,
                   const litehtml::position& pos) override {
        const Font& f = FontOf(h);
        int x = pos.x;
        // Centres the character cell in its box: size 16 in a box 18 high starts one pixel down.
        int y = pos.y + std::max(0, (pos.height - f.size) / 2);
        EachChar(text, [&](uint32_t code, bool wide) {
            int cell = wide ? f.size : (f.size + 1) / 2;
            // When no glyph comes back nothing is painted, but x still moves on by the cell, so
            // the characters after it keep their places.
            const GlyphCoverage* g = glyphs ? glyphs->GetGlyph(f.face, f.size, f.style, code, cell) : nullptr;
            if (g)
                for (int gy = 0; gy < g->height; ++gy)
                    for (int gx = 0; gx < g->width; ++gx) {
                        // The glyph's coverage is scaled by the colour's own alpha, so
                        // half-transparent text stays smooth at its edges.
                        uint32_t a = g->coverage[size_t(gy) * g->width + gx] * uint32_t(color.alpha) / 255;
                        Blend(x + gx, y + gy, Bgr(color), a);
                    }
            x += cell;
        });
    }
    // 96 pixels and 72 points to the inch: 12 pt becomes 16 px, and 10 pt becomes 13 because the
    // division cuts off the fraction.
    int pt_to_px(int pt) const override { return pt * 96 / 72; }
    int get_default_font_size() const override { return 14; }
    const char* get_default_font_name() const override { return "SimSun"; }
    void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker& m) override {
        if (m.marker_type == litehtml::list_style_type_none) return;
        litehtml::position p = m.pos;
        // The marker is a filled box in the middle of its area whatever its type: an area 8 wide
        // gives a box 4 wide, starting 2 in.
        p.x += p.width / 4;
        p.y += p.height / 4;
        p.width = std::max(2, p.width / 2);
        p.height = std::max(2, p.height / 2);
        Fill(p, m.color);
    }
    void load_image(const char* src, const char* base, bool) override {
        std::string url = Resolve(base && *base ? base : baseUrl, src ? src : "");
        // Fetching happens on the thread that lays the page out, so repeated addresses, pictures
        // past the count limit and anything but http or https are turned away before any waiting
        // starts.
        if (images.count(url) || int(images.size()) >= kMaxImages || !IsWebUrl(url)) return;
        Image& img = images[url];  // tried once, loaded or not
        // All pictures share what is left of the page's picture time.
        auto left = int32_t(picturesDeadline - TickCount());
        // The unsigned difference read as signed stays right when the tick value wraps: a deadline
        // of 100 seen at 0xFFFFFFF0 leaves 116 ms. Zero or less means the picture time is used up.
        if (left <= 0 || (abort && abort->load())) return;
        HttpRequest req;
        req.url = url;
        req.timeoutMs = uint32_t(left);
        req.maxBytes = kImageMaxBytes;
        req.abort = abort;
        HttpResponse r = HttpFetch(req);
        if (r.status != HttpStatus::kOk || r.code < 200 || r.code >= 300) return;
        if (!SniffAndDecode(r.body, width, height, &img)) return;
        size_t bytes = img.bgra.size() * sizeof(uint32_t);
        // The inner min keeps the subtraction from wrapping below zero. With a limit of 100 bytes
        // and 80 used, 20 are left, so a picture of 30 loses its pixels.
        if (bytes > limits.pictureBytes - std::min(pictureBytes, limits.pictureBytes)) {
            img.bgra = {};  // over the budget: laid out at its size, not drawn
            return;
        }
        pictureBytes += bytes;
    }
    const Image* FindImage(const char* src, const char* base) const {
        // The key must be built exactly as in load_image, or a loaded picture would not be found
        // again.
        auto it = images.find(Resolve(base && *base ? base : baseUrl, src ? src : ""));
        return it == images.end() || it->second.width == 0 ? nullptr : &it->second;
    }
    void get_image_size(const char* src, const char* base, litehtml::size& sz) override {
        // The picture's own size is reported, not the kept one, so sampling down does not change
        // the layout. An absent picture takes no room.
        const Image* img = FindImage(src, base);
        sz.width = img ? img->width : 0;
        sz.height = img ? img->height : 0;
    }
    void DrawImage(const Image& img, const litehtml::position& at) {
        if (at.width <= 0 || at.height <= 0 || img.bgra.empty()) return;
        // Only the part inside the surface is sampled.
        int y0 = std::max(0, -at.y), y1 = std::min(at.height, height - at.y);
        // A picture placed at x = -10 starts with its column 10, and one reaching past the right
        // edge stops at the surface's width.
        int x0 = std::max(0, -at.x), x1 = std::min(at.width, width - at.x);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                // Scales from the laid-out size to the kept pixels: row 50 of 100 reads row 20 of
                // 40. The 64-bit product avoids overflow when a page asks for a huge height.
                size_t sy = size_t(int64_t(y) * img.keptHeight / at.height);
                size_t sx = size_t(int64_t(x) * img.keptWidth / at.width);
                uint32_t s = img.bgra[sy * img.keptWidth + sx];
                Blend(at.x + x, at.y + y, s & 0xFFFFFF, s >> 24);
            }
    }
    void draw_background(litehtml::uint_ptr, const litehtml::background_paint& bg) override {
        Fill(bg.clip_box, bg.color);
        if (bg.image.empty()) return;
        if (const Image* img = FindImage(bg.image.c_str(), bg.baseurl.c_str())) {
            // The picture may be larger than the box it decorates, so the box is put on the clip
            // stack while it is drawn and taken off right after. The colour is already below it
            // and shows through transparent pixels.
            clips.push_back(bg.clip_box);
            DrawImage(*img,
                      litehtml::position(bg.position_x, bg.position_y, bg.image_size.width, bg.image_size.height));
            clips.pop_back();
        }
    }
    void draw_borders(litehtml::uint_ptr, const litehtml::borders& b, const litehtml::position& p, bool) override {
        // Each visible side is a solid strip whatever its style. Left and right are painted after
        // top and bottom, so they own the corners.
        auto side = [&](const litehtml::border& e, litehtml::position r) {
            if (e.width > 0 && e.style != litehtml::border_style_none && e.style != litehtml::border_style_hidden)
                Fill(r, e.color);
        };
        side(b.top, {p.x, p.y, p.width, b.top.width});
        side(b.bottom, {p.x, p.bottom() - b.bottom.width, p.width, b.bottom.width});
        side(b.left, {p.x, p.y, b.left.width, p.height});
        side(b.right, {p.right() - b.right.width, p.y, b.right.width, p.height});
    }
    void set_caption(const char* caption) override { title = caption ? caption : ""; }
    void set_base_url(const char* url) override {
        // The new base is itself resolved against the current one, so a relative base address
        // works too. Links and pictures resolved from then on use it.
        if (url && *url) baseUrl = Resolve(baseUrl, url);
    }
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    void on_anchor_click(const char* url, const litehtml::element::ptr&) override {
        // Only notes the target; ClickAt navigates after the engine's mouse calls have returned.
        clicked = Resolve(baseUrl, url ? url : "");
    }
    void set_cursor(const char*) override {}
    void transform_text(std::string&, litehtml::text_transform) override {}
    void import_css(std::string&, const std::string&, std::string&) override {}  // no outside style sheets
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool, bool) override {
        clips.push_back(pos);
    }
    void del_clip() override {
        if (!clips.empty()) clips.pop_back();
    }
    void get_client_rect(litehtml::position& client) const override { client = {0, 0, width, height}; }
    std::shared_ptr<litehtml::element> create_element(const char*, const litehtml::string_map&,
                                                      const std::shared_ptr<litehtml::document>&) override {
        // Null tells litehtml to create its own element for the tag.
        return nullptr;
    }
    void get_media_features(litehtml::media_features& m) const override {
        m.type = litehtml::media_type_screen;
        m.width = m.device_width = width;
        m.height = m.device_height = height;
        m.color = 8;
        m.monochrome = 0;
        m.color_index = 256;
        m.resolution = 96;
    }
    void get_language(std::string& language, std::string& culture) const override {
        language = "zh";
        culture = "CN";
    }

    // Lays the page out unless it costs more than the limits allow; answers why it was refused.
    std::string Layout(const std::string& html) {
        pixels.assign(size_t(width) * height, 0xFFFFFFFFu);
        // The parser and the engine recurse per level: the nesting is measured before either runs.
        HtmlShape shape = MeasureHtml(html, limits.maxDepth);
        if (shape.depth > limits.maxDepth) return "the page is nested too deeply";
        if (shape.elements > limits.maxElements) return "the page has too many elements";
        // The time for pictures starts here, because they are fetched while the engine builds the
        // document.
        picturesDeadline = TickCount() + limits.picturesMs;
        doc = litehtml::document::createFromUTF8(html.c_str(), this, &context);
        if (abort && abort->load()) return "stopped";
        // The tree the engine built is checked again after the markup was measured: only now are
        // the display, float and position values known that decide the layout cost.
        std::string why = CheckWork();
        if (!why.empty()) {
            doc.reset();
            return why;
        }
        Draw();
        return {};
    }
    // The parsed tree's depth and the layout work it will cost, walked without recursion.
    std::string CheckWork() const {
        if (!doc) return {};
        struct Item {
            litehtml::element::ptr el;
            size_t depth;
            uint64_t weight;
        };
        // An explicit stack replaces recursion, so a deep tree cannot exhaust the thread's stack
        // here. Weight estimates how often an element is laid out.
        std::vector<Item> todo{{doc->root(), 1, 1}};
        uint64_t work = 0;
        while (!todo.empty()) {
            Item it = std::move(todo.back());
            todo.pop_back();
            if (!it.el) continue;
            if (it.depth > limits.maxDepth + 2) return "the page is nested too deeply";  // + the text level
            work += it.weight;
            if (work > limits.maxLayoutWork) return "the page is too costly to lay out";
            // Each box that lays out twice triples the weight of what is inside it: an element
            // under two nested tables counts 9. The cap, one above the limit, keeps the product
            // from overflowing and still trips the test above.
            uint64_t weight = LaysOutTwice(*it.el) ? std::min(it.weight * 3, limits.maxLayoutWork + 1) : it.weight;
            for (size_t i = 0; i < it.el->get_children_count(); ++i)
                todo.push_back({it.el->get_child(int(i)), it.depth + 1, weight});
        }
        return {};
    }
    void Draw() {
        pixels.assign(size_t(width) * height, 0xFFFFFFFFu);
        if (!doc) return;
        // Layout runs again for the present width before painting, which lets Resize reuse the
        // same document.
        doc->render(width);
        clips.clear();
        litehtml::position clip(0, 0, width, height);
        doc->draw(0, 0, 0, &clip);
    }

    static void Union(const litehtml::element::ptr& el, WebLink* l, bool* any) {
        // l keeps its values until the first box with an area is found; any says whether that has
        // happened. Empty boxes are passed over, but their children are still visited.
        litehtml::position p = el->get_placement();
        if (p.width > 0 && p.height > 0) {
            if (!*any) {
                l->left = p.left();
                l->top = p.top();
                l->right = p.right();
                l->bottom = p.bottom();
                *any = true;
            } else {
                l->left = std::min(l->left, p.left());
                l->top = std::min(l->top, p.top());
                l->right = std::max(l->right, p.right());
                l->bottom = std::max(l->bottom, p.bottom());
            }
        }
        for (size_t i = 0; i < el->get_children_count(); ++i) Union(el->get_child(int(i)), l, any);
    }

    void CollectLinks(const litehtml::element::ptr& el, std::vector<WebLink>* out) {
        if (!el) return;
        const char* tag = el->get_tagName();
        if (tag && std::strcmp(tag, "a") == 0) {
            // Anchors without an href are not links and are left out, but their children are still
            // searched.
            if (const char* href = el->get_attr("href")) {
                WebLink l;
                el->get_text(l.text);
                l.url = Resolve(baseUrl, href);
                // An inline link has no box of its own: it covers the boxes of its text.
                bool any = false;
                Union(el, &l, &any);
                out->push_back(std::move(l));
            }
        }
        for (size_t i = 0; i < el->get_children_count(); ++i) CollectLinks(el->get_child(int(i)), out);
    }
};

// A side of at least 1 keeps the surface from being empty.
WebView::WebView(int width, int height) : m_width(std::max(1, width)), m_height(std::max(1, height)) {
    m_pixels.assign(size_t(m_width) * m_height, 0xFFFFFFFFu);
}

WebView::~WebView() { Stop(); }

int WebView::RunningWorkers() { return g_workers.load(); }

// The worker is told to end and left alone: it may be deep in a layout that cannot be cut short.
void WebView::Stop() {
    // The worker holds its own reference to the Load, so letting go here does not pull it away
    // from under the worker, which sees the flag and drops its page.
    if (m_load) m_load->abort = true;
    m_load.reset();
}

bool WebView::Navigate(const std::string& url, const std::vector<std::pair<std::string, std::string>>& headers,
                       const std::string& postData) {
    // True means that a load was started, not that it succeeded. The hook is asked before the
    // address is checked, and its refusal leaves m_error as it was.
    if (m_hook && !m_hook(url)) return false;
    if (!IsWebUrl(url)) {
        m_error = "not a web address";
        return false;
    }
    StartLoad(url, headers, postData);
    return true;
}

void WebView::StartLoad(std::string url, std::vector<std::pair<std::string, std::string>> headers, std::string post,
                        int hops) {
    // Letting go of the earlier load first means that only the newest one can reach the view, even
    // while an older worker is still running.
    Stop();
    auto load = std::make_shared<Load>();
    m_load = load;
    m_loadStart = TickCount();
    m_loadMs = m_limits.loadMs;
    // The worker gets copies and never the view itself, because the view may be destroyed while
    // the worker is still busy.
    int w = m_width, h = m_height;
    WebLimits limits = m_limits;
    ++g_workers;
    std::thread([load, limits, url = std::move(url), headers = std::move(headers), post = std::move(post), w, h, hops] {
        auto page = std::make_unique<Page>();
        page->width = w;
        page->height = h;
        page->abort = &load->abort;
        page->limits = limits;
        page->baseUrl = url;
        page->requestedUrl = url;
        page->hops = hops;
        std::string err;
        page->glyphs = FontLibrary::Open(&err);
        HttpRequest req;
        req.url = url;
        // Sending is chosen by the data: any post text makes it a POST, an empty one a GET.
        req.method = post.empty() ? "GET" : "POST";
        req.headers = headers;
        req.body = post;
        req.timeoutMs = std::min(kPageTimeoutMs, limits.loadMs);
        req.maxBytes = kPageMaxBytes;
        req.abort = &load->abort;
        // Redirects are not followed here: each hop goes back to the owner, whose hook decides
        // before anything (headers, post data) is sent to the new place.
        req.maxRedirects = 0;
        HttpResponse r = HttpFetch(req);
        // For a redirect the page carries only the target and is handed over without a layout;
        // Update decides what happens next.
        if (r.status == HttpStatus::kOk && !r.redirectUrl.empty() && r.code >= 300 && r.code < 400) {
            page->redirectTo = r.redirectUrl;
        } else if (r.status == HttpStatus::kOk) {
            page->fetchedUrl = r.finalUrl.empty() ? url : r.finalUrl;
            // Set before Layout, so that relative pictures and links resolve against the address
            // the page really came from.
            page->baseUrl = page->fetchedUrl;
            std::string refused = page->Layout(PageToUtf8(r.contentType, r.body));
            if (!refused.empty()) {
                err = refused;
                page.reset();
            } else if (r.code >= 400) {
                // The body of an error answer is still laid out and kept, so Update can answer
                // true while m_error names the code.
                err = "the server answered " + std::to_string(r.code);
            }
        } else {
            err = r.error.empty() ? "the page could not be loaded" : r.error;
            page.reset();
        }
        if (load->abort.load()) page.reset();  // nobody takes it: freed here, while counted
        {
            // Page, error and finished change together under the lock, so Update never sees a
            // finished load without its result.
            std::lock_guard<std::mutex> g(load->lock);
            load->page = std::move(page);
            load->error = err;
            load->finished = true;
        }
        --g_workers;
    }).detach();
}

// True only when a new page was adopted. False covers no load, one still running, a failure and a
// redirect, so callers have to look at m_error or the pending load to tell them apart.
bool WebView::Update() {
    if (!m_load) return false;
    std::unique_ptr<Page> page;
    bool finished;
    {
        std::lock_guard<std::mutex> g(m_load->lock);
        finished = m_load->finished;
        // A finished load is taken even after the time limit; the limit only ends one that is
        // still running. The unsigned difference also holds across a wrap of the tick value.
        if (!finished && TickCount() - m_loadStart < m_loadMs) return false;
        page = std::move(m_load->page);
        m_error = m_load->error;
    }
    if (!finished) {
        Stop();
        m_error = "the page took too long to load";
        return false;
    }
    m_load.reset();
    if (!page) return false;
    if (!page->redirectTo.empty()) {
        // A redirect is a navigation of its own: the hook is asked, and the next hop is a plain GET.
        if (page->hops >= kMaxRedirects) {
            m_error = "too many redirects";
        } else if (!IsWebUrl(page->redirectTo)) {
            m_error = "not a web address";
        } else if (m_hook && !m_hook(page->redirectTo)) {
            m_error = "navigation refused";
        } else {
            // The next hop gets a fresh start time, so the load limit applies to each hop rather
            // than to the whole chain.
            StartLoad(page->redirectTo, {}, {}, page->hops + 1);
        }
        return false;
    }
    Adopt(std::move(page));
    return true;
}

void WebView::Adopt(std::unique_ptr<Page> page) {
    // The flag belongs to the Load, which the view has already let go, while the page lives on.
    page->abort = nullptr;
    m_page = std::move(page);
    // Pages from ShowHtml were never fetched, so their base address stands in for the URL.
    m_url = m_page->fetchedUrl.empty() ? m_page->baseUrl : m_page->fetchedUrl;
    m_title = m_page->title;
    m_pixels = m_page->pixels;
}

bool WebView::WaitLoaded(uint32_t ms) {
    uint32_t start = TickCount();
    for (;;) {
        Update();
        // True means that nothing is pending any more, whether the page arrived or failed. The
        // call blocks its thread, and with ms = 0 it runs Update once.
        if (!m_load) return true;  // else still loading, or a redirect started the next hop
        if (TickCount() - start >= ms) return false;
        SleepMs(5);
    }
}

void WebView::ShowHtml(const std::string& html, const std::string& baseUrl) {
    Stop();
    auto page = std::make_unique<Page>();
    page->width = m_width;
    page->height = m_height;
    page->limits = m_limits;
    page->baseUrl = baseUrl;
    std::string err;
    page->glyphs = FontLibrary::Open(&err);
    std::string refused = page->Layout(html);
    // A refused page leaves the earlier one in place and only sets the reason. For an accepted
    // page m_error holds whatever opening the fonts reported.
    m_error = refused.empty() ? err : refused;
    if (refused.empty()) Adopt(std::move(page));
}

size_t WebView::PictureBytes() const { return m_page ? m_page->pictureBytes : 0; }

void WebView::Resize(int width, int height) {
    m_width = std::max(1, width);
    m_height = std::max(1, height);
    // The kept document is laid out and drawn again at the new size, with pictures keeping the
    // pixels sampled when they were loaded. Without a page, or during a load, the surface is plain
    // white.
    if (m_page && !m_load) {
        m_page->width = m_width;
        m_page->height = m_height;
        m_page->Draw();
        m_pixels = m_page->pixels;
    } else {
        m_pixels.assign(size_t(m_width) * m_height, 0xFFFFFFFFu);
    }
}

std::vector<WebLink> WebView::Links() const {
    std::vector<WebLink> out;
    if (m_page && m_page->doc) m_page->CollectLinks(m_page->doc->root(), &out);
    return out;
}

bool WebView::ClickAt(int x, int y) {
    if (!m_page || !m_page->doc) return false;
    // Emptied first, so a click that hits no link cannot repeat the target of an earlier one. The
    // engine fills it through on_anchor_click during the two calls below.
    m_page->clicked.clear();
    litehtml::position::vector boxes;
    m_page->doc->on_lbutton_down(x, y, x, y, boxes);
    m_page->doc->on_lbutton_up(x, y, x, y, boxes);
    // The answer is true only when a link was hit and Navigate accepted its address.
    std::string url = std::move(m_page->clicked);
    return !url.empty() && Navigate(url);
}

int WebView::ClickLinkByText(const std::string& gbkText) {
    // Link texts are UTF-8, so the wanted text is converted once and must match exactly, blanks
    // included.
    std::string text = GbkToUtf8(gbkText);
    int clicked = 0;
    for (const WebLink& l : Links())
        if (l.text == text) {
            // Links() returned a separate list, so starting a load does not disturb the loop. Each
            // match counts, even when Navigate refuses it, and a later match replaces the load of
            // an earlier one.
            Navigate(l.url);
            ++clicked;
        }
    return clicked;
}

}  // namespace plat
