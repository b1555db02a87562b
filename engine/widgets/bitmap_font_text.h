// A line of text drawn with pictures instead of a font: each character code maps to a glyph
// picture. NumberText shows an integer (and an optional suffix) with digit glyphs taken from
// frames 0 to 9 of one picture, and can count toward a value over time. UI thread only.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include "engine/core/visual_object.h"
#include "engine/graphics/image_descriptor.h"

class SurfaceEntity;

constexpr uint32_t BITMAPTEXT_ANCHOR_LEFT = 1;
constexpr uint32_t BITMAPTEXT_ANCHOR_RIGHT = 4;
constexpr uint32_t BITMAPTEXT_SUFFIX = 8;
constexpr uint32_t BITMAPTEXT_PROPORTIONAL = 0x10;

// DrawString start modes.
constexpr int32_t BITMAPTEXT_DRAW_LEFT = 1;
constexpr int32_t BITMAPTEXT_DRAW_CENTRE = 2;

class BitmapFontText : public VisualObject {
public:
    BitmapFontText() = default;

    void MoveBy(double dx, double dy) override;

    // Once, before any other operation. W is a two-byte character's cell; one byte takes W/2.
    virtual void Create(int32_t cellWidth, int32_t cellHeight, uint32_t flags);
    // The glyph under the text's code: one byte, or the first two bytes as one code
    // (replacing an earlier glyph).
    virtual void AddGlyph(const char* character, const PictureInfo& glyph);
    // Frame g of the picture becomes the glyph of the g-th character of `characters`.
    virtual void LoadGlyphs(const char* characters, const char* pictureName);
    // Redraws the whole text; the surface takes the text's width.
    virtual void SetText(const char* text);
    // mode 1: (x, y) is the left end; 2: centred on x; anything else: right end (estimates
    // that count every byte as half a cell).
    virtual void DrawString(SurfaceEntity* target, double x, double y, const char* text, int32_t mode);
    virtual void Align();
    virtual void SetSpacing(int32_t pixels) { m_spacing = pixels; }
    // A plate SetText lays under the whole text from then on (its ends kept, its middle
    // stretched): light glyphs read on it wherever the text stands. A missing picture lays none.
    void SetBacking(const char* pictureName);

    // The width SetText gives the text.
    int32_t MeasureWidth(const char* text) const;
    SurfaceEntity* GetSurface() const { return m_surface; }
    uint32_t GetFlags() const { return m_flags; }
    int32_t GetCellWidth() const { return m_cellWidth; }
    int32_t GetCellHeight() const { return m_cellHeight; }
    const PictureInfo* FindGlyph(uint32_t code) const;

protected:
    uint32_t m_flags = 0;

private:
    // The columns from the first glyph the text shows to the end of its last (none: left >= right).
    void GlyphSpan(const char* text, int32_t* left, int32_t* right) const;

    SurfaceEntity* m_surface = nullptr;
    std::map<uint32_t, PictureInfo> m_glyphs;
    PictureInfo m_backing;
    int32_t m_cellWidth = 0;
    int32_t m_cellHeight = 0;
    int32_t m_spacing = 0;
};

class NumberText : public BitmapFontText {
public:
    NumberText() = default;

    // Digits 0..9 from frames 0..9 of the picture (frames it lacks give no glyph); the cell
    // is twice the picture's width.
    virtual void CreateDigits(const char* pictureName, uint32_t flags);
    virtual int32_t GetValue() { return m_value; }
    virtual void SetValue(int32_t v);
    // Shown from the next update on.
    virtual void SetSuffix(const char* text);
    virtual void ClearSuffix();
    virtual void AddValue(int32_t delta);
    virtual void UpdateText();
    // Counts toward target by |step| (0 counts as 1) once per period (0: the shortest);
    // answers the action's id, 0 when none could be had.
    virtual uint64_t CountTo(int32_t target, int32_t step, uint32_t period, const ObjectEvent* notify);
    virtual void StopCount();

    const std::string& GetSuffix() const { return m_suffix; }

private:
    int32_t m_value = 0;
    std::string m_suffix;
};
