/*
 * Builds a digits-only edit and the two boxes that hold it: a plain input box and a combo with a
 * drop-down history. Both boxes call BuildFrame once for the base surface, the background and the
 * edit, then run their own drawing method, which runs again at each change of size. Text calls go
 * through to the shared edit, so its length limit and options hold for both boxes. The combo
 * stores its history as serial and text; a list item sends back only the serial, and HandleEvent
 * looks the text up and puts it in the edit.
 */
#include "engine/widgets/skin/input_edit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/surface_entity.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/widgets/widget_support.h"
#include "engine/widgets/skin/skin_button.h"

namespace {

constexpr uint32_t kEditFlags = 0x42000;
constexpr uint32_t kEditBackground = 0xdcf0e6;
constexpr uint32_t kEntryColour = 0xa40755;
// A box drawn without the skin picture still gets a usable size and a frame.
constexpr int kPlainWidth = 40, kPlainHeight = 24;
constexpr int kPlainButtonWidth = 20;

// Virtual key codes: 0x30 to 0x39 are the digits of the main row, 0x60 to 0x69 those of the
// numeric keypad.
bool IsDigitKey(uint32_t vk) { return (vk >= 0x30 && vk <= 0x39) || (vk >= 0x60 && vk <= 0x69); }

// The picture's rectangle (x, y, w, h) inside its frame.
PictureInfo Piece(const PictureInfo& skin, int x, int y, int w, int h) {
    // The copy keeps the image and the frame; only the rectangle changes. Offsets are added to the
    // skin's own origin, since the skin may lie anywhere inside a larger image.
    PictureInfo p = skin;
    p.srcX = skin.srcX + x;
    p.srcY = skin.srcY + y;
    p.width = w;
    p.height = h;
    return p;
}

void DrawPiece(SurfaceEntity* s, const PictureInfo& skin, int sx, int sy, int sw, int sh, int dx, int dy, int dw,
               int dh) {
    // Very small boxes give empty pieces: a box 2 pixels wide has corners of 2 / 3 = 0 pixels.
    // Those are skipped here, so callers need not check each piece.
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    const PictureInfo p = Piece(skin, sx, sy, sw, sh);
    s->DrawPicture(&p, dx, dy, dw, dh, 0.0, 1.0);
}

// A plain frame where the skin lacks its picture.
void DrawPlainBox(SurfaceEntity* s, int w, int h) {
    s->SetBackground(0xffffff);
    s->Clear();
    s->SetTextColour(0x808080, 1.0);
    s->DrawRect(0, 0, w - 1, h - 1, false);
}

}  // namespace

// ---- CInputEdit --------------------------------------------------------------------------------

void CInputEdit::AppendText(const Markup& text) {
    // A maximum of 0 means no limit. At the limit nothing is passed on, not even the bold tags.
    if (GetMaxLength() > 0 && GetLength() >= GetMaxLength()) return;
    // The engine's edit cuts what does not fit at the insertion point.
    if (m_options & INPUTEDIT_BOLD)
        RichEdit::AppendText("<e=b>" + text + "<>");
    else
        RichEdit::AppendText(text);
}

void CInputEdit::OnCharInput(const InputState* state) {
    if (!state || !(m_options & INPUTEDIT_TYPING) || !IsDigitKey(state->keyPressed)) return;
    // A shifted digit key gives a sign, not a digit: amounts hold digits only.
    if (state->character[0] < '0' || state->character[0] > '9') return;
    RichEdit::OnCharInput(state);
}

void CInputEdit::OnEditKeyDown(const InputState* state) {
    // Without the typing option the key is dropped here, so text can then change only through
    // calls from code.
    if (state && (m_options & INPUTEDIT_TYPING)) RichEdit::OnEditKeyDown(state);
}

void CInputEdit::Focus() {
    TakeFocus();
    // The placeholder goes at the first focus. It is cleared before the caret is placed, because
    // the caret's element is asked for afterwards and must belong to the emptied text.
    if (m_placeholderShown) {
        Clear();
        m_placeholderShown = 0;
    }
    PlaceCaret(GetCaretElement());
}

// ---- CEditBoxFrame -----------------------------------------------------------------------------

bool CEditBoxFrame::BuildFrame(int w, int h, int editWidth) {
    // The base carries the other parts, so without it nothing else is made. A missing background
    // or edit still counts as success, which is why later code checks those pointers for null.
    m_base = CreateSurface(w, h, SURFACE_KEY_COLOUR);
    if (!m_base) return false;
    m_base->MoveTo(GetX(), GetY());
    SetInner(m_base, CF_FOLLOW_ALL);
    m_background = CreateSurface(w, h, SURFACE_KEY_COLOUR);
    if (m_background) {
        m_background->MoveTo(GetX(), GetY());
        // The depths stack the parts: background 0.1 and edit 0.2 above the object's own depth.
        m_background->SetZ(GetZ() + 0.1);
        m_base->AttachComponent(m_background, FOLLOW_GRIP);
    }
    m_edit = new CInputEdit;
    AddChild(m_edit);
    // An edit that could not be attached has no parent to own it, so it is deleted here and the
    // pointer reset; the box then works as an empty frame.
    if (!m_edit->IsAttached()) {
        delete m_edit;
        m_edit = nullptr;
    } else {
        m_edit->MoveTo(GetX(), GetY());
        m_edit->SetZ(GetZ() + 0.2);
        m_edit->Create(std::max(1, editWidth), std::max(1, h - 4), kEditFlags);
        m_edit->SetBackgroundColor(kEditBackground);
        m_edit->SetTextColor(0);
        m_base->AttachComponent(m_edit, CF_FOLLOW_ALL);
    }
    return true;
}

// ---- CInputBoxBkg ------------------------------------------------------------------------------

void CInputBoxBkg::OnCreate() {
    PictureInfo skin;
    GetPictureInfo(&skin, kInputBoxSkin, 0);
    const int w = skin.image ? skin.width : kPlainWidth, h = skin.image ? skin.height : kPlainHeight;
    if (!BuildFrame(w, h, w - 4)) return;
    Draw();
}

void CInputBoxBkg::SetSize(int w, int h) {
    // One negative value rejects both sizes. A 0 is replaced by the skin's size in Draw and
    // stored, so the getters give the real size afterwards.
    if (w < 0 || h < 0) return;
    m_width = w;
    m_height = h;
    Draw();
}

void CInputBoxBkg::SetWidth(int w) {
    if (w < 0) return;
    m_width = w;
    Draw();
}

void CInputBoxBkg::SetHeight(int h) {
    if (h < 0) return;
    m_height = h;
    Draw();
}

// Resizes both surfaces, paints the skin as nine pieces, then places the edit and fills the area
// around it. The order matters: the pieces would cover the fill if they were drawn after it.
void CInputBoxBkg::Draw() {
    if (!m_base || !m_background) return;
    PictureInfo skin;
    GetPictureInfo(&skin, kInputBoxSkin, 0);
    const int sw = skin.image ? skin.width : kPlainWidth, sh = skin.image ? skin.height : kPlainHeight;
    if (m_width == 0) m_width = sw;
    if (m_height == 0) m_height = sh;
    const int W = m_width, H = m_height;
    for (SurfaceEntity* s : {m_base, m_background}) {
        s->Resize(W, H);
        s->SetSize(W, H);
        s->Clear();
    }
    if (skin.image) {
        // Corners keep their size while edges and centre stretch. A 60 x 24 skin on a 100 x 30 box
        // gives cw = 20 and ch = 8: corners of 20 x 8, a top edge stretched from 20 to 60, a
        // centre of 60 x 14. For a box smaller than the skin the corners are a third of the box,
        // so the middle never gets a negative size.
        const int cw = std::min(W, sw) / 3, ch = std::min(H, sh) / 3;
        SurfaceEntity* b = m_background;
        DrawPiece(b, skin, 0, 0, cw, ch, 0, 0, cw, ch);
        DrawPiece(b, skin, cw, 0, cw, ch, cw, 0, W - 2 * cw, ch);
        DrawPiece(b, skin, sw - cw, 0, cw, ch, W - cw, 0, cw, ch);
        DrawPiece(b, skin, 0, sh / 3, cw, ch, 0, ch, cw, H - 2 * ch);
        DrawPiece(b, skin, cw, sh / 3, cw, ch, cw, ch, W - 2 * cw, H - 2 * ch);
        DrawPiece(b, skin, sw - cw, sh / 3, cw, ch, W - cw, ch, cw, H - 2 * ch);
        DrawPiece(b, skin, 0, sh - ch, cw, ch, 0, H - ch, cw, ch);
        DrawPiece(b, skin, cw, sh - ch, cw, ch, cw, H - ch, W - 2 * cw, ch);
        DrawPiece(b, skin, sw - cw, sh - ch, cw, ch, W - cw, H - ch, cw, ch);
    } else {
        DrawPlainBox(m_background, W, H);
    }
    m_background->MoveTo(m_base->GetX(), m_base->GetY());
    m_background->Refresh();
    if (m_edit) {
        // One line of the edit's text fits: a 14-pixel strip cuts a larger face's characters.
        const int eh =
            (m_edit->GetFlags() & EF_PIXEL_HIT) ? H - 4 : std::min(std::max(14, m_edit->GetFontSize()), H - 4);
        // With H = 24 and a font size of 16 the edit is 16 high, unless EF_PIXEL_HIT gives it the
        // full 20. The lower bound of 1 keeps tiny boxes from asking for an empty or negative
        // size.
        m_edit->SetSize(std::max(1, W - 4), std::max(1, eh));
        m_edit->MoveTo(m_background->GetX(), m_background->GetY());
        m_edit->Refresh();
    }
    // The fill takes the edit's own background colour, so the space above and below a one-line
    // edit does not show as a stripe.
    const uint32_t back =
        m_edit && m_edit->GetBackgroundSurface() ? m_edit->GetBackgroundSurface()->GetBackground() : kEditBackground;
    FillRect(2, 2, W - 2, H - 2, back);
}

void CInputBoxBkg::Focus() {
    if (m_edit) m_edit->Focus();
}

void CInputBoxBkg::Clear() {
    if (m_edit) m_edit->Clear();
}

void CInputBoxBkg::AppendText(const Markup& text) {
    if (!m_edit) return;
    m_edit->AppendText(text);
    m_edit->Focus();
}

char* CInputBoxBkg::GetText() { return m_edit ? m_edit->GetText() : nullptr; }

std::string CInputBoxBkg::GetTextString() { return m_edit ? m_edit->GetTextString() : std::string(); }

// Right and bottom are exclusive: Draw's call from 2 to W - 2 leaves a border of two pixels. The
// rectangle is clipped to the surface, and an inverted one paints nothing. The key colour is
// refused, which leaves the skin as drawn.
void CInputBoxBkg::FillRect(int left, int top, int right, int bottom, uint32_t colour) {
    if (!m_background || colour == SURFACE_KEY_COLOUR) return;
    const int W = m_background->GetSurfaceWidth(), H = m_background->GetSurfaceHeight();
    for (int y = std::max(0, top); y < std::min(bottom, H); ++y)
        for (int x = std::max(0, left); x < std::min(right, W); ++x) m_background->SetPixel(x, y, colour);
    m_background->Refresh();
}

void CInputBoxBkg::SetMaxLength(int n) {
    if (m_edit) m_edit->SetMaxLength(n);
}

void CInputBoxBkg::SetEditOptions(int bits) {
    if (m_edit) m_edit->SetOptions(bits);
}

int CInputBoxBkg::GetEditOptions() const { return m_edit ? m_edit->GetOptions() : 0; }

// ---- CDropDownList -----------------------------------------------------------------------------

void CDropDownList::RemoveItem(const Markup& caption) {
    // Stops after one removal, because the item may be gone and the walked list changed; of
    // several equal captions only one goes. The caption must be escaped the same way as when it
    // was added.
    for (MenuItem* item : GetItems()) {
        if (item->GetCaption() != caption) continue;
        // At once, so that the layout below no longer counts it (never called from the item itself).
        RemoveComponent(item->GetId());
        RemoveObject(item, false);
        break;
    }
    Layout();
}

// ---- CDropDownCombo ----------------------------------------------------------------------------

void CDropDownCombo::OnCreate() {
    PictureInfo skin, button;
    GetPictureInfo(&skin, kInputBoxSkin, 0);
    GetPictureInfo(&button, kDropButtonSkin, 0);
    const int w = skin.image ? skin.width : kPlainWidth, h = skin.image ? skin.height : kPlainHeight;
    // The combo's height stays that of the skin at creation; only its width can change.
    m_skinHeight = h;
    if (!BuildFrame(w, h, w - 20)) return;
    m_button = CreateSkinButton(this, kDropButtonSkin, MakeObjectEvent(GetId(), UIE_COMBO_TOGGLE_LIST, 0, 0), "v",
                                kPlainButtonWidth, h);
    if (m_button) {
        m_button->SetZ(GetZ() + 0.2);
        m_base->AttachComponent(m_button, CF_FOLLOW_ALL);
    }
    // Runs after the button is made, since the button's width decides how much room the edit gets.
    Layout();
}

void CDropDownCombo::Layout() {
    if (!m_base || !m_background) return;
    PictureInfo skin;
    GetPictureInfo(&skin, kInputBoxSkin, 0);
    const int sw = skin.image ? skin.width : kPlainWidth;
    const int h = m_skinHeight;
    if (m_width == 0) m_width = sw;
    const int W = m_width;
    for (SurfaceEntity* s : {m_base, m_background}) {
        s->Resize(W, h);
        s->SetSize(W, h);
        s->Clear();
    }
    if (!skin.image) {
        DrawPlainBox(m_background, W, h);
    } else if (sw < W) {
        // Wider than the skin: both halves keep their size and the two middle columns stretch
        // between them. With sw = 40 and W = 100, columns 19 and 20 fill the 60 pixels from x =
        // 20.
        const int half = sw / 2;
        DrawPiece(m_background, skin, 0, 0, half, h, 0, 0, half, h);
        DrawPiece(m_background, skin, sw / 2 - 1, 0, 2, h, half, 0, W - 2 * half, h);
        DrawPiece(m_background, skin, sw - half, 0, half, h, W - half, 0, half, h);
    } else {
        // Not wider than the skin: the outer parts meet and the skin's middle is left out. W = 25
        // takes 13 columns from the left end and 12 from the right.
        const int left = (W + 1) / 2, right = W - left;
        DrawPiece(m_background, skin, 0, 0, left, h, 0, 0, left, h);
        DrawPiece(m_background, skin, sw - right, 0, right, h, left, 0, right, h);
    }
    m_background->MoveTo(m_base->GetX(), m_base->GetY());
    m_background->Refresh();
    // Positions are centres. With a base from x = 40 to 160 and a 20-pixel button, the edit is 100
    // wide around 93, so it starts 3 pixels inside the left edge; the button is centred at 151.
    const double bw = m_button ? m_button->GetWidth() : 0;
    const double cy = m_base->GetTop() + h / 2.0;
    if (m_edit) {
        m_edit->SetSize(std::max(1, W - int(bw)), int(m_edit->GetHeight()));
        m_edit->MoveTo(m_base->GetX() - bw / 2 + 3, cy);
        m_edit->Refresh();
    }
    if (m_button) {
        m_button->MoveTo(m_base->GetRight() - bw / 2 + 1, cy);
        m_button->Refresh();
    }
}

void CDropDownCombo::SetWidth(int w) {
    // A negative width becomes 0, which Layout turns into the skin's width; the input box ignores
    // negative widths instead.
    m_width = std::max(0, w);
    Layout();
}

void CDropDownCombo::AppendText(const Markup& text) {
    if (!m_edit) return;
    m_edit->AppendText(text);
    m_edit->Focus();
}

void CDropDownCombo::Clear() {
    if (m_edit) m_edit->Clear();
}

void CDropDownCombo::Focus() {
    if (m_edit) m_edit->Focus();
}

// The buffer comes from the same edit call as the input box's, so here too the caller frees it.
char* CDropDownCombo::GetText() { return m_edit ? m_edit->GetText() : nullptr; }

std::string CDropDownCombo::GetTextString() { return m_edit ? m_edit->GetTextString() : std::string(); }

void CDropDownCombo::SetMaxLength(int n) {
    if (m_edit) m_edit->SetMaxLength(n);
}

std::deque<std::string> CDropDownCombo::GetHistory() const {
    std::deque<std::string> out;
    for (const auto& entry : m_history) out.push_back(entry.second);
    return out;
}

void CDropDownCombo::AddHistory(const char* text) {
    if (!text) return;
    // The list is made on first use and starts closed. If it cannot be attached, the entry is
    // dropped and the next call tries again.
    if (!m_list) {
        m_list = new CDropDownList;
        AddChild(m_list);
        if (!m_list->IsAttached()) {
            delete m_list;
            m_list = nullptr;
            return;
        }
        m_list->Create(std::max(1, int(GetWidth()) - 2), 20, 12, 0xffffff);
        m_list->SetZ(95000.0);
        m_list->Deactivate();
    }
    // Makes room for one more entry. The list item is found by its text, so it must go before the
    // history entry that holds this text.
    while (int(m_history.size()) >= kComboHistoryMax) {
        m_list->RemoveItem(EscapeRichText(m_history.front().second));
        m_history.pop_front();
    }
    // Serials are not reused, so an item can never bring up a different entry that has moved into
    // its place.
    const intptr_t serial = m_nextSerial++;
    m_history.emplace_back(serial, text);
    m_list->AddItem(EscapeRichText(text), MakeObjectEvent(GetId(), UIE_COMBO_PICK_ENTRY, serial, 0), kEntryColour);
}

void CDropDownCombo::ToggleList() {
    if (!m_list) return;
    if (m_list->IsActive()) {
        m_list->Deactivate();
        m_list->Refresh();
        return;
    }
    m_list->Activate();
    SetFocusObject(m_list);
    const double right = m_button ? m_button->GetRight() : GetRight();
    const double bottom = m_button ? m_button->GetBottom() : GetBottom();
    // Lines up the list's right edge with the button's and puts its top at the button's bottom,
    // hence the half sizes added to the centre.
    m_list->MoveTo(right - m_list->GetWidth() / 2, bottom + m_list->GetHeight() / 2);
    m_list->Layout();
    m_list->Refresh();
}

// Both events come from the combo's own button and list items. They are still passed to the base
// class, whose result is returned.
uint32_t CDropDownCombo::HandleEvent(const ObjectEvent* ev) {
    if (ev->code == UIE_COMBO_TOGGLE_LIST) {
        ToggleList();
    } else if (ev->code == UIE_COMBO_PICK_ENTRY) {
        for (const auto& entry : m_history) {
            if (entry.first != ev->p1) continue;
            // Copied, so that the text stays valid whatever the virtual calls below do to the
            // history.
            const std::string text = entry.second;
            Clear();
            AppendText(EscapeRichText(text));
            break;
        }
        // Closes the list even when no entry has the serial.
        if (m_list) {
            m_list->Deactivate();
            m_list->Refresh();
        }
    }
    return VisualObject::HandleEvent(ev);
}
