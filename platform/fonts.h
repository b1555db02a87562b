// Glyph coverage for GBK characters in the client's two Chinese faces (FreeType +
// fontconfig). Face names are GBK as the program writes them: "宋体" and "新宋体" map to
// AR PL SungtiL GB, "黑体", "幼圆" and every other name to WenQuanYi Micro Hei. A character
// that the chosen face lacks is taken from the other one. Not thread-safe: one user at a time
// (the engine's font renderer holds its own lock around every call).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace plat {

// Style bits of a glyph request.
constexpr uint32_t GLYPH_BOLD = 0x1;       // weight 600 or more; synthetic when the face has no bold
constexpr uint32_t GLYPH_ITALIC = 0x2;     // oblique (slanted outline)
constexpr uint32_t GLYPH_UNDERLINE = 0x4;  // a line across the whole cell below the baseline

// Coverage of one character cell: width x height bytes, row-major, 0 (none) to 255 (full).
// (0, 0) is the cell's top-left; the pen origin is the cell's left edge. Ink that would fall
// outside the cell is cut.
struct GlyphCoverage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> coverage;
};

// Where the engine's text renderer gets its glyphs; tests give it one with fixed coverage.
class GlyphSource {
public:
    virtual ~GlyphSource() = default;
    // The face for a GBK face name (null or empty: the default face). Never fails.
    virtual int32_t FindFace(const char* gbkName) = 0;
    // The coverage of one character: code is a single byte (below 0x100) or a GBK pair
    // (lead << 8 | trail). The cell is cellWidth x height pixels. Null when there is nothing
    // to draw (a blank character, a size of 0). The record is valid until the next call.
    virtual const GlyphCoverage* GetGlyph(int32_t face, int32_t height, uint32_t style, uint32_t code,
                                          int32_t cellWidth) = 0;
};

// The real source over the installed font files. Glyphs are cached by face, height, style,
// cell width and character (the cache is emptied when it grows past kCacheLimit entries).
class FontLibrary final : public GlyphSource {
public:
    // Faces of the table.
    static constexpr int32_t FACE_SUNG = 0;  // AR PL SungtiL GB
    static constexpr int32_t FACE_HEI = 1;   // WenQuanYi Micro Hei
    static constexpr size_t kCacheLimit = 16384;

    // Opens both faces through fontconfig. Null, with the reason in *error, when FreeType
    // cannot start or either face is not installed (no silent blank text).
    static std::unique_ptr<FontLibrary> Open(std::string* error);
    ~FontLibrary() override;

    int32_t FindFace(const char* gbkName) override;
    const GlyphCoverage* GetGlyph(int32_t face, int32_t height, uint32_t style, uint32_t code,
                                  int32_t cellWidth) override;

    // The font file a face was loaded from (for diagnostics).
    const std::string& GetFacePath(int32_t face) const;
    size_t GetCachedCount() const { return m_cache.size(); }
    // Drops every cached glyph (records handed out before become invalid).
    void ClearCache() { m_cache.clear(); }

private:
    struct Impl;
    explicit FontLibrary(std::unique_ptr<Impl> impl);
    GlyphCoverage Render(int32_t face, int32_t height, uint32_t style, uint32_t code, int32_t cellWidth);

    std::unique_ptr<Impl> m_impl;
    std::unordered_map<uint64_t, GlyphCoverage> m_cache;
};

}  // namespace plat
