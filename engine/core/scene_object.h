// Base of every screen element that does more than show itself: a scene entity that reaches
// every engine service through itself (the five modules of its core, settings, resources and
// pictures, object creation and lookup, action groups and timed actions). It keeps no data of
// its own; everything goes through the core the scene attached it to. UI thread only, except
// LockCore/UnlockCore.
#pragma once
#include "platform/markup_text.h"
#include <cstdint>
#include "engine/kernel/entity_geometry.h"
#include "engine/core/object_event.h"
#include "engine/core/scene_entity.h"
#include "engine/core/timed_action.h"

class ObjectModule;
class PaintModule;
class ResourceModule;
class MusicModule;
class InputModule;
class PictureEntity;
class SurfaceEntity;
struct PictureInfo;
struct OvrPackBlock;

// Shortest period of the timed actions that take one (ms).
constexpr uint32_t MIN_ACTION_PERIOD = 30;
// PlaySoundLater keeps the sound name in a field of this many bytes (with its zero).
constexpr uint32_t LATER_SOUND_NAME_BYTES = 32;
// CallLater copies at most this many bytes of data behind the function pointer.
constexpr uint32_t CALL_LATER_DATA_BYTES = 60;

// A function that CallLater runs on a later tick with the address of its copied data.
using LaterCall = void (*)(const uint8_t* data);

class SceneObject : public SceneEntity {
public:
    SceneObject() = default;
    ~SceneObject() override = default;

    // Enter and leave the re-entrant lock of the core the object is attached to; for code
    // that works on scene objects outside the engine tick. Nothing without a core.
    void LockCore();
    void UnlockCore();

    // ---- Modules: null when that module is not loaded (or the object has no core).
    virtual ObjectModule* GetObjectModule();
    virtual PaintModule* GetPaintModule();
    virtual ResourceModule* GetResourceModule();
    virtual MusicModule* GetMusicModule();
    virtual InputModule* GetInputModule();

    // ---- View: the paint module's back-buffer size (0 without it) and the scene's view.
    virtual int32_t GetViewWidth();
    virtual int32_t GetViewHeight();
    // Copies the scene's view rectangle into out (zero without a scene); answers out.
    virtual EntityRect* GetViewRect(EntityRect* out);
    // Engine clock in ms; 0 without a core.
    virtual uint32_t Now();

    // ---- Settings of the core. Without a core: setters do nothing, GetConfigInt answers -2,
    // GetConfigString null. A key never set: -1 / null.
    virtual void SetConfigInt(int32_t key, int32_t value);
    virtual int32_t GetConfigInt(int32_t key);
    virtual void SetConfigString(int32_t key, const char* text);
    virtual const char* GetConfigString(int32_t key);

    // ---- Resources.
    // Registers one loose file under `name` (null: its file title); answers the key's first word.
    virtual uint32_t AddResourceFile(const char* path, const char* name);
    virtual bool AddResourceDirectory(const char* path);
    virtual bool LoadResourcePack(const char* path);
    virtual bool LoadResourcePackFromMemory(const OvrPackBlock* pack);
    // The resource's bytes (kept by the resource module, NUL-terminated), or null.
    virtual const uint8_t* GetResourceData(const char* name);

    // ---- Pictures.
    // Fills out with the picture `name` showing `frame` (an empty record, and one line in the
    // run log, when there is no such picture); answers out.
    virtual PictureInfo* GetPictureInfo(PictureInfo* out, const char* name, int32_t frame);
    // Drops the decoded picture; with freeData also the resource's loaded file bytes.
    virtual void UnloadPicture(const char* name, bool freeData);
    // Writes the picture as a Pps file; true only when the file was written whole.
    virtual bool SavePicture(const char* name, const char* path);
    // Fills the paint module's persistent background with a COLORREF.
    virtual void ClearScreen(uint32_t colorref);
    // Draws the picture's current frame, opaque, into the paint module's persistent background
    // (so it stays under the scene), scaled to w x h about (x + w/2, y + h/2) and turned by
    // `angle` degrees. w < 1 / h < 1 stand for the view width / height.
    virtual void DrawPicture(const PictureInfo* picture, int32_t x, int32_t y, int32_t w, int32_t h, double angle);
    virtual void RedrawAll();

    // ---- BEGIN message box, system boards, notification, input, cursor and sound shortcuts.
    // (Built in scene_object_shortcuts.cpp; keep this block.)
    // The engine's message box and the box of scene counts, built by the installed ScenePrompts
    // (engine/core/scene_prompts.h; the widgets' WidgetPrompts); nothing without one.
    virtual void ShowMessageBox(const Markup& text, const ObjectEvent* ok, const ObjectEvent* cancel, int32_t seconds);
    virtual void ShowSystemDetails();
    // The corner note "object_systemnote", refreshed every second while on.
    virtual void ShowSystemNote(bool on);
    // The board "object-systemboard" with the text (null keeps the last one), hidden after
    // `seconds` when that is 1 or more; a later call's timer replaces an earlier one's.
    virtual void ShowSystemBoard(const Markup* text, int32_t seconds);
    void ShowSystemBoard(const Markup& text, int32_t seconds) { ShowSystemBoard(&text, seconds); }
    // {setting 16, setting 17, p1, p2} at once, when both settings are non-zero.
    virtual void Notify(intptr_t p1, intptr_t p2);
    virtual void HideSystemBoard();
    virtual SceneEntity* GetSystemBoard();
    // Input module shortcuts (nothing, or 0, without the module).
    virtual void BindInputEvent(uint32_t code, const ObjectEvent* event);
    virtual void UnbindInputEvent(uint32_t code);
    // Answers the previous sink's id.
    virtual uint32_t SetEventSink(SceneEntity* object);
    virtual void SetModalObject(SceneEntity* object);
    virtual void RefreshPointer();
    // Answers the previous focus id, 0 when nothing changed.
    virtual uint32_t SetFocusObject(SceneEntity* object);
    // Copies the input state into out (zeroed without the module); answers out.
    virtual InputState* GetInputState(InputState* out);
    virtual void SetDefaultCursor(uintptr_t cursor);
    // A cursor file; a file that cannot be loaded sets no cursor (0).
    virtual void LoadDefaultCursor(const char* path);
    virtual void SetCursorShown(bool shown);
    // Music module shortcuts (nothing, or 0, without the module). Channel 0 is the MIDI player.
    virtual uint32_t PlaySound(const char* name, int32_t repeat, const ObjectEvent* notify);
    virtual void StopSound(uint32_t channel);
    virtual void ResumeSound(uint32_t channel, bool restart);
    virtual void PauseSound(uint32_t channel);
    virtual void UnloadSound(const char* name);
    virtual void StopAllSounds();
    virtual void SetSoundMuted(bool muted);
    // ---- END shortcuts.

    // ---- Creating, finding and removing objects (this object is the new object's parent).
    virtual SceneEntity* CreateEntity();
    virtual PictureEntity* CreatePicture(const PictureInfo* picture);
    // background: COLORREF; 0xff00ff gives a transparent surface.
    virtual SurfaceEntity* CreateSurface(int32_t width, int32_t height, uint32_t background);
    // A soft black silhouette of the source's picture, 2 pixels right and down, just behind it
    // and attached to it as a component; null when the source has no picture.
    virtual SurfaceEntity* CreateShadow(SceneEntity* source);
    virtual SceneEntity* FindObjectByName(const char* name);
    virtual SceneEntity* FindObject(uint32_t id);
    // later false: removed and destroyed now (the pointer is invalid on return). later true:
    // deactivated now and removed on a later tick (safe from the object's own handler).
    virtual void RemoveObject(SceneEntity* object, bool later);

    // ---- Action groups (posted: they act on the scene's next tick, in posting order).
    virtual ActionGroup* BeginGroup();
    virtual ActionGroup* NextGroup();
    virtual void EndGroup();
    virtual void CancelGroup(ActionGroup* group);
    virtual void CancelObjectActions(uint32_t objectId);
    // Takes the whole 64-bit id the starters answer.
    virtual void CancelAction(uint64_t actionId);
    // Not posted: once they return, the actions never run again, even later in this update
    // (where a click or an event is handled before the update's actions run).
    void CancelActionNow(uint64_t actionId);
    void CancelObjectActionsNow(uint32_t objectId);

    // ---- Timed actions. Each answers the action's id, or 0 when refused; `notify` (may be
    // null) is copied and delivered when the action finishes.
    virtual uint32_t GetMinActionPeriod() { return MIN_ACTION_PERIOD; }
    // Opacity bounces between lower and upper; count turns at the upper bound (< 0: for ever).
    virtual uint64_t Blink(SceneEntity* target, double step, int32_t count, uint32_t period, double upper, double lower,
                           const ObjectEvent* notify);
    virtual uint64_t RotateTo(SceneEntity* target, double step, double goal, uint32_t period,
                              const ObjectEvent* notify);
    virtual uint64_t FadeTo(SceneEntity* target, double step, double goal, uint32_t period, const ObjectEvent* notify);
    virtual uint64_t SetActiveLater(SceneEntity* target, bool active, const ObjectEvent* notify);
    virtual uint64_t GlideTo(SceneEntity* target, int32_t x, int32_t y, double speed, double acceleration,
                             double topSpeed, const ObjectEvent* notify);
    // One-shot: delivers notify once `ms` have passed from its first tick.
    virtual uint64_t StartTimer(uint32_t ms, const ObjectEvent* notify);
    // Finishes on the first pass after `ms` of engine clock from now.
    virtual uint64_t StartDelay(uint32_t ms, const ObjectEvent* notify);
    // Hands `event` to its target every period, `count` times (< 1: until cancelled).
    virtual uint64_t RepeatEvent(uint32_t period, int32_t count, const ObjectEvent* event);
    // Frame animation of a picture entity; modes 0 to 4 (see the tick functions).
    virtual uint64_t Animate(SceneEntity* target, int32_t mode, int32_t value, uint32_t startFrame, uint32_t period,
                             const ObjectEvent* notify);
    virtual uint64_t PlaySoundLater(const char* name, int32_t repeat, const ObjectEvent* soundEvent);
    virtual uint64_t RemoveObjectLater(SceneEntity* target, const ObjectEvent* notify);
    virtual uint64_t ResizeTo(SceneEntity* target, int32_t w0, int32_t h0, int32_t w1, int32_t h1, int32_t dw,
                              int32_t dh, const ObjectEvent* notify);
    // Card flip of a picture entity to `otherFace` (copied), turning by `step` degrees a tick.
    virtual uint64_t Flip(SceneEntity* target, int32_t step, int32_t end, const PictureInfo* otherFace, uint32_t period,
                          const ObjectEvent* notify);
    // Refused (0) when length exceeds CALL_LATER_DATA_BYTES or fn is null.
    virtual uint64_t CallLater(LaterCall fn, const uint8_t* data, uint32_t length);

protected:
    // Common steps of the starters: a record from the scene with target, period, tick and
    // notify filled (null when the scene has no pool); the caller fills the params and posts.
    TimedAction* NewAction(SceneEntity* target, uint32_t period, TimedActionTick tick, const ObjectEvent* notify);
    uint64_t PostAction(TimedAction* action);
};

// The tick functions of the timed actions (exposed for tests of their arithmetic).
namespace scene_ticks {
int32_t Blink(SceneEntity* target, uint8_t* params, GameCore* core, uint32_t elapsed);
int32_t Rotate(SceneEntity* target, uint8_t* params, GameCore* core, uint32_t elapsed);
int32_t Fade(SceneEntity* target, uint8_t* params, GameCore* core, uint32_t elapsed);
int32_t SetActive(SceneEntity* target, uint8_t* params, GameCore* core, uint32_t elapsed);
int32_t Glide(SceneEntity* target, uint8_t* params, GameCore* core, uint32_t elapsed);
int32_t Timer(SceneEntity* target, uint8_t* params, GameCore* core, uint32_t elapsed);
int32_t Delay(SceneEntity* target, uint8_t* params, GameCore* core, uint32_t elapsed);
int32_t Repeat(SceneEntity* target, uint8_t* params, GameCore* core, uint32_t elapsed);
int32_t Animate(SceneEntity* target, uint8_t* params, GameCore* core, uint32_t elapsed);
int32_t PlaySound(SceneEntity* target, uint8_t* params, GameCore* core, uint32_t elapsed);
int32_t Remove(SceneEntity* target, uint8_t* params, GameCore* core, uint32_t elapsed);
int32_t Resize(SceneEntity* target, uint8_t* params, GameCore* core, uint32_t elapsed);
int32_t Flip(SceneEntity* target, uint8_t* params, GameCore* core, uint32_t elapsed);
int32_t Call(SceneEntity* target, uint8_t* params, GameCore* core, uint32_t elapsed);
}  // namespace scene_ticks
