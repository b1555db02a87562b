// The framed window drawn inside the scene: a frame cut from one skin picture into nine pieces
// (found by scanning the skin's alpha for its transparent middle) and stretched around a client
// area of any size, a title strip, a client area filled with a picture or a colour, and an
// optional content surface over the client area. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include "engine/kernel/entity_geometry.h"
#include "engine/core/visual_object.h"
#include "engine/graphics/image_descriptor.h"

class SurfaceEntity;

// Pieces of the frame: 0 the whole, 1 top-left, 2 top, 3 top-right, 4 left, 5 client area,
// 6 right, 7 bottom-left, 8 bottom, 9 bottom-right.
constexpr int32_t DIALOG_PIECES = 10;
constexpr int32_t DIALOG_CLIENT = 5;

class DialogBox : public VisualObject {
public:
    DialogBox() = default;

    virtual void CreateWithSkin(const PictureInfo& skin, const PictureInfo& clientPicture, int32_t clientWidth,
                                int32_t clientHeight);
    virtual void CreateWithColour(const PictureInfo& skin, uint32_t colour, int32_t clientWidth, int32_t clientHeight);
    virtual void SetTitle(const Markup& text);
    // After Create the outer size stays and the client area changes.
    virtual void SetSkin(const PictureInfo& skin);
    virtual void SetClientSize(int32_t clientWidth, int32_t clientHeight);
    virtual void Resize(int32_t clientWidth, int32_t clientHeight) { SetClientSize(clientWidth, clientHeight); }
    virtual void DrawTitle();
    virtual void DrawFrame();

    // The previous content is removed from the scene.
    void SetContent(SurfaceEntity* surface);
    // The client area in frame coordinates.
    EntityRect* GetClientRect(EntityRect* out);
    // Made on first use.
    SurfaceEntity* GetContent();

    const EntityRect& GetSource(int32_t i) const { return m_source[i]; }
    const EntityRect& GetDest(int32_t i) const { return m_dest[i]; }
    SurfaceEntity* GetFrameSurface() const { return m_frameSurface; }
    SurfaceEntity* GetTitleSurface() const { return m_titleSurface; }
    const Markup& GetTitle() const { return m_title; }

private:
    void CreateParts(const PictureInfo& skin, int32_t clientWidth, int32_t clientHeight);
    // Alpha of the skin's pixel in frame coordinates; 0 outside the picture's frame.
    uint8_t SkinAlpha(int32_t x, int32_t y) const;
    void PlaceOnClient(SurfaceEntity* s);

    Markup m_title;
    PictureInfo m_skin{};
    PictureInfo m_clientPicture{};
    uint32_t m_backColour = 0xff00ff;
    SurfaceEntity* m_titleSurface = nullptr;
    SurfaceEntity* m_frameSurface = nullptr;
    SurfaceEntity* m_content = nullptr;
    EntityRect m_source[DIALOG_PIECES] = {};
    EntityRect m_dest[DIALOG_PIECES] = {};
};
