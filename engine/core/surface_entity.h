// A scene entity that owns a 32-bit pixel surface (0xAARRGGBB words, rows top to bottom) and
// draws into it: fills, lines, rectangles, pictures, skin pieces, colour effects and markup
// text through the scene's shared FontRenderer. Colours given to it are COLORREF
// (0x00BBGGRR); the key colour 0xff00ff becomes a transparent pixel. The surface presents
// its pixels through its own picture; when it is destroyed its descriptor goes to the paint
// module (message 1035), which frees it. UI thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/scene_entity.h"
#include "engine/core/text_lines.h"
#include "engine/graphics/font_renderer.h"
#include "engine/graphics/picture_handle.h"
#include "platform/markup_text.h"

constexpr uint32_t SURFACE_KEY_COLOUR = 0xff00ff;

class SurfaceEntity : public SceneEntity {
public:
    SurfaceEntity() = default;
    ~SurfaceEntity() override;

    uint32_t GetType() override { return OBJTYPE_SURFACE; }
    PictureHandle* GetPicture() override { return &m_picture; }

    // Once, before the surface is added to the scene. The renderer is not owned.
    virtual void Create(int32_t width, int32_t height, uint32_t background, FontRenderer* renderer);
    virtual uint32_t ColourToPixel(uint32_t colour, uint32_t key);
    // Pixels with left <= x < right, top <= y < bottom (clamped to the surface).
    virtual void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    virtual void Clear();
    virtual void SetPixel(int32_t x, int32_t y, uint32_t colour);
    virtual void SetPixelAlpha(int32_t x, int32_t y, double alpha);
    virtual void DrawBorder(uint32_t colour, int32_t thickness);
    virtual void DrawDottedBorder(uint32_t colour);
    // Lines and rectangles use the font state's colour; rectangle bounds are inclusive.
    virtual void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    virtual void DrawRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool fill, int32_t unused = 0);
    virtual void DrawDottedRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // w or h of 0: the surface's size; negative: the picture's. Angle in degrees, alpha 0..1.
    virtual void DrawPicture(const PictureInfo* info, int32_t x, int32_t y, int32_t w, int32_t h, double angle,
                             double alpha);
    virtual void DrawVerticalPieces(const PictureInfo* top, const PictureInfo* middle, const PictureInfo* bottom);
    virtual void DrawVerticalSlices(PictureInfo info);
    virtual void DrawHorizontalSlices(PictureInfo info);
    virtual void InvertRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    virtual void ResizeToText(const Markup& text, int32_t width);
    // Scales the image to w x h (both at least 1, else nothing); the entity's size is kept.
    virtual void Resize(int32_t w, int32_t h);
    virtual void ApplyColourKey();
    virtual void Tint(uint32_t colour, double amount);
    virtual void MaskWith(const PictureInfo* info);
    virtual void Darken();
    virtual void SetBackground(uint32_t colour) { m_background = colour; }
    virtual void SetColourKey(uint32_t colour) { m_picture.SetBlendColor(colour); }
    virtual void SetImageColourKey(uint32_t colour);
    virtual void SetTextColour(uint32_t colour, double alpha);
    virtual void SetFont(int32_t height, int32_t weight, const char* face);
    virtual void SetSpacing(int32_t pitch, int32_t rowSpacing);
    virtual void SetItalic(uint32_t on) { m_font.italic = static_cast<int32_t>(on); }
    virtual void SetUnderline(uint32_t on) { m_font.underline = static_cast<int32_t>(on); }
    virtual void SetMargins(int32_t left, int32_t right);
    virtual void SetFontState(const FontState* state);
    // Text is GBK markup; (x, y) is the top-left of the first line.
    virtual void DrawTextAt(int32_t x, int32_t y, const Markup& text);
    virtual void DrawTextCentred(int32_t cx, int32_t cy, const Markup& text);
    // Lines centred between the margins from y down, broken at line breaks and between words
    // (textlines); the last line with room ends in dots when text is left out below it.
    virtual void DrawWrappedText(const Markup& text, int32_t y);
    // The height DrawWrappedText takes on a surface `width` wide.
    virtual int32_t MeasureWrappedText(const Markup& text, int32_t width);
    // One line from (x, y) in at most `width` pixels: where text is left out (it is wider, or a
    // line break follows) the line ends in dots. No ink falls beyond the width.
    virtual void DrawTextInWidth(int32_t x, int32_t y, const Markup& text, int32_t width);
    // One line centred on (cx, cy) in at most `width` pixels, cut as DrawTextInWidth cuts it.
    virtual void DrawTextCentredInWidth(int32_t cx, int32_t cy, const Markup& text, int32_t width);
    // a: fixed font height, b and c: horizontal and vertical margins (0: chosen by the fit).
    // Texts longer than 259 bytes are cut (never inside a GBK pair).
    virtual void DrawFittedText(const Markup& text, uint32_t a, uint32_t b, uint32_t c);
    virtual uint32_t GetTextColour() { return m_font.colour; }
    // The height DrawTextAt's text takes laid out by the renderer in that width.
    virtual int32_t MeasureText(const Markup& text, int32_t width);
    virtual uint32_t GetColourKey() { return m_picture.GetColorKey(); }
    virtual uint32_t GetBackground() { return m_background; }
    virtual uint32_t GetInfoColourKey() { return m_picture.GetBlendColor(); }
    // Callers keep (x, y) inside the surface; outside answers 0.
    virtual uint32_t GetPixelColour(int32_t x, int32_t y);
    virtual uint8_t GetPixelAlpha(int32_t x, int32_t y);
    virtual int32_t GetSurfaceWidth() { return m_picture.GetWidth(); }
    virtual int32_t GetSurfaceHeight() { return m_picture.GetHeight(); }
    virtual PictureInfo* GetPictureInfo(PictureInfo* out) { return m_picture.GetInfo(out); }
    virtual uint32_t* GetPixels() { return m_pixels; }
    virtual FontState* GetFontState(FontState* out);

protected:
    // The drawing behind DrawTextAt, for a piece of a Markup the surface cut itself (a fitted head).
    void DrawMarkupBytes(int32_t x, int32_t y, const char* text);

private:
    std::vector<textlines::Line> WrapLines(const char* text, int32_t width);
    void DrawLine(const textlines::Line& line, const char* text, int32_t x, int32_t y);
    // The text's first line in `width` pixels (dots where it was cut); false when nothing fits.
    bool FirstLineIn(const Markup& text, int32_t width, textlines::Line* line);
    // A new descriptor for the current buffer and size, given to the handle; the old one is freed.
    void BuildDescriptor(int32_t w, int32_t h);
    void MarkChanged() { m_picture.SetDirty(); }
    bool Inside(int32_t x, int32_t y) const { return m_pixels && x >= 0 && y >= 0 && x < m_w && y < m_h; }
    // Clamps a rectangle as DrawRect does; false when nothing is left.
    bool ClampRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* l, int32_t* t, int32_t* r,
                   int32_t* b) const;

    PictureHandle m_picture;
    uint32_t* m_pixels = nullptr;  // owned by m_image (std::malloc)
    ImageDescriptor* m_image = nullptr;
    int32_t m_w = 0, m_h = 0;
    FontState m_font;
    FontRenderer* m_renderer = nullptr;
    uint32_t m_background = SURFACE_KEY_COLOUR;
};
