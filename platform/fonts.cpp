#include "platform/fonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H

#include "platform/textcodec.h"

namespace plat {
namespace {

// The largest pixel height drawn without smoothing.
constexpr int32_t kCrispHeight = 14;
constexpr const char* kFamilies[2] = {"AR PL SungtiL GB", "WenQuanYi Micro Hei"};

// Face names as the program writes them (GBK bytes, this file is compiled to GBK).
struct FaceName {
    const char* name;
    int32_t face;
};
constexpr FaceName kFaceTable[] = {
    {"宋体", FontLibrary::FACE_SUNG},
    {"新宋体", FontLibrary::FACE_SUNG},
    {"黑体", FontLibrary::FACE_HEI},
    {"幼圆", FontLibrary::FACE_HEI},
};

struct FamilyFile {
    std::string path;
    int index = 0;
};

// Finds the file of an installed family by its exact name in one loaded configuration; false when it
// is not installed.
bool FindFamilyFile(FcConfig* config, const char* family, FamilyFile* out) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(config, pattern, objects);
    bool found = false;
    if (set) {
        for (int i = 0; i < set->nfont && !found; ++i) {
            FcChar8* file = nullptr;
            int idx = 0;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
            if (FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &idx) != FcResultMatch) idx = 0;
            out->path = reinterpret_cast<const char*>(file);
            out->index = idx;
            found = true;
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

// The files of both families. Loading fontconfig's configuration and caches costs tens of
// milliseconds and several threads open a library at start-up, so the files are looked up once per
// process; a lookup that failed is tried again by the next caller.
bool FindFaceFiles(FamilyFile files[2], std::string* missing) {
    static std::mutex lock;
    static FamilyFile found[2];
    static bool haveFound = false;
    std::lock_guard<std::mutex> hold(lock);
    if (!haveFound) {
        FcConfig* config = FcInitLoadConfigAndFonts();
        if (!config) {
            *missing = kFamilies[0];
            return false;
        }
        FamilyFile look[2];
        bool ok = true;
        for (int i = 0; i < 2 && ok; ++i) {
            if (!FindFamilyFile(config, kFamilies[i], &look[i])) {
                *missing = kFamilies[i];
                ok = false;
            }
        }
        FcConfigDestroy(config);
        if (!ok) return false;
        found[0] = look[0];
        found[1] = look[1];
        haveFound = true;
    }
    files[0] = found[0];
    files[1] = found[1];
    return true;
}

// Code point of a single byte or a GBK pair; 0 when it has none.
uint32_t ToCodePoint(uint32_t code) {
    if (code < 0x80) return code;
    char bytes[2];
    size_t n = 0;
    if (code < 0x100) {
        bytes[n++] = static_cast<char>(code);
    } else {
        bytes[n++] = static_cast<char>(code >> 8);
        bytes[n++] = static_cast<char>(code & 0xFF);
    }
    std::optional<std::string> utf8 = GbkToUtf8Strict(std::string_view(bytes, n));
    if (!utf8 || utf8->empty()) return 0;
    const auto* u = reinterpret_cast<const unsigned char*>(utf8->data());
    size_t len = utf8->size();
    if (u[0] < 0x80) return u[0];
    if ((u[0] & 0xE0) == 0xC0 && len >= 2) return (u[0] & 0x1Fu) << 6 | (u[1] & 0x3Fu);
    if ((u[0] & 0xF0) == 0xE0 && len >= 3) return (u[0] & 0x0Fu) << 12 | (u[1] & 0x3Fu) << 6 | (u[2] & 0x3Fu);
    if ((u[0] & 0xF8) == 0xF0 && len >= 4)
        return (u[0] & 0x07u) << 18 | (u[1] & 0x3Fu) << 12 | (u[2] & 0x3Fu) << 6 | (u[3] & 0x3Fu);
    return 0;
}

}  // namespace

struct FontLibrary::Impl {
    FT_Library library = nullptr;
    FT_Face faces[2] = {nullptr, nullptr};
    std::string paths[2];
    int32_t pixelSize[2] = {0, 0};
    double ascentRatio[2] = {0.8, 0.8};  // baseline position within the cell height

    ~Impl() {
        for (FT_Face f : faces)
            if (f) FT_Done_Face(f);
        if (library) FT_Done_FreeType(library);
    }
};

std::unique_ptr<FontLibrary> FontLibrary::Open(std::string* error) {
    auto impl = std::make_unique<Impl>();
    std::string dummy;
    std::string& err = error ? *error : dummy;
    if (FT_Init_FreeType(&impl->library) != 0) {
        impl->library = nullptr;
        err = "FreeType could not start";
        return nullptr;
    }
    FamilyFile files[2];
    std::string missing;
    if (!FindFaceFiles(files, &missing)) {
        err = "font not installed: " + missing;
        return nullptr;
    }
    for (int i = 0; i < 2; ++i) {
        impl->paths[i] = files[i].path;
        if (FT_New_Face(impl->library, impl->paths[i].c_str(), files[i].index, &impl->faces[i]) != 0) {
            impl->faces[i] = nullptr;
            err = "font file cannot be read: " + impl->paths[i];
            return nullptr;
        }
        FT_Face f = impl->faces[i];
        FT_Select_Charmap(f, FT_ENCODING_UNICODE);
        // The cell holds ascent + descent scaled to the pixel height; the baseline sits at the
        // ascent's share of it, kept in a sane range for faces with odd metrics.
        const double asc = f->ascender, desc = -static_cast<double>(f->descender);
        if (asc > 0 && asc + desc > 0) impl->ascentRatio[i] = std::clamp(asc / (asc + desc), 0.7, 0.9);
    }
    return std::unique_ptr<FontLibrary>(new FontLibrary(std::move(impl)));
}

FontLibrary::FontLibrary(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

FontLibrary::~FontLibrary() = default;

const std::string& FontLibrary::GetFacePath(int32_t face) const { return m_impl->paths[face == FACE_SUNG ? 0 : 1]; }

int32_t FontLibrary::FindFace(const char* gbkName) {
    if (gbkName)
        for (const FaceName& f : kFaceTable)
            if (std::strcmp(gbkName, f.name) == 0) return f.face;
    return FACE_HEI;
}

const GlyphCoverage* FontLibrary::GetGlyph(int32_t face, int32_t height, uint32_t style, uint32_t code,
                                           int32_t cellWidth) {
    if (height <= 0 || height > 1023 || cellWidth <= 0 || cellWidth > 1023 || code > 0xFFFF) return nullptr;
    face = face == FACE_SUNG ? FACE_SUNG : FACE_HEI;
    const uint64_t key =
        uint64_t(face) << 40 | uint64_t(style & 7) << 36 | uint64_t(height) << 26 | uint64_t(cellWidth) << 16 | code;
    auto it = m_cache.find(key);
    if (it == m_cache.end()) {
        if (m_cache.size() >= kCacheLimit) m_cache.clear();
        it = m_cache.emplace(key, Render(face, height, style, code, cellWidth)).first;
    }
    return it->second.coverage.empty() ? nullptr : &it->second;
}

GlyphCoverage FontLibrary::Render(int32_t face, int32_t height, uint32_t style, uint32_t code, int32_t cellWidth) {
    GlyphCoverage out;
    out.width = cellWidth;
    out.height = height;
    std::vector<uint8_t> cell(size_t(cellWidth) * height, 0);
    bool ink = false;
    const int32_t baseline = static_cast<int32_t>(std::lround(height * m_impl->ascentRatio[face]));

    const uint32_t cp = ToCodePoint(code);
    if (cp > 0x20 && cp != 0x7F) {
        // Per-character fallback: the chosen face first, then the other one.
        int32_t use = face;
        FT_UInt gi = FT_Get_Char_Index(m_impl->faces[use], cp);
        if (gi == 0) {
            use = 1 - face;
            gi = FT_Get_Char_Index(m_impl->faces[use], cp);
        }
        FT_Face f = m_impl->faces[use];
        if (gi != 0 && (m_impl->pixelSize[use] == height || FT_Set_Pixel_Sizes(f, 0, height) == 0)) {
            m_impl->pixelSize[use] = height;
            const int32_t base = static_cast<int32_t>(std::lround(height * m_impl->ascentRatio[use]));
            // Wide glyphs are narrowed to the cell rather than cut (the layout is a fixed grid).
            FT_Fixed advance = 0;
            double xscale = 1.0;
            if (FT_Get_Advance(f, gi, FT_LOAD_NO_BITMAP, &advance) == 0 && advance > (FT_Fixed(cellWidth) << 16))
                xscale = double(cellWidth) * 65536.0 / double(advance);
            FT_Matrix m;
            m.xx = static_cast<FT_Fixed>(xscale * 65536.0);
            m.xy = (style & GLYPH_ITALIC) ? 0x3333 : 0;  // slant of 0.2
            m.yx = 0;
            m.yy = 0x10000;
            const bool transform = xscale != 1.0 || (style & GLYPH_ITALIC);
            FT_Set_Transform(f, transform ? &m : nullptr, nullptr);
            // Small text is drawn in whole pixels, as the desktop the screens were drawn for shows
            // its small CJK faces: smoothed one-pixel strokes come out grey and faint.
            const bool crisp = height <= kCrispHeight;
            FT_Int32 flags = FT_LOAD_NO_BITMAP | (crisp ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_LIGHT);
            if (FT_Load_Glyph(f, gi, flags) == 0 && f->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
                if ((style & GLYPH_BOLD) && !(f->style_flags & FT_STYLE_FLAG_BOLD))
                    // Whole pixels thicken a stroke by a full pixel from less: a lighter touch keeps
                    // dense characters open.
                    FT_Outline_Embolden(&f->glyph->outline,
                                        crisp ? 24 : std::max<FT_Pos>(32, FT_Pos(height) * 64 / 18));
                if (FT_Render_Glyph(f->glyph, crisp ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) == 0 &&
                    (f->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY ||
                     f->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_MONO)) {
                    const FT_Bitmap& bm = f->glyph->bitmap;
                    const bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
                    const int32_t left = f->glyph->bitmap_left;
                    int32_t top = base - f->glyph->bitmap_top;
                    // Ink that fits the cell's height is moved into it rather than cut.
                    if (int32_t(bm.rows) <= height) top = std::clamp(top, 0, height - int32_t(bm.rows));
                    for (int32_t r = 0; r < int32_t(bm.rows); ++r) {
                        const int32_t y = top + r;
                        if (y < 0 || y >= height) continue;
                        const unsigned char* src = bm.buffer + ptrdiff_t(r) * bm.pitch;
                        for (int32_t c = 0; c < int32_t(bm.width); ++c) {
                            const int32_t x = left + c;
                            const uint8_t q = mono ? ((src[c >> 3] >> (7 - (c & 7))) & 1 ? 255 : 0) : src[c];
                            if (x < 0 || x >= cellWidth || q == 0) continue;
                            uint8_t& dst = cell[size_t(y) * cellWidth + x];
                            dst = std::max<uint8_t>(dst, q);
                            ink = true;
                        }
                    }
                }
            }
            FT_Set_Transform(f, nullptr, nullptr);
        }
    }
    if (style & GLYPH_UNDERLINE) {
        const int32_t thick = std::max(1, height / 16);
        const int32_t y0 = std::min(height - thick, baseline + std::max(1, height / 12));
        for (int32_t y = std::max(0, y0); y < y0 + thick && y < height; ++y)
            std::memset(&cell[size_t(y) * cellWidth], 255, size_t(cellWidth));
        ink = true;
    }
    if (ink) out.coverage = std::move(cell);
    return out;
}

}  // namespace plat
