// The picture button: one picture whose frames are its looks (0 normal, 1 hover and after a
// click, 2 pressed and checked, 3 disabled), an optional caption surface over it, up to four
// sounds and one command event sent when it is clicked. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include "engine/core/visual_object.h"
#include "engine/widgets/widget_support.h"
#include "engine/graphics/image_descriptor.h"

class PictureEntity;
class SurfaceEntity;

constexpr uint32_t BUTTON_STYLE_CHECKED = 1;
constexpr uint32_t BUTTON_STYLE_SEND_ON_PRESS = 2;
constexpr uint32_t BUTTON_STYLE_ENTER_KEY = 4;

class Button : public VisualObject {
public:
    Button() = default;
    ~Button() override;

    uint32_t GetType() override;
    uint32_t HandleEvent(const ObjectEvent* ev) override { return OnEvent(ev); }

    // Once, after the button is in the scene. pictureFlags are added to the picture's
    // entity flags (4: hit testing by opaque pixels). Answers 1.
    virtual int32_t Create(const PictureInfo& picture, const ObjectEvent* command, uint32_t style,
                           uint32_t pictureFlags);
    virtual void SetCommand(const ObjectEvent& command) { m_command = command; }
    virtual void SetPicture(const PictureInfo& picture, bool resize);
    // The caption surface laid over the picture, made on first use.
    virtual SurfaceEntity* GetOverlay();
    // 0: pointer leaves, 1: enters, 2: press, 3: kept only.
    virtual void SetSound(int32_t index, const char* name);
    virtual void OnMouseEnter();
    virtual void OnMouseLeave();
    virtual void OnPress();
    virtual void OnClick();
    virtual void ShowPressed() { SetFrame(2); }
    virtual void ShowNormal() { SetFrame(0); }
    bool HitTest(int32_t x, int32_t y) override;
    virtual void SetFrame(int32_t n);
    virtual int32_t GetFrame();
    virtual void SendCommand();
    // Draws one centred line on the overlay (not cleared first); weight 400 regular, 700 bold.
    virtual void DrawCaption(const Markup& text, uint32_t colour, int32_t size, int32_t weight = 400);
    virtual void EnableSendOnPress() { m_style |= BUTTON_STYLE_SEND_ON_PRESS; }
    virtual void DisableSendOnPress() { m_style &= ~BUTTON_STYLE_SEND_ON_PRESS; }
    virtual void SetChecked(bool on);
    virtual bool IsChecked() { return (m_style & BUTTON_STYLE_CHECKED) != 0; }
    virtual int32_t GetHandCursor() { return m_handCursor; }
    virtual void SetHandCursor(int32_t on) { m_handCursor = on; }
    virtual void ShowHandCursor();
    virtual void ShowArrowCursor();

    PictureEntity* GetPictureEntity() const { return m_picture; }
    const ObjectEvent& GetCommand() const { return m_command; }
    const std::string& GetSound(int32_t index) const { return m_sounds[index & 3]; }
    uint32_t GetStyle() const { return m_style; }

protected:
    virtual uint32_t OnEvent(const ObjectEvent* ev);

private:
    SurfaceEntity* m_overlay = nullptr;
    PictureEntity* m_picture = nullptr;
    ObjectEvent m_command;
    std::string m_sounds[4];
    uint32_t m_style = 0;
    int32_t m_handCursor = 0;
    widgets::HandCursorUse m_hand;
};
