/*
 * Keeps a table of cursor handles by id and puts one of them on the window through the input
 * module's window system. The load methods fill the table; the Use methods pick a handle, which
 * SetCurrentCursor stores and ApplyCursor sends to the window. HandleEvent drives this from scene
 * events: hand and arrow events pick a new cursor, and EVT_SET_CURSOR sends the stored one again.
 */
#include "engine/core/cursor_object.h"

CursorObject::CursorObject() { SetName(CURSOR_OBJECT_NAME); }

InputWindowSystem* CursorObject::WindowSystem() {
    InputModule* input = GetInputModule();
    return input ? input->GetWindowSystem() : nullptr;
}

CursorHandle CursorObject::LoadCursorFile(const char* path, int32_t id) {
    InputWindowSystem* sys = WindowSystem();
    // A taken id is refused before loading, so an entry keeps its first handle and no second one
    // is loaded.
    if (!sys || !path || m_cursors.count(id)) return 0;
    const CursorHandle c = sys->LoadCursorFile(path);
    if (c) m_cursors[id] = c;
    return c;
}

CursorHandle CursorObject::LoadCursorResource(uint32_t resourceId, int32_t id) {
    InputWindowSystem* sys = WindowSystem();
    if (!sys || m_cursors.count(id)) return 0;
    const CursorHandle c = sys->LoadCursorResource(resourceId & 0xFFFF);
    if (c) m_cursors[id] = c;
    return c;
}

CursorHandle CursorObject::LoadSystemCursor(uint32_t systemId, int32_t id) {
    InputWindowSystem* sys = WindowSystem();
    if (!sys || m_cursors.count(id)) return 0;
    const CursorHandle c = sys->LoadSystemCursor(systemId);
    if (c) m_cursors[id] = c;
    return c;
}

CursorHandle CursorObject::FindCursor(int32_t id) {
    auto it = m_cursors.find(id);
    return it == m_cursors.end() ? 0 : it->second;
}

void CursorObject::ApplyCursor() {
    if (!m_current) return;
    if (InputWindowSystem* sys = WindowSystem()) sys->SetCursor(m_current);
}

void CursorObject::SetCurrentCursor(CursorHandle cursor) {
    // A failed lookup or load arrives here as 0 and leaves the current cursor unchanged.
    if (!cursor) return;
    m_current = cursor;
    ApplyCursor();
}

void CursorObject::UseCursor(int32_t id) { SetCurrentCursor(FindCursor(id)); }

void CursorObject::UseSystemCursor(uint32_t systemId) {
    if (InputWindowSystem* sys = WindowSystem()) SetCurrentCursor(sys->LoadSystemCursor(systemId));
}

void CursorObject::UseResourceCursor(uint32_t resourceId) {
    if (InputWindowSystem* sys = WindowSystem()) SetCurrentCursor(sys->LoadCursorResource(resourceId & 0xFFFF));
}

void CursorObject::UseCursorOrSystem(int32_t id, uint32_t systemId) {
    if (FindCursor(id))
        UseCursor(id);
    else
        UseSystemCursor(systemId);
}

uint32_t CursorObject::HandleEvent(const ObjectEvent* ev) {
    if (!ev) return 0;
    switch (ev->code) {
    case EVT_CURSOR_HAND:
        // A cursor loaded under id 1 replaces the system hand, and one under id 0 the system
        // arrow.
        UseCursorOrSystem(1, SYSTEM_CURSOR_HAND);
        return 1;
    case EVT_CURSOR_ARROW:
        UseCursorOrSystem(0, SYSTEM_CURSOR_ARROW);
        return 1;
    case EVT_SET_CURSOR:
        ApplyCursor();
        return 1;
    default:
        return 0;
    }
}
