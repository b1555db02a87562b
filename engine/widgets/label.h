// The hover tip: a small white box with a one-pixel frame and black text that fades in above
// and to the right of a target while the pointer rests on it, and goes when the pointer leaves.
// The target's own enter and leave bindings drive it. UI thread only.
#pragma once
#include <cstdint>
#include <vector>
#include "engine/core/visual_object.h"

class SurfaceEntity;

constexpr uint32_t LABEL_BACK_COLOUR = 0xffffff;
constexpr uint32_t LABEL_FRAME_COLOUR = 0xe7bfc8;
constexpr int32_t LABEL_FONT_SIZE = 12;
constexpr int32_t LABEL_MARGIN = 3;

class Label : public VisualObject {
public:
    Label() = default;

    void OnCreate() override;
    uint32_t HandleEvent(const ObjectEvent* ev) override { return OnEvent(ev); }

    virtual void SetText(const Markup& text, int32_t maxWidth);
    // Nothing without a target; the target keeps its other bindings.
    virtual void AttachTo(SceneEntity* target, const Markup& text, int32_t maxWidth);
    // Fades in by `step` per shortest action period; with hideAfter, hides once opaque.
    virtual void Show(double step, bool hideAfter);
    virtual void Hide();
    virtual void DrawBackground();
    virtual void PlaceNear(SceneEntity* target);
    // Sizes the surface for the text; answers the text margin.
    virtual int32_t FitToText(const Markup& text, int32_t maxWidth);
    virtual SurfaceEntity* GetSurface() { return m_surface; }

protected:
    virtual uint32_t OnEvent(const ObjectEvent* ev);

private:
    // The attached target that p1 names, when it is still in the scene; null otherwise.
    SceneEntity* LiveTarget(intptr_t p1);

    SurfaceEntity* m_surface = nullptr;
    // Targets are known by id: an enter event may arrive after its target was removed.
    std::vector<uint32_t> m_targets;
};
