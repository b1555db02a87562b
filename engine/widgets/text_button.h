// The button without a picture: a surface of a given size on which the button draws its
// caption, a one-pixel frame and a shade per look (0 normal, 1 hover and after a click,
// 2 pressed, 3 disabled). Same pointer handling and command as the picture button; no
// sounds, no checked state, no keyboard. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include "engine/core/visual_object.h"
#include "engine/widgets/widget_support.h"

class SurfaceEntity;

class TextButton : public VisualObject {
public:
    TextButton() = default;
    ~TextButton() override;

    uint32_t HandleEvent(const ObjectEvent* ev) override { return OnEvent(ev); }

    // Once, after the button is in the scene. fontSize 0 lets the fit rule choose.
    virtual SurfaceEntity* Create(const Markup& caption, int32_t width, int32_t height, int32_t fontSize,
                                  uint32_t backColour, uint32_t frameColour, const ObjectEvent* command);
    virtual SurfaceEntity* GetSurface() { return m_surface; }
    virtual void OnMouseEnter();
    virtual void OnMouseLeave();
    virtual void OnPress();
    virtual void OnClick();
    virtual void DrawState(int32_t look);
    virtual void SetCommand(const ObjectEvent& command) { m_command = command; }
    bool HitTest(int32_t x, int32_t y) override;
    virtual void SetTextColour(uint32_t colour);
    virtual Markup GetCaption() { return m_caption; }
    virtual void SetCaption(const Markup& text);
    virtual int32_t GetHandCursor() { return m_handCursor; }
    virtual void SetHandCursor(int32_t on) { m_handCursor = on; }
    virtual void ShowHandCursor();
    virtual void ShowArrowCursor();

    const ObjectEvent& GetCommand() const { return m_command; }
    int32_t GetLook() const { return m_look; }
    uint32_t GetBackColour() const { return m_backColour; }
    uint32_t GetFrameColour() const { return m_frameColour; }
    int32_t GetFontSize() const { return m_fontSize; }

protected:
    virtual uint32_t OnEvent(const ObjectEvent* ev);
    const Markup& Caption() const { return m_caption; }
    void SetLook(int32_t look) { m_look = look; }

private:
    SurfaceEntity* m_surface = nullptr;
    ObjectEvent m_command;
    uint32_t m_backColour = 0xff00ff;
    uint32_t m_frameColour = 0;
    Markup m_caption;
    int32_t m_fontSize = 0;
    int32_t m_handCursor = 0;
    int32_t m_look = 0;
    widgets::HandCursorUse m_hand;
};
