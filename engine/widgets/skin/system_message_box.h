// The message box over the table: a text, an optional face icon, one or two buttons, a close
// button and an optional countdown that answers for the user. Its creator gives it the event to
// send for OK and for cancel; the box sends the chosen one and removes itself. UI thread only.
#pragma once
#include "platform/markup_text.h"
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/object_event.h"
#include "engine/widgets/dialog_box.h"

class PictureEntity;
class SurfaceEntity;
class VisualObject;

// A plain stand-in frame (the skin lacks the template) has no title band: the content starts this
// far down, below the close button's place.
constexpr int32_t kPlainTitleBand = 20;

constexpr int MSGBOX_TWO_BUTTONS = 0x01;
constexpr int MSGBOX_CANCEL_ON_TIMEOUT = 0x04;
constexpr int MSGBOX_ICON = 0x10;
constexpr int MSGBOX_ICON_LOOP = 0x20;
// The engine setting that stacks boxes: each new box adds 1 and lies above the earlier ones.
constexpr int32_t CFG_MSGBOX_COUNT = 50012;
constexpr int32_t CFG_FONT_SIZE = 5;

class CSystemMessageBox : public DialogBox {
public:
    // How a link opens (the platform's opener, which takes http and https only) and how it is
    // signed; both replaceable by the application and by tests.
    using LinkOpener = std::function<bool(const std::string& url)>;
    using LinkSigner = std::function<std::string(const std::string& url, int signedFlag)>;
    static void SetLinkOpener(LinkOpener opener);
    static void SetLinkSigner(LinkSigner signer);
    // The title every box shows (the game's title).
    static void SetDefaultTitle(const Markup& title);

    CSystemMessageBox() = default;

    uint32_t HandleEvent(const ObjectEvent* ev) override;
    void DrawTitle() override;

    // okAction / cancelAction are copied (null: none); seconds <= 0: no countdown; okSkin and
    // cancelSkin null: the standard button pictures.
    virtual void Setup(const Markup& text, const ObjectEvent* okAction, const ObjectEvent* cancelAction, int seconds,
                       int style, const char* iconName, const char* okSkin, const char* cancelSkin);
    virtual void SetButtons(const ObjectEvent* okAction, const ObjectEvent* cancelAction, const char* okSkin,
                            const char* cancelSkin);
    virtual VisualObject* CreateOkButton(const char* skin);
    virtual VisualObject* CreateCancelButton(const char* skin);
    virtual void CreateCloseButton();
    virtual void StartCountdown(int seconds);
    virtual void SetIcon(const char* name);
    // Answers 0 for the standard layout; a derived box that answers 1 has set the text size.
    virtual int MeasureText(SurfaceEntity* surface, const Markup& text, int fontSize);
    virtual void DrawMessageText(SurfaceEntity* surface, const Markup& text);
    virtual int GetOkButtonHeight();
    virtual int GetTextHeight() { return m_textHeight; }
    virtual int GetTextWidth() { return m_textWidth; }
    virtual int GetColumns() { return 17; }
    virtual int GetMinRows() { return 4; }
    virtual int GetIconWidth() { return m_iconWidth; }
    virtual int GetFontSize();
    virtual int GetPadding() { return GetFontSize() * 3 / 2; }
    virtual int GetMargin() { return GetFontSize(); }
    virtual const char* GetSkinName() { return "系统信息框模板"; }
    virtual Markup GetTitleText();
    virtual void OnTimerTick();
    // byUser: the OK button or the close button, not the countdown; only the user's click opens
    // the link.
    virtual void OnOk(bool byUser);
    virtual void OnCancel();
    virtual void SetLink(const std::string& url, int signedFlag);

    int GetSeconds() const { return m_seconds; }
    int GetStyle() const { return m_style; }
    VisualObject* GetOkButton() const { return m_okButton; }
    VisualObject* GetCancelButton() const { return m_cancelButton; }
    VisualObject* GetCloseButton() const { return m_closeButton; }
    SurfaceEntity* GetCountLabel() const { return m_countLabel; }
    PictureEntity* GetIcon() const { return m_icon; }
    SurfaceEntity* GetTextSurface() const { return m_textSurface; }
    const ObjectEvent& GetOkAction() const { return m_okAction; }
    const ObjectEvent& GetCancelAction() const { return m_cancelAction; }
    const std::string& GetLink() const { return m_link; }
    // Answered (by a button or the time-out): the box is on its way out.
    bool IsFinished() const { return m_finished; }
    // Removes the box without an answer (the question was answered elsewhere).
    void Dismiss() {
        if (!m_finished) Finish(ObjectEvent{});
    }

protected:
    // Sends the action and removes the box (the countdown is stopped first); true when a receiver
    // took the action.
    bool Finish(ObjectEvent action);
    void DrawCount();
    void SetTextSize(int width, int height) {
        m_textWidth = width;
        m_textHeight = height;
    }
    // The client rectangle less the plain stand-in's title band.
    EntityRect ContentRect();

    ObjectEvent m_okAction;
    ObjectEvent m_cancelAction;

private:
    int m_seconds = 0;
    SurfaceEntity* m_countLabel = nullptr;
    VisualObject* m_okButton = nullptr;
    VisualObject* m_cancelButton = nullptr;
    VisualObject* m_closeButton = nullptr;
    PictureEntity* m_icon = nullptr;
    SurfaceEntity* m_textSurface = nullptr;
    int m_style = 0;
    int m_textWidth = 0, m_textHeight = 0;
    int m_iconWidth = 0;
    int m_topBand = 0;
    std::string m_link;
    int m_linkSigned = 0;
    bool m_finished = false;
};

// This game's box: the second button is a recharge button that opens the pay page and leaves the
// box open.
class CKwzpMessageBox : public CSystemMessageBox {
public:
    static void SetRechargeHandler(std::function<void()> handler);
    // n = the stacking counter + 1; centred in the view at depth 90000 + 2n; sound "Snd_msg".
    static CKwzpMessageBox* Show(SceneObject* parent, const Markup& text, const ObjectEvent* okAction,
                                 const ObjectEvent* cancelAction, int seconds, int style, const char* iconName);

    uint32_t HandleEvent(const ObjectEvent* ev) override;
    VisualObject* CreateCancelButton(const char* skin) override;
    virtual void OnRecharge();
};
