// CSlider: a picture-skinned slider with an integer position 0..100. The track is the slider's inner
// entity; the thumb rides on it and can be dragged, or moved by 20 with a click on the track. An
// optional change event goes to the owner on every change made by the user (p1 = address of the
// position). CMahjongSlider adds a fill that grows from the bottom and never shows the value label.
// UI thread only.
#pragma once
#include <cstdint>

#include "engine/core/visual_object.h"
#include "engine/graphics/image_descriptor.h"

class SurfaceEntity;

// Events from the slider's own parts, all targeted at the slider.
constexpr uint32_t UIE_SLIDER_THUMB_ENTER = 80000002;
constexpr uint32_t UIE_SLIDER_THUMB_LEAVE = 80000003;
constexpr uint32_t UIE_SLIDER_THUMB_PRESS = 80000004;
constexpr uint32_t UIE_SLIDER_THUMB_CLICK = 80000005;
constexpr uint32_t UIE_SLIDER_THUMB_DRAG = 80000006;   // p2: InputState*
constexpr uint32_t UIE_SLIDER_TRACK_PRESS = 80000007;  // p2: InputState*

constexpr int32_t SLIDER_VERTICAL = 1;

class CSlider : public VisualObject {
public:
    CSlider() = default;

    uint32_t HandleEvent(const ObjectEvent* ev) override;

    // Once, after the slider is in the scene. orientation 1: vertical (0 at the bottom); anything
    // else horizontal (0 at the left). change may be null. A position outside 0..100 starts at 0.
    virtual void Create(const PictureInfo& track, const PictureInfo& thumb, int32_t orientation,
                        const ObjectEvent* change, int32_t position, int32_t enabled);
    virtual void Redraw();
    // 0..100 only; sends no change event.
    virtual void SetPos(int32_t value);
    virtual void NotifyChanged();

    // 0.0 .. 1.0.
    double GetPos() const { return m_pos / 100.0; }
    int GetIntPos() const { return m_pos; }

    SurfaceEntity* GetTrack() const { return m_track; }
    SurfaceEntity* GetThumb() const { return m_thumb; }
    SurfaceEntity* GetLabel() const { return m_label; }
    bool IsHovering() const { return m_hover != 0; }
    bool IsEnabled() const { return m_enabled != 0; }

protected:
    // The hover tint of the thumb and its strength.
    virtual uint32_t HoverTint() const { return 0x0000FF; }
    virtual double HoverAmount() const { return 0.2; }
    // Whether the value label ever shows.
    virtual bool ShowsLabel() const { return true; }

    void DrawTrack();
    void DrawThumb();
    void PlaceThumb();
    void DrawLabel();
    void ShowLabel(bool show);
    // A drag or track press: the new position, or the old one when nothing changes.
    int32_t DragPosition(int32_t px, int32_t py);
    int32_t TrackPressPosition(int32_t px, int32_t py);
    // Clamps, and redraws and notifies when the position changed.
    void Commit(int32_t value);

    SurfaceEntity* m_track = nullptr;
    SurfaceEntity* m_thumb = nullptr;
    SurfaceEntity* m_label = nullptr;
    int32_t m_hover = 0;
    int32_t m_enabled = 1;
    int32_t m_pos = 0;
    PictureInfo m_trackPicture;
    PictureInfo m_thumbPicture;
    ObjectEvent m_change{};
    int32_t m_orientation = SLIDER_VERTICAL;
};

class CMahjongSlider : public CSlider {
public:
    CMahjongSlider() = default;

    uint32_t HandleEvent(const ObjectEvent* ev) override;
    // As CSlider, with the fill picture "slider_fill".
    void Create(const PictureInfo& track, const PictureInfo& thumb, int32_t orientation, const ObjectEvent* change,
                int32_t position, int32_t enabled) override;
    void Redraw() override;

    SurfaceEntity* GetFill() const { return m_fill; }
    // The height of the fill shown (its lowest rows).
    int32_t GetFillHeight() const { return m_fillHeight; }

protected:
    uint32_t HoverTint() const override { return 0x9BE565; }
    double HoverAmount() const override { return 0.3; }
    bool ShowsLabel() const override { return false; }

private:
    PictureInfo m_fillPicture;
    SurfaceEntity* m_fill = nullptr;
    int32_t m_fillHeight = 0;
};
