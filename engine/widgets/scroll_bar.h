// The scroll bar: a track with a thumb whose length and place show (position, page, total)
// of an owner's content, an optional grip picture on the thumb and up to two arrow buttons
// beyond the track's ends. The owner sets the numbers; a track press or a thumb drag moves
// the bar and reports the new position to the owner (EVT_SCROLL_CHANGED); the arrows only
// send their commands (EVT_SCROLL_UP/DOWN/LEFT/RIGHT) to the owner. UI thread only.
#pragma once
#include <cstdint>
#include "engine/core/visual_object.h"
#include "engine/graphics/image_descriptor.h"

class Button;
class PictureEntity;
class SurfaceEntity;

// Events of the bar's own parts to the bar.
constexpr uint32_t UIE_SCROLL_THUMB_ENTER = 80000002;
constexpr uint32_t UIE_SCROLL_THUMB_LEAVE = 80000003;
constexpr uint32_t UIE_SCROLL_THUMB_PRESS = 80000004;
constexpr uint32_t UIE_SCROLL_THUMB_CLICK = 80000005;
constexpr uint32_t UIE_SCROLL_THUMB_DRAG = 80000006;
constexpr uint32_t UIE_SCROLL_TRACK_PRESS = 80000007;

// What EVT_SCROLL_CHANGED's p1 points at (valid during the call).
struct ScrollNumbers {
    double position;
    double page;
    double total;
};

class ScrollBar : public VisualObject {
public:
    ScrollBar() = default;

    uint32_t HandleEvent(const ObjectEvent* ev) override { return OnEvent(ev); }
    // The outer size, arrows included.
    void SetSize(double width, double height) override;

    // Once, after the bar is in the scene. vertical: 1 vertical, 0 horizontal; spare is kept.
    virtual void Create(uint32_t owner, int32_t width, int32_t height, int32_t vertical, int32_t spare);
    virtual void SetGripPicture(PictureInfo picture);
    virtual void CreateUpButton(PictureInfo picture);
    virtual void CreateDownButton(PictureInfo picture);
    virtual void CreateLeftButton(PictureInfo picture);
    virtual void CreateRightButton(PictureInfo picture);
    virtual void SetTrackPicture(PictureInfo picture);
    virtual void SetThumbPicture(PictureInfo picture);
    // Along the axis: the track and the arrows that exist.
    virtual int32_t GetTotalLength();
    virtual int32_t GetThumbLength();
    // Kept when step > 0; the bar itself does not use it.
    virtual void SetStep(double step);
    // The owner's numbers; step <= 0 keeps the old step. total 0 leaves the thumb alone.
    virtual void SetScroll(double position, double page, double total, double step);
    virtual void NotifyOwner();
    virtual void Redraw();
    virtual void SetMinThumbLength(double length) { m_minThumbLength = length; }

    double GetPosition() const { return m_position; }
    double GetPage() const { return m_page; }
    double GetTotal() const { return m_total; }
    double GetStep() const { return m_step; }
    int32_t GetSpare() const { return m_spare; }
    uint32_t GetOwner() const { return m_owner; }
    bool IsVertical() const { return m_vertical != 0; }
    SurfaceEntity* GetThumb() const { return m_thumb; }
    SurfaceEntity* GetTrack() const { return m_track; }
    PictureEntity* GetGrip() const { return m_grip; }
    Button* GetFirstButton() const { return m_firstButton; }
    Button* GetSecondButton() const { return m_secondButton; }

protected:
    virtual uint32_t OnEvent(const ObjectEvent* ev);

private:
    Button* MakeArrow(PictureInfo picture, uint32_t code);
    void SetThumbLook(int32_t look);
    void OnTrackPress(const InputState* s);
    void OnThumbDrag(const InputState* s);

    SurfaceEntity* m_thumb = nullptr;
    int32_t m_vertical = 1;
    int32_t m_spare = 0;
    uint32_t m_owner = 0;
    double m_position = 0.0;
    double m_page = 0.0;
    double m_total = 0.0;
    double m_minThumbLength = 15.0;
    double m_step = 0.0;
    Button* m_firstButton = nullptr;
    Button* m_secondButton = nullptr;
    PictureInfo m_thumbPicture{};
    PictureInfo m_trackPicture{};
    SurfaceEntity* m_track = nullptr;
    PictureEntity* m_grip = nullptr;
};
