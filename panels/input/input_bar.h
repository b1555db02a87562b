// The input bar "InputBar" at the bottom of the side panel: the chat edit with its send and
// quick-phrase buttons, the phrase menu, and a row of up to 20 buttons the system bar puts on it.
// Three layers: CInputBar (game frame), CMahjongInputBar (its own creation, layout, phrase menu and
// deposit menu) and CKwzpInputBar (this game's safe-box opening and take). The silver operations
// are defined in panels/input_bar_silver.cpp. UI thread only.
#pragma once
#include <memory>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "engine/core/visual_object.h"

class Button;
class Menu;
class CInputBarSilver;
class RichEdit;
class SafeBoxServices;
class SurfaceEntity;

constexpr int kInputBarButtonSlots = 20;

class CInputBar : public VisualObject {
public:
    CInputBar() = default;
    // What the silver operations ask of the application; the system bar gives it on creation.
    void SetSafeBoxServices(std::shared_ptr<SafeBoxServices> services) { m_safeBoxServices = std::move(services); }

    void OnCreate() override;
    uint32_t HandleEvent(const ObjectEvent* ev) override { return OnMessage(ev); }

    virtual uint32_t OnMessage(const ObjectEvent* ev);
    virtual void Layout();
    // 1 when placed in the first free slot, 0 when all 20 are taken.
    virtual int AddButton(SceneEntity* object);
    virtual void InsertText(const Markup& text);
    virtual void ClearInput();
    virtual void Submit();
    virtual void AddQuickPhrase(const char* text);
    virtual void ToggleQuickPhraseMenu();
    // ---- silver operations (panels/input_bar_silver.cpp) ----
    virtual void CreateDepositMenu(int width, int rowHeight);
    virtual void ShowDepositMenu(int show);
    virtual void OpenSafeBox();
    virtual void OpenQuickSetDialog();
    virtual void ShowNumKeyPad(int show, int challenge, int mode);
    virtual void TakeSilver(int target, int proof);
    virtual int GetKeyPadProof();
    virtual void LoadQuickAmounts();
    virtual void RefreshDepositMenu();
    virtual void QuickSetSilver(int target);

    // The elements in the edit (0 when empty).
    int GetInputLength();
    RichEdit* GetEdit() const { return m_edit; }
    Button* GetSendButton() const { return m_send; }
    Button* GetQuickButton() const { return m_quick; }
    Menu* GetPhraseMenu() const { return m_phraseMenu; }
    SurfaceEntity* GetBoxSurface() const { return m_box; }
    const std::deque<std::string>& GetQuickPhrases() const { return m_phrases; }
    SceneEntity* GetButton(int slot);

protected:
    // Creation shared by the layers: box picture, edit height and the phrase-menu width differ.
    void Build(const char* boxPicture, int editHeight);
    void DrawBar(int32_t w, int32_t h);
    void DrawBox(int32_t bw);
    // How a layer places its row: the buttons, the input box and the edit, quick and send buttons.
    struct RowPlacement {
        int buttonTop;   // the buttons' top below the bar's
        int boxSpare;    // box width: the bar less the margins, the send button and this
        int boxLeft;     // the box's left from the bar's
        bool lowBox;     // the box's centre three quarters down it (else half way)
        int editSpare;   // edit width: the box less the quick button and this
        int quickShift;  // the quick button's centre: the box's right less half its width, plus this
        int sendInset;   // the send button's right from the bar's right
    };
    void PlaceRow(const RowPlacement& p);
    // The system bar the bar's events go to: the object named "SubSystem".
    uint32_t BarId();

    std::deque<std::string> m_phrases;  // a deque: menu commands point at the stored texts
    uint32_t m_buttons[kInputBarButtonSlots] = {};
    RichEdit* m_edit = nullptr;
    Button* m_quick = nullptr;
    Button* m_send = nullptr;
    Menu* m_phraseMenu = nullptr;
    SurfaceEntity* m_surface = nullptr;
    SurfaceEntity* m_box = nullptr;
    std::string m_boxPicture = "InputBoxBkg";
    int m_menuWidth = 200;
    int m_menuLift = 0;
    // The silver operations (input_bar_silver.cpp), made on first use over the services the bar
    // was given when its system bar made it; the bar owns both.
    CInputBarSilver* Silver();
    std::shared_ptr<SafeBoxServices> m_safeBoxServices;
    std::shared_ptr<CInputBarSilver> m_silver;
};

class CMahjongInputBar : public CInputBar {
public:
    void OnCreate() override;
    void Layout() override;
    void AddQuickPhrase(const char* text) override;
    void ToggleQuickPhraseMenu() override;
    void CreateDepositMenu(int width, int rowHeight) override;
};

class CKwzpInputBar : public CMahjongInputBar {
public:
    void OpenSafeBox() override;
    void TakeSilver(int target, int proof) override;
};

// What a quick phrase's menu item shows: the phrase without a leading tag and its line end.
std::string QuickPhraseCaption(const std::string& phrase);
