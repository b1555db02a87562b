// The shared look and habits of the safe-box family's dialogs: the frame skin "系统信息框模板" with
// a client area of a given size, the title in 宋体 12, captioned skin buttons with their sounds, the
// close button at the frame's top right, hiding on close, and events delivered at once to an
// object found by name. UI thread only.
#pragma once
#include <cstdint>
#include <string>

#include "engine/widgets/dialog_box.h"
#include "panels/safebox/safe_box_services.h"

class SafeBoxServices;
class SurfaceEntity;

constexpr const char* kFrameSkin = "系统信息框模板";
constexpr const char* kFrameButtonSkin = "系统通知框_按钮";
constexpr const char* kFrameCloseSkin = "系统信息框_关闭";
constexpr uint32_t kButtonCaptionColour = 0x2E23;

class CFrameDialog : public DialogBox {
public:
    explicit CFrameDialog(SafeBoxServices* services) : m_services(services) {}

    // The title in 宋体 12, weight 400, at (5, 6) of the title strip.
    void DrawTitle() override;
    // Hides the dialog (it is kept for the next showing).
    virtual void Close();

    SafeBoxServices* GetServices() const { return m_services; }
    SurfaceEntity* GetCanvas() const { return m_canvas; }

protected:
    // Name, frame and title; the plain colour stands in for a missing skin.
    void CreateFrame(const char* name, int clientWidth, int clientHeight, const Markup& title);
    // A content canvas over the client area, inset on each side.
    SurfaceEntity* CreateCanvas(int inset);
    // A button centred at (cx, cy) of the client area, its caption in 宋体 12.
    VisualObject* AddButton(const char* skin, const Markup& caption, uint32_t code, double cx, double cy);
    VisualObject* AddCloseButton(uint32_t code);
    // A text on the canvas at (x, y), 宋体 of the size and weight given, black.
    void CanvasText(int x, int y, const Markup& text, int size = 12, int weight = 400);
    // A frame box with the outcome's countdown (seconds; 0: none), style and face; okCode (0: none)
    // goes to this dialog.
    // text is plain (the hall's title and the server's texts go into it): it is shown as it is.
    void Message(const std::string& text, uint32_t okCode = 0, int style = 0x30, bool gameBox = false,
                 int seconds = kOutcomeSeconds);
    // Delivers {0, code, 0, 0} at once to the object of that name; 0 when there is none.
    uint32_t Deliver(const char* name, uint32_t code);
    // The client area's top left in scene coordinates.
    double ClientLeft();
    double ClientTop();

    SafeBoxServices* m_services;
    SurfaceEntity* m_canvas = nullptr;
    int m_clientWidth = 0, m_clientHeight = 0;
    int m_inset = 0;
};
