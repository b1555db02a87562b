/*
 * Builds the settings panel on one background surface and turns presses on it into option changes.
 * A press on a label comes back as an event to HandleEvent, which changes only the controls; the
 * stored options stay as they are until OK runs Apply, while cancel runs Restore to overwrite the
 * controls from them. The box identifiers index both the box and the label arrays, so building,
 * event handling, applying and restoring all meet there. OnCreate must make the background first,
 * because the build steps place and attach their parts relative to it.
 */
#include "board/windows/settings_board.h"

#include <algorithm>

#include "engine/core/surface_entity.h"
#include "engine/widgets/button.h"
#include "engine/widgets/skin/skin_button.h"
#include "engine/widgets/widget_support.h"

namespace {

constexpr double kDepth = 80000.0;

// One check-box row: its place in the table sets the height on the board, while the box identifier
// picks the array slot, so rows can be reordered without touching the handlers.
struct RowSpec {
    int box;
    Markup label;
    int width;
    uint32_t event;
};
// The check-box rows, top to bottom.
const RowSpec kRows[] = {
    {CKwzpSettingsBoard::BOX_FAST_DRAW, "快速抓牌（可能会泄漏牌张信息，高手之间打牌慎用）", 310,
     CKwzpSettingsBoard::UIE_SET_FAST_DRAW},
    {CKwzpSettingsBoard::BOX_MUSIC, "打开背景音乐", 100, CKwzpSettingsBoard::UIE_SET_MUSIC},
    {CKwzpSettingsBoard::BOX_SOUND, "打开游戏音效", 100, CKwzpSettingsBoard::UIE_SET_SOUND},
    {CKwzpSettingsBoard::BOX_QUIET, "打牌时保持安静", 105, CKwzpSettingsBoard::UIE_SET_QUIET},
    {CKwzpSettingsBoard::BOX_REFUSE, "不接受看牌请求", 105, CKwzpSettingsBoard::UIE_SET_REFUSE_CARD_VIEW},
};

// Maps a row's box to its stored word. The two voice radios share a single value, so they are not
// looked up here and would get 0.
int32_t Stored(const GameSettings& s, int box) {
    switch (box) {
    case CKwzpSettingsBoard::BOX_FAST_DRAW:
        return s.quickCatch;
    case CKwzpSettingsBoard::BOX_MUSIC:
        return s.bkMusic;
    case CKwzpSettingsBoard::BOX_SOUND:
        return s.soundEffect;
    case CKwzpSettingsBoard::BOX_QUIET:
        return s.keepSilence;
    case CKwzpSettingsBoard::BOX_REFUSE:
        return s.rejectKanPaiAsk;
    default:
        return 0;
    }
}

}  // namespace

// Takes over a newly made box: one that AddChild did not attach is deleted here and null comes
// back, so callers test the result before using it.
CheckBox* CKwzpSettingsBoard::MakeBox(CheckBox* box, const char* picture, int32_t checked, double x, double y) {
    AddChild(box);
    if (!box->IsAttached()) {
        delete box;
        return nullptr;
    }
    PictureInfo info;
    GetPictureInfo(&info, picture, 0);
    box->Create(info, checked ? 1 : 0);
    box->MoveTo(x, y);
    box->SetZ(m_face->GetZ() + 0.01);
    box->Refresh();
    m_face->AttachComponent(box, CF_FOLLOW_ALL);
    return box;
}

// Makes a text surface that acts as a press target for its option. With event 0 nothing is bound,
// which is how the voice caption stays inert. The parent is the surface the label is attached to,
// but x and y are on the same scale as the board's own coordinates, not relative to that parent.
SurfaceEntity* CKwzpSettingsBoard::MakeLabel(SurfaceEntity* parent, int width, int height, double x, double y,
                                             const Markup& text, int textX, uint32_t event) {
    SurfaceEntity* s = CreateSurface(width, std::max(1, height), SURFACE_KEY_COLOUR);
    if (!s) return nullptr;
    s->SetTextColour(0, 1.0);
    s->SetFont(12, 400, WIDGET_FACE);
    s->MoveTo(x, y);
    s->SetZ(m_face->GetZ() + 0.01);
    if (event) s->BindEvent(EVT_LBUTTON_DOWN, GetId(), event, 0, 0);
    s->DrawTextAt(textX, 2, text);
    s->Refresh();
    parent->AttachComponent(s, CF_FOLLOW_ALL);
    return s;
}

// The button's command is addressed to this board, so a press arrives in HandleEvent. Position and
// attachment are left to BuildButtons, which needs the finished button's size.
Button* CKwzpSettingsBoard::MakeButton(const char* picture, uint32_t command) {
    const ObjectEvent cmd = MakeObjectEvent(GetId(), command, 0, 0);
    Button* b = CreatePictureButton(this, picture, cmd, 4, 0);
    if (b) b->SetZ(m_face->GetZ() + 0.1);
    return b;
}

void CKwzpSettingsBoard::OnCreate() {
    PictureInfo back;
    GetPictureInfo(&back, "bit_gamesetboard", 0);
    // Without its background the board is not built (the missing picture is logged).
    if (!back.image) return;
    m_face = CreateSurface(std::max(1, back.width), std::max(1, back.height), SURFACE_KEY_COLOUR);
    if (!m_face) return;
    m_face->DrawPicture(&back, 0, 0, -1, -1, 0.0, 1.0);
    SetInner(m_face, CF_FOLLOW_ALL);
    SetDraggable(true);
    m_face->Refresh();
    BuildBoxes();
    BuildVoice();
    BuildButtons();
    // Top-most with every part, so that nothing top-most of the table comes between them.
    SetTopMost();
    SetZ(kDepth);
    m_face->SetZ(kDepth);
    Refresh();
}

// Rows are 28 apart, starting 55 below the top: 55, 83, 111, 139 and 167. Without a host the boxes
// show the default settings.
void CKwzpSettingsBoard::BuildBoxes() {
    const GameSettings none;
    const GameSettings& s = m_host ? m_host->Options() : none;
    const double L = m_face->GetLeft(), T = m_face->GetTop();
    double y = T + 55;
    for (const RowSpec& row : kRows) {
        const double x = L + 35;
        m_boxes[row.box] = MakeBox(new CheckBox, "复选框", Stored(s, row.box), x, y);
        // The label takes its box's height; 16 stands in when the box could not be made, so the
        // row still gets its label.
        const double h = m_boxes[row.box] ? m_boxes[row.box]->GetHeight() : 16;
        // Positions are centres, so the wide label is shifted by half its width: 30 + 310 / 2 =
        // 185 puts its left edge at 30 and its text at 50, clear of the box centred at 35.
        const bool fast = row.box == BOX_FAST_DRAW;
        // Every label starts just left of its box so that its text begins right of the box.
        m_labels[row.box] = MakeLabel(m_face, row.width, static_cast<int>(h), fast ? L + 30 + row.width / 2.0 : L + 80,
                                      y, row.label, fast ? 20 : 18, row.event);
        y += 28;
    }
}

void CKwzpSettingsBoard::BuildVoice() {
    const GameSettings none;
    const GameSettings& s = m_host ? m_host->Options() : none;
    const double L = m_face->GetLeft(), T = m_face->GetTop();
    PictureInfo picture;
    GetPictureInfo(&picture, "bkyuyan", 0);
    m_voice = CreateSurface(std::max(1, picture.width), std::max(1, picture.height), SURFACE_KEY_COLOUR);
    if (!m_voice) return;
    m_voice->DrawPicture(&picture, 0, 0, -1, -1, 0.0, 1.0);
    // Beside the rows under the fast-draw line, which runs across the whole board.
    const double vx = L + 290, vy = T + 97;
    m_voice->MoveTo(vx, vy);
    m_voice->SetZ(m_face->GetZ() + 0.01);
    m_voice->Refresh();
    m_face->AttachComponent(m_voice, CF_FOLLOW_ALL);
    // The voice picture frames the section: "语音" its caption at the top left, the two radios in
    // a row below it, left to right.
    m_voiceCaption = MakeLabel(m_voice, 70, 16, vx - 85, vy - 23, "语音", 18, 0);
    const double ry = vy + 10;
    // The starting state is set before the checked events are bound below, so building the radios
    // posts nothing. A stored voice other than 0 or 1 leaves both clear.
    m_boxes[BOX_DIALECT] = MakeBox(new CKwzpSettingsOption, "单选框", s.voice == 0, vx - 80, ry);
    m_boxes[BOX_MANDARIN] = MakeBox(new CKwzpSettingsOption, "单选框", s.voice == 1, vx + 15, ry);
    // A press on a radio itself checks it and posts the label's event, which clears the other.
    if (m_boxes[BOX_DIALECT])
        m_boxes[BOX_DIALECT]->SetCheckedEvent(MakeObjectEvent(GetId(), UIE_SET_DIALECT_VOICE, 0, 0));
    if (m_boxes[BOX_MANDARIN])
        m_boxes[BOX_MANDARIN]->SetCheckedEvent(MakeObjectEvent(GetId(), UIE_SET_MANDARIN_VOICE, 0, 0));
    // The label's centre is 33 right of the radio's. At width 80 its left edge falls 7 left of
    // that centre, and the text, 18 further in, starts 11 right of it.
    m_labels[BOX_DIALECT] = MakeLabel(m_voice, 80, 16, vx - 80 + 33, ry, "溪岚话", 18, UIE_SET_DIALECT_VOICE);
    m_labels[BOX_MANDARIN] = MakeLabel(m_voice, 80, 16, vx + 15 + 33, ry, "普通话", 18, UIE_SET_MANDARIN_VOICE);
}

void CKwzpSettingsBoard::BuildButtons() {
    const double R = m_face->GetRight(), T = m_face->GetTop();
    auto place = [this](Button* b, double x, double y) {
        if (!b) return;
        b->MoveTo(x, y);
        b->Refresh();
        m_face->AttachComponent(b, CF_FOLLOW_ALL);
    };
    m_ok = MakeButton("系统信息框_确定", SETBOARD_CMD_OK);
    m_cancel = MakeButton("系统信息框_取消", SETBOARD_CMD_CANCEL);
    m_close = MakeButton("系统信息框_关闭", SETBOARD_CMD_CANCEL);
    // With both buttons 60 wide, OK is centred at R - 125 and cancel at R - 55, which leaves a gap
    // of 10 between them.
    if (m_ok) place(m_ok, R - 1.5 * m_ok->GetWidth() - 35, T + 205);
    if (m_cancel) place(m_cancel, R - 0.5 * m_cancel->GetWidth() - 25, T + 205);
    if (m_close) place(m_close, R - 0.5 * m_close->GetWidth() - 5, T + 0.5 * m_close->GetHeight() + 8);
}

// A box that was never made reads as unchecked.
bool CKwzpSettingsBoard::Checked(int box) const {
    CheckBox* b = GetBox(box);
    return b && b->IsChecked() != 0;
}

void CKwzpSettingsBoard::SetBox(int box, bool on) {
    if (CheckBox* b = GetBox(box)) b->SetChecked(on ? 1 : 0);
}

void CKwzpSettingsBoard::Flip(int box) { SetBox(box, !Checked(box)); }

// If mandarin is checked and dialect is chosen, dialect is checked and mandarin cleared. The event
// posted again finds dialect already checked and does not check it a second time, so the exchange
// ends.
void CKwzpSettingsBoard::ChooseVoice(int chosen, int other) {
    // Only boxes whose state changes are set: checking a radio posts its event again.
    if (!Checked(chosen)) SetBox(chosen, true);
    if (Checked(other)) SetBox(other, false);
}

void CKwzpSettingsBoard::Restore() {
    const GameSettings none;
    const GameSettings& s = m_host ? m_host->Options() : none;
    // Every box, the fast-draw one too: a cancelled change must not be saved by a later OK.
    for (const RowSpec& row : kRows) SetBox(row.box, Stored(s, row.box) != 0);
    if (s.voice == 0 || s.voice == 1) {
        SetBox(BOX_DIALECT, s.voice == 0);
        SetBox(BOX_MANDARIN, s.voice == 1);
    }
}

// Writes straight into the host's options, so the game board already finds the new values there
// when its event is handled; saving comes last.
void CKwzpSettingsBoard::Apply() {
    if (!m_host) return;
    GameSettings& s = m_host->Options();
    s.quickCatch = Checked(BOX_FAST_DRAW) ? 1 : 0;
    s.soundEffect = Checked(BOX_SOUND) ? 1 : 0;
    s.bkMusic = Checked(BOX_MUSIC) ? 1 : 0;
    s.rejectKanPaiAsk = Checked(BOX_REFUSE) ? 1 : 0;
    s.keepSilence = Checked(BOX_QUIET) ? 1 : 0;
    // Gives 1 only when mandarin alone is checked; both or neither give 0.
    s.voice = !Checked(BOX_DIALECT) && Checked(BOX_MANDARIN) ? 1 : 0;
    m_host->ResetVoiceDialect();
    if (SceneEntity* board = FindObjectByName("MainGame")) {
        const ObjectEvent ev = MakeObjectEvent(board->GetId(), Wire(UiEvent::BoardSettingsApplied), 0, 0);
        board->HandleEvent(&ev);
    }
    m_host->SaveOptions();
}

uint32_t CKwzpSettingsBoard::HandleEvent(const ObjectEvent* ev) {
    if (!ev) return 1;
    switch (ev->code) {
    case UIE_SET_FAST_DRAW:
        Flip(BOX_FAST_DRAW);
        return 1;
    case UIE_SET_SOUND:
        // Quiet follows sound and music: turning either on clears it, and turning off the last one
        // sets it. With music already off, switching sound off checks quiet; with music on, quiet
        // is left alone.
        Flip(BOX_SOUND);
        if (Checked(BOX_SOUND))
            SetBox(BOX_QUIET, false);
        else if (!Checked(BOX_MUSIC))
            SetBox(BOX_QUIET, true);
        return 1;
    case UIE_SET_MUSIC:
        Flip(BOX_MUSIC);
        if (Checked(BOX_MUSIC))
            SetBox(BOX_QUIET, false);
        else if (!Checked(BOX_SOUND))
            SetBox(BOX_QUIET, true);
        return 1;
    case UIE_SET_QUIET:
        Flip(BOX_QUIET);
        // Quiet drives both others the opposite way, so clearing it turns sound and music on
        // together, whatever they were before.
        SetBox(BOX_SOUND, !Checked(BOX_QUIET));
        SetBox(BOX_MUSIC, !Checked(BOX_QUIET));
        return 1;
    case UIE_SET_REFUSE_CARD_VIEW:
        Flip(BOX_REFUSE);
        return 1;
    case UIE_SET_DIALECT_VOICE:
        ChooseVoice(BOX_DIALECT, BOX_MANDARIN);
        return 1;
    case UIE_SET_MANDARIN_VOICE:
        ChooseVoice(BOX_MANDARIN, BOX_DIALECT);
        return 1;
    case UIE_SET_NOTHING:
        return 1;
    case SETBOARD_CMD_OK:
        Apply();
        Deactivate();
        Refresh();
        return 1;
    // The close button sends this command too, so closing also discards unsaved choices.
    case SETBOARD_CMD_CANCEL:
        Restore();
        Deactivate();
        Refresh();
        return 1;
    default:
        return VisualObject::HandleEvent(ev);
    }
}
