// The scene object named "object_cursor" that owns the engine window's mouse cursor: cursors
// under small ids, a current one, and three events (hand, arrow, and the input module's
// cursor query). Cursors are loaded through the input module's window system.
#pragma once
#include <cstdint>
#include <map>
#include "engine/core/input_module.h"
#include "engine/core/scene_object.h"

class CursorObject : public SceneObject {
public:
    CursorObject();

    // Each answers the handle entered under `id`, or 0 when the id is taken or the load fails.
    virtual CursorHandle LoadCursorFile(const char* path, int32_t id);
    virtual CursorHandle LoadCursorResource(uint32_t resourceId, int32_t id);
    virtual CursorHandle LoadSystemCursor(uint32_t systemId, int32_t id);
    virtual CursorHandle FindCursor(int32_t id);
    // Sets the current cursor on the window, when there is one.
    virtual void ApplyCursor();
    // A non-null handle becomes current and is applied.
    virtual void SetCurrentCursor(CursorHandle cursor);
    // An id not in the table changes nothing.
    virtual void UseCursor(int32_t id);
    virtual void UseSystemCursor(uint32_t systemId);
    virtual void UseResourceCursor(uint32_t resourceId);

    // EVT_CURSOR_HAND, EVT_CURSOR_ARROW, EVT_SET_CURSOR: answer 1; anything else 0 (and no
    // base handling).
    uint32_t HandleEvent(const ObjectEvent* ev) override;

    CursorHandle GetCurrentCursor() const { return m_current; }

private:
    InputWindowSystem* WindowSystem();
    // The cursor entered under id, else the system cursor.
    void UseCursorOrSystem(int32_t id, uint32_t systemId);

    std::map<int32_t, CursorHandle> m_cursors;
    CursorHandle m_current = 0;
};
