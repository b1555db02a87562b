// SceneObject's message box (built by the installed ScenePrompts), system boards, notification and its one-line access to
// the input and music modules.
#include "engine/core/scene_object.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "engine/kernel/game_core.h"
#include "engine/core/input_module.h"
#include "engine/kernel/memory_pool.h"
#include "engine/core/object_module.h"
#include "engine/core/surface_entity.h"
#include "engine/graphics/paint_module.h"
#include "engine/core/scene_prompts.h"

#if __has_include("engine/core/music_module.h")
#include "engine/core/music_module.h"
// Chooses between the forwarding sound methods and the empty ones at the end, so that SceneObject
// has the same methods in both builds.
#define KWZP_SHORTCUTS_MUSIC 1
#endif

namespace {

// These two names are the only link to the board and the note: no pointer is kept, and each use
// looks the object up by name again.
constexpr const char* SYSTEM_BOARD_NAME = "object-systemboard";
constexpr const char* SYSTEM_NOTE_NAME = "object_systemnote";
constexpr const char* BOARD_FACE = "宋体";
constexpr int32_t BOARD_FONT = 15;

// The note's tick: its counts, every second, until it is switched off.
int32_t SystemNoteTick(SceneEntity* target, uint8_t*, GameCore* core, uint32_t) {
    auto* note = dynamic_cast<SurfaceEntity*>(target);
    // Ends the tick when the target is gone or is not a surface.
    if (!note || !core) return 1;
    auto* scene = dynamic_cast<ObjectModule*>(core->FindModule(MODULE_OBJECT));
    auto* paint = dynamic_cast<PaintModule*>(core->FindModule(MODULE_PAINT));
    // The old text must be wiped first, since the three lines are drawn again at the same places
    // on each tick.
    note->Clear();
    note->BringToTop();
    // The casts to long match the %ld in the format. A module that is not found shows as 0.
    note->DrawTextAt(0, 0, FormatMarkup("实体:%ld", long(scene ? scene->GetObjectCount() : 0)));
    note->DrawTextAt(0, 20, FormatMarkup("事件:%ld", long(scene ? scene->CountPendingActions() : 0)));
    note->DrawTextAt(0, 40, FormatMarkup("FPS :%0.1f", paint ? paint->GetFps() : 0.0));
    note->Refresh();
    return 0;
}

// The board's hide timer; it targets the board so that the board's next showing (or hiding)
// cancels it.
int32_t BoardTimerTick(SceneEntity*, uint8_t* params, GameCore*, uint32_t elapsed) {
    uint32_t ms = 0;
    // The block holds a bare uint32_t at its start, written by ShowSystemBoard with the same
    // memcpy; both sides must change together.
    std::memcpy(&ms, params, sizeof ms);
    return elapsed >= ms;
}

// A plain pointer that nothing here deletes. Whoever installs the prompts must keep them alive
// until they are replaced or set to null.
ScenePrompts* g_prompts = nullptr;

}  // namespace

void SetScenePrompts(ScenePrompts* prompts) { g_prompts = prompts; }
ScenePrompts* GetScenePrompts() { return g_prompts; }

// Without installed prompts the call does nothing: no box appears, and neither the ok nor the
// cancel event is sent from here.
void SceneObject::ShowMessageBox(const Markup& text, const ObjectEvent* ok, const ObjectEvent* cancel,
                                 int32_t seconds) {
    if (ScenePrompts* prompts = GetScenePrompts()) prompts->ShowMessageBox(*this, text, ok, cancel, seconds);
}

void SceneObject::ShowSystemDetails() {
    if (ScenePrompts* prompts = GetScenePrompts()) prompts->ShowSystemDetails(*this);
}

// Makes the note on first use, even when it is being switched off, and later finds it again by
// name. Switching it on starts a new tick each time.
void SceneObject::ShowSystemNote(bool on) {
    auto* note = dynamic_cast<SurfaceEntity*>(FindObjectByName(SYSTEM_NOTE_NAME));
    if (!note) {
        note = CreateSurface(100, 100, 0xff00ff);
        if (!note) return;
        note->SetTopMost();
        note->MoveTo(50.0, 50.0);
        // Without the name the next call would not find this note and would make a second one.
        note->SetName(SYSTEM_NOTE_NAME);
        note->SetTextColour(0x0000FF, 1.0);
        note->SetFont(BOARD_FONT, 400, BOARD_FACE);
        note->Refresh();
    }
    // Stops the tick of an earlier call, so that switching the note on twice does not leave two
    // ticks running.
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

// Shows the board in the middle of the view and fades it in. A null text keeps the size and
// contents of the last showing. With seconds below 1 no hide timer is started and the board stays
// until it is hidden.
void SceneObject::ShowSystemBoard(const Markup* text, int32_t seconds) {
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
        // Estimates the width of the text on one line as half the font height per unit of its
        // size, capped at half the view. Height 16 and size 20 give 160; in a view 800 wide the
        // cap is 400, so 160 stands.
        const uint32_t e = uint32_t(fs.height) * uint32_t(text->size()) / 2;
        const int32_t half = GetViewWidth() / 2;
        int32_t w = int64_t(e) < half ? int32_t(e) : half;
        // The height is measured at the width before padding, so the padding must be added after
        // this call.
        int32_t h = board->MeasureText(*text, w);
        // The 20 makes room for a margin of 10 on both sides: a text width of 160 gives a board
        // 180 wide.
        w += 20;
        h += 20;
        board->Resize(w, h);
        board->SetSize(w, h);
        board->SetBackground(0x008000);
        board->SetMargins(10, 10);
        board->Clear();
        board->DrawTextAt(0, 10, *text);
        board->DrawBorder(0, 2);
        board->DrawBorder(0xFFFFFF, 1);
    }
    board->BringToTop();
    board->Activate();
    board->MoveTo(GetViewWidth() / 2, GetViewHeight() / 2);
    // Alpha must go to 0 before FadeTo, which reads it to check the direction. A board still at
    // 1.0 would already be at the goal and would appear without a fade.
    board->SetAlpha(0.0);
    board->Refresh();
    // The period 0 is raised to the minimum by FadeTo; a step of 0.1 takes about ten ticks.
    FadeTo(board, 0.1, 1.0, 0, nullptr);
    if (seconds >= 1) {
        const uint32_t ms = uint32_t(seconds) * 1000u;
        // The hiding itself is this event, given to the timer as its end event and addressed to
        // the board by id. For 3 seconds the timer waits 3000 ms.
        const ObjectEvent hide{board->GetId(), EVT_DEACTIVATE, 0, 0};
        if (TimedAction* a = NewAction(board, ms, &BoardTimerTick, &hide)) {
            std::memcpy(a->params, &ms, sizeof ms);
            PostAction(a);
        }
    }
}

// Sends the two values to the object and under the code named in the configuration. If either
// setting is zero or negative, nothing is sent.
void SceneObject::Notify(intptr_t p1, intptr_t p2) {
    const int32_t target = GetConfigInt(CFG_NOTIFY_TARGET);
    const int32_t code = GetConfigInt(CFG_NOTIFY_CODE);
    if (target <= 0 || code <= 0) return;
    const ObjectEvent ev{uint32_t(target), uint32_t(code), p1, p2};
    SendEvent(&ev);
}

void SceneObject::HideSystemBoard() {
    SceneEntity* board = FindObjectByName(SYSTEM_BOARD_NAME);
    if (!board) return;
    // Ends a running fade and the hide timer, so neither acts on the board after it is hidden.
    CancelObjectActions(board->GetId());
    board->Deactivate();
    board->Refresh();
}

// Returns null as long as no object has the board's name.
SceneEntity* SceneObject::GetSystemBoard() { return FindObjectByName(SYSTEM_BOARD_NAME); }

void SceneObject::BindInputEvent(uint32_t code, const ObjectEvent* event) {
    if (InputModule* in = GetInputModule()) in->BindEvent(code, event);
}

void SceneObject::UnbindInputEvent(uint32_t code) {
    if (InputModule* in = GetInputModule()) in->UnbindEvent(code);
}

// A null object is passed on as id 0. The result comes from the input module, and is 0 without
// one.
uint32_t SceneObject::SetEventSink(SceneEntity* object) {
    InputModule* in = GetInputModule();
    return in ? in->SetEventSink(object ? object->GetId() : 0) : 0;
}

void SceneObject::SetModalObject(SceneEntity* object) {
    if (InputModule* in = GetInputModule()) in->SetModalObject(object ? object->GetId() : 0);
}

void SceneObject::RefreshPointer() {
    if (InputModule* in = GetInputModule()) in->RefreshPointer();
}

uint32_t SceneObject::SetFocusObject(SceneEntity* object) {
    InputModule* in = GetInputModule();
    return in ? in->SetFocusObject(object ? object->GetId() : 0) : 0;
}

// Fills the caller's state and returns the same pointer. Without an input module the state is
// reset to its defaults, so the caller does not read old values; a null pointer comes straight
// back.
InputState* SceneObject::GetInputState(InputState* out) {
    if (!out) return out;
    if (InputModule* in = GetInputModule())
        in->GetInputState(out);
    else
        *out = InputState{};
    return out;
}

void SceneObject::SetDefaultCursor(uintptr_t cursor) {
    if (InputModule* in = GetInputModule()) in->SetDefaultCursor(cursor);
}

void SceneObject::LoadDefaultCursor(const char* path) {
    InputModule* in = GetInputModule();
    if (!in) return;
    InputWindowSystem* ws = in->GetWindowSystem();
    // With no window system or a null path the default cursor is set to 0 and no file is loaded.
    in->SetDefaultCursor(ws && path ? ws->LoadCursorFile(path) : 0);
}

void SceneObject::SetCursorShown(bool shown) {
    if (InputModule* in = GetInputModule()) in->SetCursorShown(shown);
}

#ifdef KWZP_SHORTCUTS_MUSIC
uint32_t SceneObject::PlaySound(const char* name, int32_t repeat, const ObjectEvent* notify) {
    MusicModule* m = GetMusicModule();
    // The repeat count is passed on as unsigned, so -1 arrives as 4294967295. Without a module the
    // result is 0, as in the empty version below.
    return m ? m->PlaySound(name, uint32_t(repeat), notify) : 0;
}
void SceneObject::StopSound(uint32_t channel) {
    if (MusicModule* m = GetMusicModule()) m->ChannelStop(channel);
}
void SceneObject::ResumeSound(uint32_t channel, bool restart) {
    if (MusicModule* m = GetMusicModule()) m->ChannelPlay(channel, restart);
}
void SceneObject::PauseSound(uint32_t channel) {
    if (MusicModule* m = GetMusicModule()) m->ChannelPause(channel);
}
void SceneObject::UnloadSound(const char* name) {
    if (MusicModule* m = GetMusicModule()) m->UnloadSound(name);
}
void SceneObject::StopAllSounds() {
    if (MusicModule* m = GetMusicModule()) m->StopAll();
}
void SceneObject::SetSoundMuted(bool muted) {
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
