// The lottery's phone-number field: a single-line edit that takes only the digit keys (the digit
// row and the numeric keypad, by key code) and tells a handler its text after every change, and
// the box that carries it over a skinned background stretched to the box's width.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/scene_object.h"
#include "engine/widgets/rich_edit.h"

class SurfaceEntity;

class CKwzpNumberEdit : public RichEdit {
public:
    using ChangeHandler = std::function<void(const std::string& text)>;
    void SetChangeHandler(ChangeHandler handler) { m_changeHandler = std::move(handler); }

    // Characters whose key code is not a digit key's are dropped without a call.
    void OnCharInput(const InputState* state) override;
    // Editing keys (backspace, delete) change the text too.
    void OnEditKeyDown(const InputState* state) override;
    void Paste() override;

    static bool IsDigitKey(uint32_t key) { return (key >= 0x30 && key <= 0x39) || (key >= 0x60 && key <= 0x69); }

private:
    void Changed();
    ChangeHandler m_changeHandler;
};

class CKwzpInputBoxBkg : public SceneObject {
public:
    // The background and the edit are made when the box enters the scene.
    void OnCreate() override;
    // Changes the skin element (the box keeps the current element's width); nothing when the
    // current element does not exist.
    void SetSkinName(const char* name);
    // Draws the background at the box width (the element's width while it is 0) and places the
    // edit over it.
    void Redraw();
    void SetBoxWidth(int width) { m_boxWidth = width; }
    int GetBoxWidth() const { return m_boxWidth; }
    CKwzpNumberEdit* GetEdit() const { return m_edit; }
    SurfaceEntity* GetBackground() const { return m_background; }
    const std::string& GetSkinName() const { return m_skinName; }

private:
    // Shows or hides a part as the box is.
    void Follow(SceneEntity* e);
    std::string m_skinName = "InputBoxBkg";
    int m_boxWidth = 0;
    SurfaceEntity* m_background = nullptr;
    CKwzpNumberEdit* m_edit = nullptr;
};

// True when the text is exactly 11 bytes, each '0' to '9'.
bool IsValidPhoneNumber(const char* text);
