// The amount fields of the side panel's dialogs: a digits-only edit (CInputEdit), the edit on a
// skinned background with a maximum length (CInputBoxBkg), and the edit with a button that drops
// down the recently used amounts (CDropDownCombo with its CDropDownList). UI thread only.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "engine/widgets/menu.h"
#include "engine/widgets/rich_edit.h"

class SurfaceEntity;

// Options of CInputEdit.
constexpr int INPUTEDIT_TYPING = 0x1;
constexpr int INPUTEDIT_BOLD = 0x2;
constexpr int INPUTEDIT_CARRIED = 0x4;
constexpr int INPUTEDIT_DEFAULT_OPTIONS = 7;

constexpr uint32_t UIE_COMBO_TOGGLE_LIST = 80000031;
constexpr uint32_t UIE_COMBO_PICK_ENTRY = 80000032;  // p1: the entry's serial, p2: the list

constexpr const char* kInputBoxSkin = "InputBoxBkg";
constexpr const char* kDropButtonSkin = "btnQuickChat";
constexpr int kComboHistoryMax = 6;

class CInputEdit : public RichEdit {
public:
    void AppendText(const Markup& text) override;
    // Typed characters pass only with typing allowed, from a digit key, and when they are digits.
    void OnCharInput(const InputState* state) override;
    void OnEditKeyDown(const InputState* state) override;
    // The focus and the caret, without raising the edit above its box.
    void Focus() override;

    void SetOptions(int bits) { m_options = bits; }
    int GetOptions() const { return m_options; }

private:
    int m_options = INPUTEDIT_DEFAULT_OPTIONS;
};

// What the input box and the drop-down combo share: a skinned base surface, its background and
// the edit inside them.
class CEditBoxFrame : public VisualObject {
protected:
    // Builds the surfaces (w x h) and an edit editWidth wide at the object's place; false without a
    // base surface.
    bool BuildFrame(int w, int h, int editWidth);

    CInputEdit* m_edit = nullptr;
    SurfaceEntity* m_base = nullptr;
    SurfaceEntity* m_background = nullptr;
};

class CInputBoxBkg : public CEditBoxFrame {
public:
    void OnCreate() override;

    // Sizes of 0 take the skin picture's; negative ones are ignored.
    virtual void SetSize(int w, int h);
    virtual void SetWidth(int w);
    virtual void SetHeight(int h);
    virtual void Draw();
    virtual void Focus();
    virtual void Clear();
    virtual void AppendText(const Markup& text);
    // A new std::malloc'd buffer the caller frees; null without an edit.
    virtual char* GetText();
    virtual void FillRect(int left, int top, int right, int bottom, uint32_t colour);

    void SetMaxLength(int n);
    void SetEditOptions(int bits);
    int GetEditOptions() const;
    std::string GetTextString();
    CInputEdit* GetEdit() const { return m_edit; }
    SurfaceEntity* GetBackground() const { return m_background; }
    int GetBoxWidth() const { return m_width; }
    int GetBoxHeight() const { return m_height; }

private:
    int m_width = 0, m_height = 0;
};

class CDropDownList : public Menu {
public:
    // Removes the first entry with this caption and lays the list out again.
    virtual void RemoveItem(const Markup& caption);
};

class CDropDownCombo : public CEditBoxFrame {
public:
    void OnCreate() override;
    uint32_t HandleEvent(const ObjectEvent* ev) override;

    virtual void Layout();
    virtual void SetWidth(int w);
    virtual void AppendText(const Markup& text);
    virtual void Clear();
    // Keeps the newest six entries; the list is made on the first one.
    virtual void AddHistory(const char* text);
    virtual void ToggleList();
    virtual void Focus();
    virtual char* GetText();

    void SetMaxLength(int n);
    std::string GetTextString();
    CInputEdit* GetEdit() const { return m_edit; }
    VisualObject* GetDropButton() const { return m_button; }
    CDropDownList* GetList() const { return m_list; }
    // Oldest first.
    std::deque<std::string> GetHistory() const;

private:
    int m_width = 0;
    int m_skinHeight = 0;
    VisualObject* m_button = nullptr;
    CDropDownList* m_list = nullptr;
    // Entries with the serial their list item sends (entries are looked up, never pointed at).
    std::deque<std::pair<intptr_t, std::string>> m_history;
    intptr_t m_nextSerial = 1;
};
