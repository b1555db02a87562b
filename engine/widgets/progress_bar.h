// A value between 0 and 1 shown as a filled bar, optionally with a draggable thumb and a
// caption. The value is set at once, animated toward a target in timed steps (with an event
// at the end), or chosen by the user (thumb drag or a press on the bar), which the owner is
// told. UI thread only.
#pragma once
#include <cstdint>
#include "engine/core/visual_object.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/widgets/widget_settings.h"

class PictureEntity;
class SurfaceEntity;

constexpr uint32_t UIE_PROGRESS_DRAG = 80000001;
constexpr uint32_t UIE_PROGRESS_STEP = 80000002;
constexpr uint32_t UIE_PROGRESS_RELEASE = 80000003;
constexpr uint32_t UIE_PROGRESS_PRESS = 80000004;

class ProgressBar : public VisualObject {
public:
    ProgressBar() = default;

    void Activate() override;
    void Deactivate() override;
    uint32_t HandleEvent(const ObjectEvent* ev) override;

    virtual void Create(const PictureInfo& background, const PictureInfo& fill, double value);
    virtual void SetThumb(const PictureInfo& thumb, uint32_t owner);
    // Ignored while the thumb is held; above 1 becomes 1; a running animation loses its event.
    virtual void SetValue(double value);
    // step: its size is used (0: 0.01); event may be null.
    virtual void AnimateTo(double target, double step, uint32_t interval, const ObjectEvent* event);
    virtual void Redraw();
    virtual SurfaceEntity* GetCaption() { return m_caption; }
    // size 0 keeps the caption's size.
    virtual void SetCaption(const Markup& text, uint32_t colour, int32_t size);
    virtual void SetInteractive(bool on);
    virtual double GetValue() { return m_value; }
    virtual void CreateCaption();

    SurfaceEntity* GetFill() const { return m_fill; }
    PictureEntity* GetThumb() const { return m_thumb; }
    double GetTarget() const { return m_target; }
    double GetStep() const { return m_step; }
    uint32_t GetInterval() const { return m_interval; }
    bool IsDragging() const { return m_dragging; }

private:
    void ChooseAt(double x);
    void StartThumbAnimation();

    PictureInfo m_fillPicture{};
    SurfaceEntity* m_caption = nullptr;
    SurfaceEntity* m_fill = nullptr;
    PictureEntity* m_thumb = nullptr;
    ObjectEvent m_pending;
    uint64_t m_stepSerial = 0;
    uint32_t m_owner = 0;
    bool m_dragging = false;
    double m_value = 0.0;
    double m_target = 0.0;
    double m_step = 0.01;
    uint32_t m_interval = 100;
};
