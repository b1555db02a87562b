// The boxes that ask the user to answer another player (look-on and exit requests) or to give a
// reason for a forced exit. Each sends its creator's event for the answer and removes itself.
#pragma once
#include <cstdint>
#include <string>

#include "engine/widgets/skin/system_message_box.h"

class RichEdit;
class SurfaceEntity;

constexpr int REQUEST_BOX_STYLE = MSGBOX_TWO_BUTTONS | MSGBOX_CANCEL_ON_TIMEOUT | MSGBOX_ICON;  // 0x15

// The common part of the look-on and exit boxes: the requester's picture on its frame, a bold
// request line over a two-tone rule, no close button, buttons "同意" / "拒绝".
class CRequestBoxBase : public CSystemMessageBox {
public:
    const char* GetSkinName() override { return "系统通知框模板"; }
    Markup GetTitleText() override { return ""; }
    void CreateCloseButton() override {}
    void SetIcon(const char* name) override;
    int MeasureText(SurfaceEntity* surface, const Markup& text, int fontSize) override;
    void DrawMessageText(SurfaceEntity* surface, const Markup& text) override;

protected:
    // The height of the text under the request line (the exit box's reason).
    virtual int DetailHeight(SurfaceEntity*, int) { return 0; }
    int m_nameLength = 0;
};

class CLookOnRequestBox : public CRequestBoxBase {
public:
    virtual void ShowRequest(const std::string& name, const char* icon, const ObjectEvent* okAction,
                             const ObjectEvent* cancelAction);
};

class CExitRequestBox : public CRequestBoxBase {
public:
    virtual void ShowRequest(const std::string& name, const std::string& detail, const char* icon,
                             const ObjectEvent* okAction, const ObjectEvent* cancelAction, int seconds);
    // The countdown without digits: the box refuses by itself when it runs out.
    void StartCountdown(int seconds) override;
    void OnTimerTick() override;
    void DrawMessageText(SurfaceEntity* surface, const Markup& text) override;
    const std::string& GetDetail() const { return m_detail; }

protected:
    int DetailHeight(SurfaceEntity* surface, int width) override;

private:
    std::string m_detail;
    int m_ticksLeft = 0;
};

class CForceExitReasonBox : public CSystemMessageBox {
public:
    virtual void ShowRequest(const Markup& text, const ObjectEvent* okAction, const ObjectEvent* cancelAction,
                             int editLines);
    // Bytes; a Chinese character counts 2.
    virtual void SetMaxLength(int n);
    int MeasureText(SurfaceEntity* surface, const Markup& text, int fontSize) override;
    void DrawMessageText(SurfaceEntity* surface, const Markup& text) override;
    // Parameter 1 of the OK action becomes the typed reason (a std::malloc'ed text the receiver frees).
    void OnOk(bool byUser) override;
    RichEdit* GetEdit() const { return m_edit; }
    // The bordered field the edit's text area lies in.
    SurfaceEntity* GetEditFrame() const { return m_editFrame; }

private:
    RichEdit* m_edit = nullptr;
    SurfaceEntity* m_editFrame = nullptr;
    int m_editLines = 3;
};
