/*
 * Carries window messages into the engine modules held by the core and keeps the scene sized to
 * the window. Create must come first, because its early size message leaves the dimensions that
 * StartEngine hands to the paint and object modules. After that a timer message drives each engine
 * tick, a size change goes through OnSize to Relayout, and input messages reach the input module,
 * which calls back through the adapter class here for cursors and window positions. OnDestroy
 * unloads the modules and forgets the root, and the destructor unloads again for the case where no
 * destroy message came.
 */
#include "engine/core/aurelon_wnd.h"

#include <atomic>
#include "engine/core/input_module.h"
#include "engine/core/layout_object.h"
#include "engine/core/music_module.h"
#include "engine/core/object_module.h"
#include "engine/graphics/gdi_paint_module.h"
#include "engine/graphics/resource_module.h"
#include "engine/kernel/engine_log.h"
#include "platform/dialogs.h"
#include "platform/ipc.h"
#include "platform/startup_trace.h"

namespace {

// Atomic because windows may start engines on different threads. fetch_add hands out the old
// value, so the first start gets 19840323 and the next 19840324.
std::atomic<uint32_t> g_nextTimerId{ENGINE_TIMER_FIRST_ID};

// The input module's and the cursor object's way to the window system: the platform windows.
class PlatformInputSystem final : public InputWindowSystem {
public:
    // Translates numeric system cursor ids to the platform's enum. An id outside the switch, such
    // as 32512, keeps the arrow set at the start.
    CursorHandle LoadSystemCursor(uint32_t systemId) override {
        plat::SystemCursor c = plat::SystemCursor::Arrow;
        switch (systemId) {
        case 32513:
            c = plat::SystemCursor::IBeam;
            break;
        case 32514:
            c = plat::SystemCursor::Wait;
            break;
        case 32515:
            c = plat::SystemCursor::Cross;
            break;
        case 32644:
            c = plat::SystemCursor::SizeWE;
            break;
        case 32645:
            c = plat::SystemCursor::SizeNS;
            break;
        case 32646:
            c = plat::SystemCursor::SizeAll;
            break;
        case 32648:
            c = plat::SystemCursor::No;
            break;
        case SYSTEM_CURSOR_HAND:
            c = plat::SystemCursor::Hand;
            break;
        case 32650:
            c = plat::SystemCursor::AppStarting;
            break;
        default:
            break;
        }
        return plat::LoadSystemCursor(c);
    }
    CursorHandle LoadCursorFile(const char* path) override { return path ? plat::LoadCursorFile(path) : 0; }
    // The program's own cursor resources are not part of this build's assets.
    CursorHandle LoadCursorResource(uint32_t) override { return 0; }
    void SetCursor(CursorHandle cursor) override { plat::SetCursor(static_cast<plat::CursorId>(cursor)); }
    int32_t ShowCursor(bool show) override { return plat::ShowCursor(show); }
    bool GetCursorPos(int32_t* x, int32_t* y) override {
        plat::Point p = plat::GetCursorPos();
        *x = p.x;
        *y = p.y;
        return true;
    }
    // Answers for top windows only; on false, out is left untouched, so callers must check the
    // result.
    bool GetWindowRect(uintptr_t window, EntityRect* out) override {
        const auto id = static_cast<plat::WindowId>(window);
        if (!plat::IsTopWindow(id)) return false;
        plat::Rect r = plat::GetWindowRect(id);
        *out = EntityRect{r.left, r.top, r.right, r.bottom};
        return true;
    }
};

}  // namespace

CAurelonWnd::CAurelonWnd() : m_inputSystem(std::make_unique<PlatformInputSystem>()) {}

CAurelonWnd::~CAurelonWnd() {
    // m_window keeps its value after the window has gone, hence the IsWindow test. The window goes
    // before the core because its last messages still run through WindowProc; by now they reach
    // this class's handlers, not a derived window's.
    if (m_window && plat::IsWindow(m_window) && plat::WindowThread(m_window) == plat::CurrentThreadId())
        plat::DestroyWindow(m_window);
    m_core.UnloadAll();
}

bool CAurelonWnd::Create(const char* title, uint32_t style, const plat::Rect& rect, plat::WindowId owner) {
    plat::WindowParams p;
    // The lambda holds this, so the object must stay at its address while the window lives. The
    // call is virtual, so a derived window's override sees each message first.
    p.proc = [this](plat::WindowId, uint32_t m, plat::WParam w, plat::LParam l) { return WindowProc(m, w, l); };
    p.title = title ? title : "";
    p.x = rect.left;
    p.y = rect.top;
    p.width = rect.Width();
    p.height = rect.Height();
    p.style = style;
    p.owner = owner;
    // The procedure's first messages (WM_CREATE, WM_SIZE) arrive before CreateTopWindow answers.
    m_window = plat::CreateTopWindow(p);
    return m_window != 0;
}

// Null while no input module is loaded, so callers test the result.
InputModule* CAurelonWnd::Input() { return dynamic_cast<InputModule*>(m_core.FindModule(MODULE_INPUT)); }

void CAurelonWnd::StartEngine(LayoutObject* root, ResourceModule* resources) {
    plat::StartupTrace("engine start");
    if (!resources) resources = new ResourceModule;
    auto* objects = new ObjectModule(m_glyphs);
    auto* paint = new GdiPaintModule;
    auto* music = new MusicModule;
    auto* input = new InputModule;

    // The engine's own announcements (a module that failed, a missing file) become modal boxes
    // over this window.
    const plat::WindowId owner = m_window;
    // Captures the window id by value, not this, so the callback doesn't depend on the object's
    // lifetime.
    SetEngineMessageBox([owner](const char* text, const char* caption) {
        plat::MessageBox(owner, text, caption, plat::MB_OK | plat::MB_ICONWARNING);
    });
    m_core.SetWindow(m_window);
    m_core.LoadModule(resources, true, true);
    plat::StartupTrace("resources loaded");
    const bool haveObjects = m_core.LoadModule(objects, true, false) == AURELON_RETURN_OK;
    const bool havePaint = m_core.LoadModule(paint, true, true) == AURELON_RETURN_OK;
    plat::StartupTrace("objects, paint loaded");
    m_core.LoadModule(music, true, false);
    plat::StartupTrace("music loaded");
    // The module gets a borrowed pointer. m_inputSystem is declared after m_core and so is
    // destroyed before it; the UnloadAll in the destructor's body runs ahead of both.
    if (m_core.LoadModule(input, true, true) == AURELON_RETURN_OK) input->SetWindowSystem(m_inputSystem.get());

    // The root needs both a scene to live in and a painter. If either failed to load, m_root stays
    // null and later layout and copy-data calls skip it.
    if (haveObjects && havePaint) {
        const plat::WindowId window = m_window;
        objects->SetMinimisedQuery([window] { return plat::IsWindowMinimised(window); });
        // The size was kept by OnSize before any module existed. Both modules must have it before
        // the root's OnLayout; a 1025 by 768 view gets its centre at 512, 384.
        paint->SetViewSize(m_viewWidth, m_viewHeight);
        objects->SetViewCentre(m_viewWidth / 2, m_viewHeight / 2);
        objects->SetViewSize(m_viewWidth, m_viewHeight);
        m_root = root;
        objects->AddObject(root, nullptr);
        plat::StartupTrace("root added");
        if (root) root->OnLayout();
        plat::StartupTrace("root laid out");
        objects->RedrawAll();
    } else {
        delete root;  // nothing took it over
    }

    plat::StartupTrace("engine started");
    // The id is stored before the timer starts, since WindowProc drops timer messages whose id
    // differs from m_timerId.
    m_timerId = g_nextTimerId.fetch_add(1);
    plat::StartTimer(m_window, m_timerId, ENGINE_TICK_MS);
}

// Also runs before StartEngine, when the lookups give null and the stored size is the only effect.
// The order matters: new size, then layout, then redraw.
void CAurelonWnd::Relayout() {
    if (auto* paint = dynamic_cast<PaintModule*>(m_core.FindModule(MODULE_PAINT)))
        paint->SetViewSize(m_viewWidth, m_viewHeight);
    if (auto* objects = dynamic_cast<ObjectModule*>(m_core.FindModule(MODULE_OBJECT))) {
        objects->SetViewCentre(m_viewWidth / 2, m_viewHeight / 2);
        objects->SetViewSize(m_viewWidth, m_viewHeight);
        if (m_root) m_root->OnLayout();
        objects->RedrawAll();
    }
}

void CAurelonWnd::OnEngineTick() { m_core.Tick(); }

void CAurelonWnd::OnSize(uint32_t type, int32_t width, int32_t height) {
    if (type == plat::SIZE_MINIMIZED || width == 0 || height == 0) return;
    // A repeated size would cost a full layout and redraw for nothing.
    if (width == m_viewWidth && height == m_viewHeight) return;
    m_viewWidth = width;
    m_viewHeight = height;
    Relayout();
}

plat::LResult CAurelonWnd::OnCopyData(plat::WParam, plat::LParam record) {
    // The record is passed on as a bare pointer, so the root should copy whatever it needs beyond
    // this call.
    if (m_root) m_root->OnCopyData(reinterpret_cast<const plat::CopyData*>(record));
    return 0;
}

void CAurelonWnd::OnDestroy() {
    m_core.UnloadAll();
    // The scene owned the root, so the pointer is dead after the unload; clearing it keeps later
    // messages from using it.
    m_root = nullptr;
    if (m_timerId) plat::StopTimer(m_window, m_timerId);
}

// Works in two stages: the first switch handles what needs no input module, the second runs only
// when one is loaded.
plat::LResult CAurelonWnd::WindowProc(uint32_t message, plat::WParam wParam, plat::LParam lParam) {
    using namespace plat;
    // Signed halves, because a captured mouse can leave the client area: a low word of 0xFFF6 is x
    // = -10.
    const int32_t x = LowSigned(static_cast<uintptr_t>(lParam));
    const int32_t y = HighSigned(static_cast<uintptr_t>(lParam));
    const auto keys = static_cast<uint32_t>(wParam & 0xFFFF);
    const auto repeat = static_cast<uint32_t>(lParam & 0xFFFF);
    // For key messages lParam splits into two words: 0xC01E0001 gives repeat 1 and flags 0xC01E.
    const auto keyFlags = static_cast<uint32_t>((static_cast<uintptr_t>(lParam) >> 16) & 0xFFFF);
    switch (message) {
    case WM_PAINT: {
        // Only the window's update region is copied; an empty one (a paint sent by hand) copies all.
        const Rect area = BeginPaint(m_window);
        plat::StartupTrace("paint");
        // The rectangle is a local, so its address is good only during this call.
        m_core.SendMessage(MODULE_PAINT, PAINTMSG_REPAINT, area.IsEmpty() ? 0 : reinterpret_cast<intptr_t>(&area), 0);
        return 0;
    }
    case WM_ERASEBKGND:
        // Reports the background as erased, so nothing is wiped before the repaint and the picture
        // doesn't flicker.
        return 1;
    case WM_SIZE:
        // Sizes are unsigned, so the mask undoes the sign extension: a width of 40000 was read as
        // -25536 and becomes 40000 again.
        OnSize(static_cast<uint32_t>(wParam), x & 0xFFFF, y & 0xFFFF);
        return 0;
    case WM_DESTROY:
        OnDestroy();
        return 0;
    case WM_TIMER:
        if (wParam == m_timerId && m_timerId != 0) OnEngineTick();
        return 0;
    case WM_COPYDATA:
        return OnCopyData(wParam, lParam);
    default:
        break;
    }
    InputModule* input = Input();
    if (!input) return DefaultWindowProc(m_window, message, wParam, lParam);
    switch (message) {
    case WM_SETCURSOR:
        input->UpdateCursor();
        // Returns at once, so default handling can't replace the cursor just chosen.
        return 0;
    case WM_MOUSEMOVE:
        input->OnMouseMove(x, y, keys);
        break;
    case WM_LBUTTONDOWN:
        SetFocus(m_window);
        // Capture keeps moves and the release coming when a drag leaves the window.
        SetCapture(m_window);
        input->OnLButtonDown(x, y, keys);
        break;
    case WM_LBUTTONUP:
        ReleaseCapture();
        input->OnLButtonUp(x, y, keys);
        break;
    case WM_LBUTTONDBLCLK:
        input->OnLButtonDblClk(x, y, keys);
        break;
    case WM_RBUTTONDOWN:
        SetCapture(m_window);
        input->OnRButtonDown(x, y, keys);
        break;
    case WM_RBUTTONUP:
        ReleaseCapture();
        input->OnRButtonUp(x, y, keys);
        break;
    case WM_MBUTTONDOWN:
        input->OnMButtonDown(x, y, keys);
        break;
    case WM_MBUTTONUP:
        input->OnMButtonUp(x, y, keys);
        break;
    case WM_MOUSEWHEEL: {
        // The wheel's point is in screen coordinates; the input module takes client points.
        Point p = ScreenToClient(m_window, Point{x, y});
        // The high word of wParam is the signed wheel step: 0xFF88 means -120.
        input->OnMouseWheel(p.x, p.y, static_cast<int16_t>(HighSigned(wParam)), keys);
        break;
    }
    case WM_KEYDOWN:
        input->OnKeyDown(static_cast<uint32_t>(wParam), repeat, keyFlags);
        break;
    case WM_KEYUP:
        input->OnKeyUp(static_cast<uint32_t>(wParam), repeat, keyFlags);
        break;
    case WM_CHAR:
        input->OnChar(static_cast<uint32_t>(wParam), repeat, keyFlags);
        break;
    case WM_KILLFOCUS:
        input->OnKillFocus();
        break;
    default:
        break;
    }
    // Input messages that left the switch by break get the default handling too, after the engine
    // has seen them.
    return DefaultWindowProc(m_window, message, wParam, lParam);
}
