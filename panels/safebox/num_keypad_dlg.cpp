/*
 * Takes a password through on-screen keys whose digits change places at each showing, and turns it
 * into a number for the dialog that asked. A key's event names its position, m_map translates that
 * into a digit, and m_digits collects the digits while the display gets only stars. Confirm
 * computes the proof, wipes the digits and notifies the receiver chosen by m_mode, which fetches
 * the proof from the keypad. Create has to run before the first Activate, since shuffling needs
 * the keys.
 */
#include "panels/safebox/num_keypad_dlg.h"

#include <string.h>

#include <cstdio>
#include <utility>

#include "engine/core/surface_entity.h"
#include "engine/widgets/button.h"
#include "engine/widgets/text_button.h"
#include "engine/widgets/widget_support.h"
#include "engine/widgets/skin/input_edit.h"
#include "engine/widgets/skin/skin_button.h"
#include "panels/safebox/safe_box_services.h"
#include "platform/sysinfo.h"

namespace {

constexpr int kKeypadWidth = 190, kKeypadHeight = 180, kMargin = 12;
// Bold: thin strokes on the keys' light faces read grey.
constexpr int kKeyCaptionWeight = 700;
// The sizes fill the client area exactly: four keys of 34, three gaps of 10 and two margins of 12
// make 190. The display of 32, three rows of 30, two gaps of 11 and three margins make 180.
// Changing one means adjusting the rest.
constexpr int kKeyWidth = 34, kKeyHeight = 30, kDisplayHeight = 32;
constexpr uint32_t kKeyCaptionColour = 0x2D22;

// Rejection sampling over the system's random bytes, so every index is equally likely.
uint32_t SystemRandomIndex(uint32_t bound) {
    if (bound < 2) return 0;
    // The largest usable multiple of bound: for 10 it is 4294967290, and the six values from there
    // up are drawn again, since they would favour the low remainders.
    const uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
    for (;;) {
        uint32_t r = 0;
        if (!plat::RandomBytes(&r, sizeof r)) return 0;
        if (r < limit) return r % bound;
    }
}

// One source shared by all keypads, built on first use; while it is empty, ShuffleDigits uses the
// system's random bytes.
CNumKeyPadDlg::RandomIndex& Source() {
    static CNumKeyPadDlg::RandomIndex source;
    return source;
}

}  // namespace

// Adds the digits in groups of four to the two parts of the challenge. If the limits allow six
// digits, "123456" with challenge 70005 gives 1234 + 56 + 7 + 5 = 1302. On a wrong length or a
// character other than a digit it returns false and leaves *proof untouched.
bool ComputeKeyPadProof(const char* digits, int32_t challenge, int32_t* proof) {
    if (!digits || !proof) return false;
    // Looking one character past the maximum is enough to notice a text that is too long without
    // reading on to its end.
    const size_t n = strnlen(digits, kKeyPadMaxDigits + 1);
    if (n < size_t(kKeyPadMinDigits) || n > size_t(kKeyPadMaxDigits)) return false;
    for (size_t i = 0; i < n; ++i)
        if (digits[i] < '0' || digits[i] > '9') return false;
    int32_t sum = 0;
    size_t at = 0;
    for (int group = 0; group < 4 && at < n; ++group) {
        const size_t take = n - at > 4 ? 4 : n - at;
        int32_t value = 0;
        for (size_t i = 0; i < take; ++i) value = value * 10 + (digits[at + i] - '0');
        sum += value;
        at += take;
        if (take < 4) break;
    }
    *proof = sum + challenge / 10000 + challenge % 10000;
    return true;
}

void CNumKeyPadDlg::SetRandomSource(RandomIndex source) { Source() = std::move(source); }

// Covers a keypad destroyed without having been closed.
CNumKeyPadDlg::~CNumKeyPadDlg() { Wipe(); }

// explicit_bzero is not optimised away, as a memset on a buffer that is never read again could be.
void CNumKeyPadDlg::Wipe() { explicit_bzero(m_digits, sizeof m_digits); }

bool CNumKeyPadDlg::IsDigitBufferWiped() const {
    for (char c : m_digits)
        if (c != 0) return false;
    return true;
}

// Relies on zeros behind the last digit, which Wipe and Backspace keep.
int CNumKeyPadDlg::DigitCount() const { return int(strnlen(m_digits, kKeyPadMaxDigits)); }

void CNumKeyPadDlg::Create(int32_t challenge) {
    m_challenge = challenge;
    CreateFrame("NumKeyPadDlg", kKeypadWidth, kKeypadHeight, "请输入保护密码");
    CreateCanvas(0);
    AddCloseButton(Wire(SafeBoxEvent::KeypadClose));
    CreateDisplay();
    CreateKeys();
}

void CNumKeyPadDlg::CreateDisplay() {
    m_display = new CInputBoxBkg;
    AddChild(m_display);
    // Without a display m_display stays null, and PressDigit and Backspace then take no input.
    if (!m_display->IsAttached()) {
        delete m_display;
        m_display = nullptr;
        return;
    }
    m_display->SetSize(kKeypadWidth - 2 * kMargin, kDisplayHeight);
    m_display->SetMaxLength(kKeyPadMaxDigits);
    // Only the keypad's own keys fill it: no typing, and nothing the keyboard could reveal.
    m_display->SetEditOptions(m_display->GetEditOptions() & ~7);
    m_display->MoveTo(ClientLeft() + kMargin + (kKeypadWidth - 2 * kMargin) / 2.0,
                      ClientTop() + kMargin + kDisplayHeight / 2.0);
    m_display->SetZ(GetZ() + 0.02);
    AttachComponent(m_display, CF_FOLLOW_ALL);
}

void CNumKeyPadDlg::CreateKeys() {
    for (int k = 0; k < kKeyPadKeys; ++k) {
        const uint32_t code = k < 10    ? Wire(SafeBoxEvent::KeypadDigit)
                              : k == 10 ? Wire(SafeBoxEvent::KeypadBackspace)
                                        : Wire(SafeBoxEvent::KeypadOk);
        const Markup caption = k == 10 ? Markup("←") : k == 11 ? Markup("确定") : Markup();
        // A digit key sends its position, not its digit, so shuffling needs no new events. Its
        // caption is empty until RelabelKeys runs.
        VisualObject* key = CreateSkinButton(this, kFrameButtonSkin, MakeObjectEvent(GetId(), code, k < 10 ? k : 0, 0),
                                             caption, kKeyWidth, kKeyHeight);
        if (!key) continue;
        if (auto* b = dynamic_cast<Button*>(key)) {
            b->SetSize(kKeyWidth, kKeyHeight);
            if (k >= 10) b->DrawCaption(caption, kKeyCaptionColour, k == 11 ? 14 : 18, kKeyCaptionWeight);
        }
        // Four keys to a row: key 6 is in row 1, column 2, with its centre at 12 + 2 * 44 + 17 =
        // 117 across and 56 + 41 + 15 = 112 down.
        const int row = k / 4, column = k % 4;
        key->MoveTo(ClientLeft() + kMargin + column * (kKeyWidth + 10) + kKeyWidth / 2.0,
                    ClientTop() + kDisplayHeight + 2 * kMargin + row * (kKeyHeight + 11) + kKeyHeight / 2.0);
        key->SetZ(GetZ() + 0.02);
        AttachComponent(key, CF_FOLLOW_ALL);
        m_keys[k] = key;
    }
    RelabelKeys();
}

void CNumKeyPadDlg::ShuffleDigits(int32_t* map, int n) {
    if (!map || n < 2) return;
    const RandomIndex& source = Source();
    // Fisher-Yates from the end: each step swaps entry i with one from 0 to i, so the map remains
    // a permutation. An index above i from an installed source is cut to i, which keeps the swap
    // inside the array.
    for (int i = n - 1; i > 0; --i) {
        const uint32_t j = source ? source(uint32_t(i + 1)) : SystemRandomIndex(uint32_t(i + 1));
        std::swap(map[i], map[j <= uint32_t(i) ? j : uint32_t(i)]);
    }
}

void CNumKeyPadDlg::RelabelKeys() {
    for (int i = 0; i < 10; ++i) {
        VisualObject* key = m_keys[i];
        if (!key) continue;
        const Markup label = FormatMarkup("%d", int(m_map[i]));
        if (auto* b = dynamic_cast<Button*>(key)) {
            // Clears the old digit first, or the new one would be drawn over it.
            if (SurfaceEntity* overlay = b->GetOverlay()) overlay->Clear();
            b->DrawCaption(label, kKeyCaptionColour, 18, kKeyCaptionWeight);
        } else if (auto* t = dynamic_cast<TextButton*>(key)) {
            t->SetCaption(label);
        }
    }
}

// With a key missing, map and labels both stay as they were. After a shuffle the labels must
// follow at once, or a key would enter another digit than it shows.
void CNumKeyPadDlg::ShuffleKeys() {
    for (VisualObject* key : m_keys)
        if (!key) return;
    ShuffleDigits(m_map, 10);
    RelabelKeys();
}

void CNumKeyPadDlg::Activate() {
    // Shuffled before the dialog is activated, so the digits do not change places under the user's
    // hand.
    ShuffleKeys();
    CFrameDialog::Activate();
}

void CNumKeyPadDlg::UpdateDisplay() {
    if (!m_display) return;
    m_display->Clear();
    const std::string stars(size_t(DigitCount()), '*');
    if (!stars.empty()) m_display->AppendText(EscapeRichText(stars));
}

void CNumKeyPadDlg::PressDigit(int key) {
    if (key < 0 || key >= 10 || !m_display) return;
    const int n = DigitCount();
    // If m_map[3] is 7, the key at position 3 stores '7'. A press beyond the maximum is dropped.
    if (n < kKeyPadMaxDigits) m_digits[n] = char('0' + m_map[key]);
    UpdateDisplay();
}

void CNumKeyPadDlg::Backspace() {
    if (!m_display) return;
    const int n = DigitCount();
    if (n < 1) return;
    m_digits[n - 1] = 0;
    UpdateDisplay();
}

// Leaves m_proof and m_challenge alone, which lets Confirm clear the digits before the receiver
// reads the proof.
void CNumKeyPadDlg::Clear() {
    Wipe();
    if (m_display) m_display->Clear();
}

void CNumKeyPadDlg::Close() {
    Clear();
    CFrameDialog::Close();
}

void CNumKeyPadDlg::Confirm() {
    int32_t proof = 0;
    // After a refusal the digits and the keypad stay, so the user can go on from there.
    if (!ComputeKeyPadProof(m_digits, m_challenge, &proof)) {
        char text[96];
        std::snprintf(text, sizeof text, "保护密码至少要有%d位,不能超过%d位。", kKeyPadMinDigits, kKeyPadMaxDigits);
        Message(text);
        return;
    }
    m_proof = proof;
    // Nothing of the password outlives the proof.
    Clear();
    // Deliver runs the receiver's handler before it returns, so m_proof has to be set by now. A
    // mode other than 0 or 1 notifies nobody, and the keypad just closes.
    if (m_mode == 0)
        Deliver("TakeDepositDlg", Wire(SafeBoxEvent::TakeWithProof));
    else if (m_mode == 1)
        Deliver("InputBar", Wire(SafeBoxEvent::InputKeypadDone));
    Close();
}

uint32_t CNumKeyPadDlg::HandleEvent(const ObjectEvent* ev) {
    switch (ev->code) {
    case Wire(SafeBoxEvent::KeypadOk):
        Confirm();
        break;
    case Wire(SafeBoxEvent::KeypadClose):
        Close();
        break;
    case Wire(SafeBoxEvent::KeypadDigit):
        PressDigit(int(ev->p1));
        break;
    case Wire(SafeBoxEvent::KeypadBackspace):
        Backspace();
        break;
    default:
        break;
    }
    // The base class sees handled events as well; this works after Close because closing only
    // hides the object.
    return CFrameDialog::HandleEvent(ev);
}
