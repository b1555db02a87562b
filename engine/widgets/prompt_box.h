// The message-box widget: a top-most, draggable object with a transparent canvas on which its
// caller draws the message, an optional OK "确定" and Cancel "取消" button and an optional
// countdown (at most 99 seconds) beside the OK button. A button, or the end of the countdown,
// posts the caller's event; then the box fades out and removes itself. UI thread only.
#pragma once
#include <cstdint>
#include "engine/core/visual_object.h"
#include "engine/widgets/widget_settings.h"

class SurfaceEntity;
class TextButton;

constexpr int32_t PROMPT_MAX_SECONDS = 99;
constexpr uint32_t PROMPT_BUTTON_COLOUR = 0xFF0080;

class PromptBox : public VisualObject {
public:
    PromptBox() = default;

    uint32_t HandleEvent(const ObjectEvent* ev) override { return OnEvent(ev); }

    // Once, after the box is in the scene. ok / cancel may be null (no such button).
    virtual SurfaceEntity* Create(int32_t width, int32_t height, const ObjectEvent* ok, const ObjectEvent* cancel,
                                  int32_t seconds);
    virtual SurfaceEntity* GetCanvas() { return m_canvas; }
    virtual TextButton* GetOkButton() { return m_okButton; }
    virtual TextButton* GetCancelButton() { return m_cancelButton; }
    virtual SceneEntity* GetSpare() { return nullptr; }
    virtual SurfaceEntity* GetCountdownPicture() { return m_countdownPicture; }
    virtual void DrawCountdown();
    // Fades the box out and removes it; later calls do nothing.
    virtual void Close();

    int32_t GetSecondsLeft() const { return m_secondsLeft; }
    bool IsClosing() const { return m_closing; }

protected:
    virtual uint32_t OnEvent(const ObjectEvent* ev);

private:
    TextButton* MakeButton(const Markup& caption, uint32_t code);
    void ScheduleTick();

    SurfaceEntity* m_canvas = nullptr;
    TextButton* m_okButton = nullptr;
    TextButton* m_cancelButton = nullptr;
    SurfaceEntity* m_countdownPicture = nullptr;
    int32_t m_secondsLeft = 0;
    ObjectEvent m_okMessage;
    ObjectEvent m_cancelMessage;
    bool m_closing = false;
};
