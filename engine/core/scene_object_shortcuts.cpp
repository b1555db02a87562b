// SceneObject's ready-made message box, system boards, notification and its one-line access to
// the input and music modules.
#include "engine/core/scene_object.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "engine/core/game_core.h"
#include "engine/core/input_module.h"
#include "engine/core/memory_pool.h"
#include "engine/core/object_module.h"
#include "engine/core/surface_entity.h"
#include "engine/graphics/paint_module.h"
#include "engine/widgets/prompt_box.h"
#include "engine/widgets/text_button.h"

#if __has_include("engine/core/music_module.h")
#include "engine/core/music_module.h"
#define KWZP_SHORTCUTS_MUSIC 1
#endif

namespace {

constexpr const char* SYSTEM_BOARD_NAME = "object-systemboard";
constexpr const char* SYSTEM_NOTE_NAME = "object_systemnote";
constexpr const char* BOARD_FACE = "宋体";
constexpr int32_t BOARD_FONT = 15;
constexpr double MESSAGE_BOX_DEPTH = 100000.0;
constexpr int32_t CFG_MESSAGE_TEXT_COLOUR = 8;
constexpr int32_t CFG_MESSAGE_BACK_COLOUR = 9;
constexpr int32_t CFG_MESSAGE_FRAME_COLOUR = 10;

// The text's lines; empty lines are left out (they have nothing to measure or draw).
std::vector<std::string> SplitLines(const char* text)
{
    std::vector<std::string> lines;
    if (!text) return lines;
    const char* p = text;
    while (*p) {
        const char* e = std::strchr(p, '\n');
        const size_t n = e ? size_t(e - p) : std::strlen(p);
        if (n > 0) lines.emplace_back(p, n);
        if (!e) break;
        p = e + 1;
    }
    return lines;
}

int32_t MeasureLines(SurfaceEntity* s, const std::vector<std::string>& lines, int32_t width)
{
    int32_t h = 0;
    for (const std::string& line : lines) h += s->MeasureText(line.c_str(), width);
    return h;
}

// The note's tick: its counts, every second, until it is switched off.
int32_t SystemNoteTick(SceneEntity* target, uint8_t*, GameCore* core, uint32_t)
{
    auto* note = dynamic_cast<SurfaceEntity*>(target);
    if (!note || !core) return 1;
    auto* scene = dynamic_cast<ObjectModule*>(core->FindModule(MODULE_OBJECT));
    auto* paint = dynamic_cast<PaintModule*>(core->FindModule(MODULE_PAINT));
    note->Clear();
    note->BringToTop();
    char line[64];
    std::snprintf(line, sizeof line, "实体:%ld", long(scene ? scene->GetObjectCount() : 0));
    note->DrawTextAt(0, 0, line);
    std::snprintf(line, sizeof line, "事件:%ld", long(scene ? scene->CountPendingActions() : 0));
    note->DrawTextAt(0, 20, line);
    std::snprintf(line, sizeof line, "FPS :%0.1f", paint ? paint->GetFps() : 0.0);
    note->DrawTextAt(0, 40, line);
    note->Refresh();
    return 0;
}

// The board's hide timer; it targets the board so that the board's next showing (or hiding)
// cancels it.
int32_t BoardTimerTick(SceneEntity*, uint8_t* params, GameCore*, uint32_t elapsed)
{
    uint32_t ms = 0;
    std::memcpy(&ms, params, sizeof ms);
    return elapsed >= ms;
}

void FadeIn(SceneObject* self, SceneEntity* box)
{
    box->SetAlpha(0.0);
    box->Activate();
    box->Refresh();
    self->FadeTo(box, 0.1, 1.0, 0, nullptr);
}

} // namespace

void SceneObject::ShowMessageBox(const char* text, const ObjectEvent* ok, const ObjectEvent* cancel, int32_t seconds)
{
    auto* box = new PromptBox;
    AddChild(box);
    if (!box->IsAttached()) {
        delete box;
        return;
    }
    SurfaceEntity* canvas = box->Create(10, 10, ok, cancel, seconds);
    if (!canvas) return;
    TextButton* okButton = box->GetOkButton();
    TextButton* cancelButton = box->GetCancelButton();
    SurfaceEntity* countdown = box->GetCountdownPicture();

    canvas->SetTextColour(uint32_t(GetConfigInt(CFG_MESSAGE_TEXT_COLOUR)), 1.0);
    canvas->SetFont(BOARD_FONT, 400, BOARD_FACE);
    canvas->SetMargins(10, 10);
    const std::vector<std::string> lines = SplitLines(text);
    int32_t W = 200;
    int32_t H = 70 + MeasureLines(canvas, lines, W);
    while (double(W) / H < 0.8 && W < 500) {
        W += 50;
        H = 70 + MeasureLines(canvas, lines, W);
    }
    canvas->Resize(W, H);
    canvas->SetSize(W, H);
    canvas->SetBackground(uint32_t(GetConfigInt(CFG_MESSAGE_BACK_COLOUR)));
    canvas->Clear();
    canvas->DrawBorder(0, 2);
    canvas->DrawBorder(uint32_t(GetConfigInt(CFG_MESSAGE_FRAME_COLOUR)), 1);
    int32_t y = 10;
    for (const std::string& line : lines) {
        canvas->DrawWrappedText(line.c_str(), y);
        y += canvas->MeasureText(line.c_str(), W);
    }
    canvas->Refresh();

    const double x = canvas->GetX();
    const double yb = canvas->GetY() + (H / 2) - 20;
    if (okButton && cancelButton) {
        okButton->MoveTo(x - int32_t(okButton->GetWidth()) / 2 - 10, yb);
        cancelButton->MoveTo(x + int32_t(cancelButton->GetWidth()) / 2 + 10, yb);
        if (countdown)
            countdown->MoveTo(canvas->GetRight() - 10, okButton->GetY() - int32_t(okButton->GetHeight()) / 2 -
                                                           int32_t(countdown->GetHeight()) / 2);
    } else if (okButton) {
        okButton->MoveTo(x, yb);
        if (countdown) countdown->MoveTo(canvas->GetRight() - 10, yb);
    } else if (countdown) {
        countdown->MoveTo(x + int32_t(countdown->GetHeight()) / 2, yb);
    }

    box->SetZ(MESSAGE_BOX_DEPTH);
    box->MoveTo(GetViewWidth() / 2, GetViewHeight() / 2);
    FadeIn(this, box);
}

void SceneObject::ShowSystemDetails()
{
    auto* box = new PromptBox;
    AddChild(box);
    if (!box->IsAttached()) {
        delete box;
        return;
    }
    SurfaceEntity* s = box->Create(300, 200, nullptr, nullptr, -1);
    if (!s) return;
    ObjectModule* scene = GetObjectModule();
    PaintModule* paint = GetPaintModule();
    s->SetBackground(0x008000);
    s->Clear();
    s->DrawBorder(0, 1);
    s->SetTextColour(0xFFFFFF, 1.0);
    s->SetFont(BOARD_FONT, 400, BOARD_FACE);
    char line[96];
    s->DrawTextAt(100, 0, "<size=20>系统详情");
    std::snprintf(line, sizeof line, "实体:%d", int(scene ? scene->GetObjectCount() : 0));
    s->DrawTextAt(10, 20, line);
    std::snprintf(line, sizeof line, "事件:%d", int(scene ? scene->CountPendingActions() : 0));
    s->DrawTextAt(10, 40, line);
    std::snprintf(line, sizeof line, "内存申请:%ld Byte", long(GetPoolBytesReserved()));
    s->DrawTextAt(10, 60, line);
    std::snprintf(line, sizeof line, "内存使用:%ld Byte", long(GetPoolBytesInUse()));
    s->DrawTextAt(10, 80, line);
    std::snprintf(line, sizeof line, "FPS:%.1f 帧", paint ? paint->GetFps() : 0.0);
    s->DrawTextAt(10, 100, line);
    s->Refresh();
    box->MoveTo(GetViewWidth() / 2, GetViewHeight() / 2);
    FadeIn(this, box);
}

void SceneObject::ShowSystemNote(bool on)
{
    auto* note = dynamic_cast<SurfaceEntity*>(FindObjectByName(SYSTEM_NOTE_NAME));
    if (!note) {
        note = CreateSurface(100, 100, 0xff00ff);
        if (!note) return;
        note->SetTopMost();
        note->MoveTo(50.0, 50.0);
        note->SetName(SYSTEM_NOTE_NAME);
        note->SetTextColour(0x0000FF, 1.0);
        note->SetFont(BOARD_FONT, 400, BOARD_FACE);
        note->Refresh();
    }
    CancelObjectActions(note->GetId());
    if (!on) {
        note->Deactivate();
        note->Refresh();
        return;
    }
    note->BringToTop();
    note->Activate();
    note->Refresh();
    if (TimedAction* a = NewAction(note, 1000, &SystemNoteTick, nullptr)) PostAction(a);
}

void SceneObject::ShowSystemBoard(const char* text, int32_t seconds)
{
    auto* board = dynamic_cast<SurfaceEntity*>(FindObjectByName(SYSTEM_BOARD_NAME));
    if (!board) {
        board = CreateSurface(10, 10, 0xff00ff);
        if (!board) return;
        board->SetTopMost();
        board->SetName(SYSTEM_BOARD_NAME);
        board->SetTextColour(0, 1.0);
        board->SetFont(BOARD_FONT, 400, BOARD_FACE);
        board->SetDraggable(true);
    }
    // The fade and the hide timer of an earlier showing end here.
    CancelObjectActions(board->GetId());
    if (text) {
        FontState fs;
        board->GetFontState(&fs);
        const uint32_t e = uint32_t(fs.height) * uint32_t(std::strlen(text)) / 2;
        const int32_t half = GetViewWidth() / 2;
        int32_t w = int64_t(e) < half ? int32_t(e) : half;
        int32_t h = board->MeasureText(text, w);
        w += 20;
        h += 20;
        board->Resize(w, h);
        board->SetSize(w, h);
        board->SetBackground(0x008000);
        board->SetMargins(10, 10);
        board->Clear();
        board->DrawTextAt(0, 10, text);
        board->DrawBorder(0, 2);
        board->DrawBorder(0xFFFFFF, 1);
    }
    board->BringToTop();
    board->Activate();
    board->MoveTo(GetViewWidth() / 2, GetViewHeight() / 2);
    board->SetAlpha(0.0);
    board->Refresh();
    FadeTo(board, 0.1, 1.0, 0, nullptr);
    if (seconds >= 1) {
        const uint32_t ms = uint32_t(seconds) * 1000u;
        const ObjectEvent hide{board->GetId(), EVT_DEACTIVATE, 0, 0};
        if (TimedAction* a = NewAction(board, ms, &BoardTimerTick, &hide)) {
            std::memcpy(a->params, &ms, sizeof ms);
            PostAction(a);
        }
    }
}

void SceneObject::Notify(intptr_t p1, intptr_t p2)
{
    const int32_t target = GetConfigInt(CFG_NOTIFY_TARGET);
    const int32_t code = GetConfigInt(CFG_NOTIFY_CODE);
    if (target <= 0 || code <= 0) return;
    const ObjectEvent ev{uint32_t(target), uint32_t(code), p1, p2};
    SendEvent(&ev);
}

void SceneObject::HideSystemBoard()
{
    SceneEntity* board = FindObjectByName(SYSTEM_BOARD_NAME);
    if (!board) return;
    CancelObjectActions(board->GetId());
    board->Deactivate();
    board->Refresh();
}

SceneEntity* SceneObject::GetSystemBoard() { return FindObjectByName(SYSTEM_BOARD_NAME); }

void SceneObject::BindInputEvent(uint32_t code, const ObjectEvent* event)
{
    if (InputModule* in = GetInputModule()) in->BindEvent(code, event);
}

void SceneObject::UnbindInputEvent(uint32_t code)
{
    if (InputModule* in = GetInputModule()) in->UnbindEvent(code);
}

uint32_t SceneObject::SetEventSink(SceneEntity* object)
{
    InputModule* in = GetInputModule();
    return in ? in->SetEventSink(object ? object->GetId() : 0) : 0;
}

void SceneObject::SetModalObject(SceneEntity* object)
{
    if (InputModule* in = GetInputModule()) in->SetModalObject(object ? object->GetId() : 0);
}

void SceneObject::RefreshPointer()
{
    if (InputModule* in = GetInputModule()) in->RefreshPointer();
}

uint32_t SceneObject::SetFocusObject(SceneEntity* object)
{
    InputModule* in = GetInputModule();
    return in ? in->SetFocusObject(object ? object->GetId() : 0) : 0;
}

InputState* SceneObject::GetInputState(InputState* out)
{
    if (!out) return out;
    if (InputModule* in = GetInputModule())
        in->GetInputState(out);
    else
        *out = InputState{};
    return out;
}

void SceneObject::SetDefaultCursor(uintptr_t cursor)
{
    if (InputModule* in = GetInputModule()) in->SetDefaultCursor(cursor);
}

void SceneObject::LoadDefaultCursor(const char* path)
{
    InputModule* in = GetInputModule();
    if (!in) return;
    InputWindowSystem* ws = in->GetWindowSystem();
    in->SetDefaultCursor(ws && path ? ws->LoadCursorFile(path) : 0);
}

void SceneObject::SetCursorShown(bool shown)
{
    if (InputModule* in = GetInputModule()) in->SetCursorShown(shown);
}

#ifdef KWZP_SHORTCUTS_MUSIC
uint32_t SceneObject::PlaySound(const char* name, int32_t repeat, const ObjectEvent* notify)
{
    MusicModule* m = GetMusicModule();
    return m ? m->PlaySound(name, uint32_t(repeat), notify) : 0;
}
void SceneObject::StopSound(uint32_t channel)
{
    if (MusicModule* m = GetMusicModule()) m->ChannelStop(channel);
}
void SceneObject::ResumeSound(uint32_t channel, bool restart)
{
    if (MusicModule* m = GetMusicModule()) m->ChannelPlay(channel, restart);
}
void SceneObject::PauseSound(uint32_t channel)
{
    if (MusicModule* m = GetMusicModule()) m->ChannelPause(channel);
}
void SceneObject::UnloadSound(const char* name)
{
    if (MusicModule* m = GetMusicModule()) m->UnloadSound(name);
}
void SceneObject::StopAllSounds()
{
    if (MusicModule* m = GetMusicModule()) m->StopAll();
}
void SceneObject::SetSoundMuted(bool muted)
{
    if (MusicModule* m = GetMusicModule()) m->SetMuted(muted);
}
#else
// Builds without the music module play nothing.
uint32_t SceneObject::PlaySound(const char*, int32_t, const ObjectEvent*) { return 0; }
void SceneObject::StopSound(uint32_t) {}
void SceneObject::ResumeSound(uint32_t, bool) {}
void SceneObject::PauseSound(uint32_t) {}
void SceneObject::UnloadSound(const char*) {}
void SceneObject::StopAllSounds() {}
void SceneObject::SetSoundMuted(bool) {}
#endif
