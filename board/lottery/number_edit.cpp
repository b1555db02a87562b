/*
 * Takes a phone number by digit keys and draws the skinned box around it. Typing, editing keys and
 * pasting all go through the base edit first and then report the whole text to the change handler.
 * The box creates a background surface and the edit as attached parts, and a redraw sizes, places
 * and shows or hides both from the current skin and box width. The final check of the number is a
 * separate function, since pasted text does not pass the key filter.
 */
#include "board/lottery/number_edit.h"

#include <algorithm>
#include <cstring>

#include "engine/core/object_event.h"
#include "engine/core/surface_entity.h"
#include "engine/graphics/image_descriptor.h"

namespace {

constexpr int kFontSize = 35;

}  // namespace

void CKwzpInputBoxBkg::Follow(SceneEntity* e) {
    if (IsActive())
        e->Activate();
    else
        e->Deactivate();
    e->Refresh();
}

void CKwzpNumberEdit::Changed() {
    if (m_changeHandler) m_changeHandler(GetTextString());
}

void CKwzpNumberEdit::OnCharInput(const InputState* state) {
    if (!state || !IsDigitKey(state->keyPressed)) return;
    RichEdit::OnCharInput(state);
    Changed();
}

void CKwzpNumberEdit::OnEditKeyDown(const InputState* state) {
    if (!state) return;
    // The base class edits first, so the handler is given the text as it stands after the key.
    RichEdit::OnEditKeyDown(state);
    Changed();
}

void CKwzpNumberEdit::Paste() {
    RichEdit::Paste();
    Changed();
}

void CKwzpInputBoxBkg::OnCreate() {
    PictureInfo info;
    GetPictureInfo(&info, m_skinName.c_str(), 0);
    const int w = info.width > 0 ? info.width : 40, h = info.height > 0 ? info.height : 24;
    m_background = CreateSurface(w, h, SURFACE_KEY_COLOUR);
    if (m_background) {
        m_background->SetZ(GetZ() + 0.1);
        // Shown and hidden with the box.
        AttachComponent(m_background, CF_FOLLOW_ALL);
    }
    auto* edit = new CKwzpNumberEdit;
    AddChild(edit);
    if (!edit->IsAttached()) {
        // An edit the scene did not take has no other owner, so it is deleted here and m_edit
        // stays null, which Redraw allows for.
        delete edit;
        return;
    }
    m_edit = edit;
    m_edit->Create(std::max(1, w - 4), std::max(1, h - 4), 0x42000);
    m_edit->SetZ(GetZ() + 0.2);
    AttachComponent(m_edit, CF_FOLLOW_ALL);
    Redraw();
}

void CKwzpInputBoxBkg::SetSkinName(const char* name) {
    if (!name) return;
    PictureInfo current;
    GetPictureInfo(&current, m_skinName.c_str(), 0);
    // The test is on the skin being replaced: its width becomes the box width, so the new skin is
    // stretched or cropped to the old size.
    if (!current.image) return;
    m_boxWidth = current.width;
    m_skinName = name;
    Redraw();
}

void CKwzpInputBoxBkg::Redraw() {
    PictureInfo info;
    GetPictureInfo(&info, m_skinName.c_str(), 0);
    const int pw = info.width, h = info.height > 0 ? info.height : 24;
    // An explicit box width wins, then the picture's own width, then 40.
    const int bw = m_boxWidth > 0 ? m_boxWidth : (pw > 0 ? pw : 40);
    if (m_background) {
        m_background->Resize(bw, h);
        m_background->SetSize(bw, h);
        m_background->Clear();
        if (info.image && pw > 0) {
            // For a picture 41 wide in a box of 100, each end takes 20, and 2 source columns from
            // offset 20 are stretched over the 60 between them.
            if (bw > pw) {
                // Both ends as drawn, the middle column stretched between them.
                PictureInfo left = info, middle = info, right = info;
                left.width = pw / 2;
                m_background->DrawPicture(&left, 0, 0, pw / 2, h, 0.0, 1.0);
                middle.srcX = info.srcX + pw / 2;
                middle.width = std::min(2, pw - pw / 2);
                m_background->DrawPicture(&middle, pw / 2, 0, bw - 2 * (pw / 2), h, 0.0, 1.0);
                right.srcX = info.srcX + pw - pw / 2;
                right.width = pw / 2;
                m_background->DrawPicture(&right, bw - pw / 2, 0, pw / 2, h, 0.0, 1.0);
            } else {
                // A box no wider than the picture drops the picture's middle. At 31 from 40, the
                // left 16 columns are followed by the last 15, taken from offset 25; at width 1
                // the right part is empty and is skipped.
                const int a = (bw + 1) / 2;
                PictureInfo left = info, right = info;
                left.width = a;
                m_background->DrawPicture(&left, 0, 0, a, h, 0.0, 1.0);
                right.srcX = info.srcX + pw - (bw - a);
                right.width = bw - a;
                if (bw - a > 0) m_background->DrawPicture(&right, bw - a, 0, bw - a, h, 0.0, 1.0);
            }
        }
        m_background->MoveTo(GetX(), GetY());
        m_background->SetZ(GetZ() + 0.1);
        Follow(m_background);
    }
    if (m_edit) {
        // The lower bounds keep the size positive for tiny skins. A height of 24 gives a font of
        // 18, and from 41 upwards it stays at 35.
        m_edit->SetSize(std::max(1, bw - 4), std::max(1, h - 4));
        // The digits stay inside the field whatever the skin's height.
        m_edit->SetFontSize(std::min(kFontSize, std::max(8, h - 6)));
        m_edit->MoveTo(GetX(), GetY());
        m_edit->SetZ(GetZ() + 0.2);
        Follow(m_edit);
    }
}

bool IsValidPhoneNumber(const char* text) {
    // The length is checked first, so the loop can read 11 characters without passing the end.
    if (!text || std::strlen(text) != 11) return false;
    for (int i = 0; i < 11; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}
