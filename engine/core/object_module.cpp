/*
 * Holds the scene's objects and turns changes to them into draw lists for the paint module. A node
 * per object sits in a creation list and an id index, and also in a sorted draw order while the
 * object is active, shown and inside the view. Changes collect as dirty rectangles in scene
 * coordinates; Redraw turns these and the draw order into one list in view coordinates. Requests
 * and events come in through OnMessage, and posted events are pool copies that return there later.
 * Init must run before events can be posted or a list built, as both need its pools.
 */
#include "engine/core/object_module.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "engine/kernel/engine_log.h"
#include "engine/kernel/game_core.h"
#include "engine/core/picture_entity.h"
#include "engine/core/scene_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/graphics/placement_geometry.h"

namespace {

constexpr uint32_t kBlocksPerChunk = 64;

// The right and bottom edges lie outside the rectangle, so equal edges already mean empty.
bool IsEmpty(const EntityRect& r) { return r.left >= r.right || r.top >= r.bottom; }

// The overlap of two rectangles; false (and an empty result) when they do not meet.
bool Intersect(const EntityRect& a, const EntityRect& b, EntityRect* out) {
    // Built in a local because out may be one of the inputs, as in GetBounds. Rectangles that only
    // touch do not meet: {0,0,10,10} and {10,0,20,10} give {10,0,10,10}, which is empty.
    EntityRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    if (IsEmpty(r)) {
        *out = EntityRect{};
        return false;
    }
    *out = r;
    return true;
}

// The smallest rectangle around both. An empty one is left out, otherwise its zeros would stretch
// the result to the origin: {0,0,0,0} with {50,50,60,60} gives {50,50,60,60}, not {0,0,60,60}.
EntityRect Union(const EntityRect& a, const EntityRect& b) {
    if (IsEmpty(a)) return b;
    if (IsEmpty(b)) return a;
    return EntityRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                      std::max(a.bottom, b.bottom)};
}

bool Same(const EntityRect& a, const EntityRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Does (layer, depth, id) a come after b in the draw order.
bool DrawsAfter(uint32_t la, double za, uint32_t ia, uint32_t lb, double zb, uint32_t ib) {
    if (la != lb) return la > lb;
    if (za != zb) return za > zb;
    // Ids differ between objects, so two objects of equal layer and depth still have a fixed
    // order: the later created one draws on top.
    return ia > ib;
}

// A notification's block is its receiver's to free; one that reaches no receiver is freed here.
void FreeUndeliveredNotify(const ObjectEvent& ev) {
    if (ev.code == EVT_NOTIFY || ev.code == EVT_NOTIFY_2) std::free(reinterpret_cast<void*>(ev.p1));
}

// Holds the scene lock for a block and gives it back on every way out, early returns included.
// Copying is off because a copy would unlock a second time.
class SceneLockScope {
public:
    explicit SceneLockScope(EngineLock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~SceneLockScope() { m_lock.Unlock(); }
    SceneLockScope(const SceneLockScope&) = delete;
    SceneLockScope& operator=(const SceneLockScope&) = delete;

private:
    EngineLock& m_lock;
};

}  // namespace

// A renderer that fails to start is logged and shown to the user, but construction goes on and the
// module exists without a working font.
ObjectModule::ObjectModule(plat::GlyphSource* glyphs) {
    if (m_fontRenderer.Init(glyphs) != 0) {
        WriteDailyLog("%s", "字体创建错误，m_hBitmap==NULL||m_data==NULL");
        const std::string text = "字体创建 由于以下错误而失败: " + m_fontRenderer.GetInitError();
        ShowEngineMessageBox(text.c_str(), "错误");
    }
}

ObjectModule::~ObjectModule() {
    // Objects left when the module was never shut down are still ours.
    m_actionHead = m_actionLast = nullptr;
    m_openGroup = nullptr;
    // With the action list cleared above, the removals find no actions to cancel. Objects removed
    // while the delivery depth is above 0 only move to m_doomed, so the depth is set to 0 and that
    // list emptied afterwards.
    DeleteAllObjects();
    m_deliveryDepth = 0;
    DestroyDoomed();
    // Comes last because surfaces are created with a pointer to this renderer and may use it until
    // they are deleted.
    m_fontRenderer.Release();
}

bool ObjectModule::Init() {
    m_eventPool = std::make_unique<MemoryPool>(sizeof(ObjectEvent), kBlocksPerChunk);
    m_itemPool = std::make_unique<MemoryPool>(sizeof(DrawListItem), kBlocksPerChunk);
    m_groupPool = std::make_unique<MemoryPool>(sizeof(ActionGroup), kBlocksPerChunk);
    m_actionPool = std::make_unique<MemoryPool>(sizeof(TimedAction), kBlocksPerChunk);
    return true;
}

// From here on PostEventCopy and Redraw return early, as their pools are gone.
void ObjectModule::Shutdown() {
    // The records live in the pools; no notify events are delivered now.
    m_actionHead = m_actionLast = nullptr;
    m_openGroup = nullptr;
    m_eventPool.reset();
    m_itemPool.reset();
    m_groupPool.reset();
    m_actionPool.reset();
    DeleteAllObjects();
}

void ObjectModule::DeleteAllObjects() {
    // Runs over the whole list before the first object goes, so components are dropped while every
    // object still exists.
    for (SceneNode* node : m_nodes) node->object->RemoveAllComponents();
    while (!m_nodes.empty()) {
        const uint32_t id = m_nodes.front()->object->GetId();
        const size_t before = m_nodes.size();
        RemoveObject(id);
        // An unchanged count means RemoveObject found no node under that id. Without the direct
        // removal below, the loop would meet the same front node for ever.
        if (m_nodes.size() == before) {
            // An object whose id does not lead back to its node: take it out directly.
            SceneNode* node = m_nodes.front();
            m_nodes.pop_front();
            for (auto it = m_byId.begin(); it != m_byId.end(); ++it)
                if (it->second == node) {
                    m_byId.erase(it);
                    break;
                }
            DestroyNode(node);
        }
    }
}

// Messages come first and timed actions second, so what either changes is already in the dirty
// area when the draw list is built.
void ObjectModule::Update() {
    ProcessMessages();
    RunActions();
    Redraw();
}

int32_t ObjectModule::OnMessage(uint32_t message, intptr_t p1, intptr_t p2) {
    switch (message) {
    case OBJMSG_REMOVE_OBJECT: {
        // A posted removal may land after the object already went: the pointer is only
        // followed when it is still one of the scene's objects.
        auto* object = reinterpret_cast<SceneEntity*>(p1);
        for (SceneNode* node : m_nodes)
            if (node->object == object) {
                RemoveObject(object->GetId());
                // The loop has to end here: RemoveObject has erased the list element it stands on.
                break;
            }
        return 0;
    }
    case OBJMSG_DELIVER_POSTED: {
        auto* copy = reinterpret_cast<ObjectEvent*>(p1);
        // The target is looked up now, not when the event was posted, since it may have been
        // removed while the message waited.
        if (FindObject(copy->target))
            DeliverEvent(copy);
        else
            FreeUndeliveredNotify(*copy);
        if (m_eventPool) m_eventPool->Free(copy);
        return 1;
    }
    case OBJMSG_SEND_EVENT:
        // Delivered at once and answered with the handler's result; the event stays the sender's.
        return static_cast<int32_t>(DeliverEvent(reinterpret_cast<const ObjectEvent*>(p1)));
    case OBJMSG_POST_EVENT:
        return static_cast<int32_t>(PostEventCopy(reinterpret_cast<const ObjectEvent*>(p1)));
    case OBJMSG_DELIVER_AND_RELEASE: {
        auto* ev = reinterpret_cast<ObjectEvent*>(p1);
        DeliverEvent(ev);
        // The event belongs to the message. A function in p2 releases it; without one it must have
        // come from new.
        if (p2)
            reinterpret_cast<EventReleaseFn>(p2)(0, ev, 0);
        else
            delete ev;
        return 0;
    }
    case OBJMSG_DELIVER_INPUT:
        // The record lives in the input module's pool: once that module is gone, so is it.
        if (!FindModule(MODULE_INPUT)) return 0;
        DeliverEvent(reinterpret_cast<const ObjectEvent*>(p1));
        // Posted only after the handler has returned, because the handler reads the record that
        // this message gives back.
        PostMessage(MODULE_INPUT, INPUTMSG_FREE_EVENT, p1, 0);
        return 0;
    case OBJMSG_INVALIDATE:
        InvalidateObject(reinterpret_cast<SceneEntity*>(p1));
        return 0;
    case OBJMSG_ADD_ACTION:
        AddAction(reinterpret_cast<TimedAction*>(p1));
        return 0;
    case OBJMSG_BEGIN_GROUP:
        BeginGroup(reinterpret_cast<ActionGroup*>(p1));
        return 0;
    case OBJMSG_NEXT_GROUP:
        NextGroup(reinterpret_cast<ActionGroup*>(p1));
        return 0;
    case OBJMSG_END_GROUP:
        EndGroup();
        return 0;
    case OBJMSG_CANCEL_ACTION:
        CancelAction(static_cast<uint64_t>(p1));
        return 0;
    case OBJMSG_CANCEL_GROUP:
        CancelGroup(reinterpret_cast<ActionGroup*>(p1));
        return 0;
    case OBJMSG_CANCEL_OBJECT_ACTIONS:
        CancelObjectActions(static_cast<uint32_t>(p1));
        return 0;
    case OBJMSG_REDRAW_ALL:
        RedrawAll();
        return 0;
    default:
        return 0;
    }
}

// Gives up what an undelivered message carries, without running it. Each case must match the way
// the sender allocated the payload; messages not listed here carry nothing to free.
void ObjectModule::ReleaseMessage(const ModuleMessage& m) {
    void* p = reinterpret_cast<void*>(m.p1);
    switch (m.message) {
    case OBJMSG_DELIVER_POSTED:
        FreeUndeliveredNotify(*static_cast<const ObjectEvent*>(p));
        if (m_eventPool) m_eventPool->Free(p);
        break;
    case OBJMSG_ADD_ACTION:
        if (m_actionPool) m_actionPool->Free(p);
        break;
    case OBJMSG_BEGIN_GROUP:
    case OBJMSG_NEXT_GROUP:
        if (m_groupPool) m_groupPool->Free(p);
        break;
    case OBJMSG_DELIVER_AND_RELEASE:
        if (m.p2)
            reinterpret_cast<EventReleaseFn>(m.p2)(0, static_cast<ObjectEvent*>(p), 0);
        else
            delete static_cast<ObjectEvent*>(p);
        break;
    case OBJMSG_DELIVER_INPUT:
        // The input module owns the event, delivered or not.
        PostMessage(MODULE_INPUT, INPUTMSG_FREE_EVENT, m.p1, 0);
        break;
    default:
        break;
    }
}

EntityRect ObjectModule::GetBounds(const EntityGeometry& g) const {
    EntityRect r = GetTransformedBounds(g);
    // The result can be ignored: when the clip misses the entity, r becomes empty, so the entity
    // adds no dirty area and stays out of the draw order.
    if (g.flags & EF_CLIP_RECT) Intersect(r, g.clip, &r);
    return r;
}

ObjectModule::SceneNode* ObjectModule::FindNode(uint32_t id) const {
    auto it = m_byId.find(id);
    return it == m_byId.end() ? nullptr : it->second;
}

// Takes ownership of the object and gives it the next id. Ids start at 1 if the counter starts at
// 0, and are not reused.
void ObjectModule::AddObject(SceneEntity* object, SceneEntity* parent) {
    if (!object) return;
    auto* node = new SceneNode;
    const uint32_t id = ++m_idCounter;
    object->Attach(GetCore(), id);
    // Later objects start above earlier ones in the same layer: id 1 gets depth -9999, id 2 gets
    // -9998.
    object->SetZ(id - 10000.0);
    node->object = object;
    object->GetGeometry(&node->copy);
    m_nodes.push_back(node);
    // The kept position lets RemoveObject erase the node without searching the list.
    node->insertPos = std::prev(m_nodes.end());
    m_byId[id] = node;
    if (object->IsActive() && object->IsShown()) {
        EntityRect visible;
        if (Intersect(GetBounds(node->copy), m_view, &visible)) {
            SceneLockScope lock(m_sceneLock);
            AddDirtyRect(visible);
            InsertDrawOrder(node);
        }
    }
    // The link goes to the parent's own GetParent(), not to the parent passed in; when that is
    // null the object is left unlinked.
    if (parent && parent->GetParent()) object->SetParent(parent->GetParent());
    // Called last, so that the object can already be found by its id and has its parent.
    object->OnCreate();
}

SceneEntity* ObjectModule::CreateEntity(SceneEntity* parent) {
    auto* e = new SceneEntity;
    AddObject(e, parent);
    return e;
}

PictureEntity* ObjectModule::CreatePicture(const PictureInfo* info, SceneEntity* parent) {
    auto* p = new PictureEntity;
    // Set before AddObject, which takes the geometry and the first dirty rectangle from the entity
    // as it is then.
    p->SetPicture(info, true);
    AddObject(p, parent);
    return p;
}

SurfaceEntity* ObjectModule::CreateSurface(int32_t width, int32_t height, uint32_t background, SceneEntity* parent) {
    auto* s = new SurfaceEntity;
    s->Create(width, height, background, &m_fontRenderer);
    AddObject(s, parent);
    return s;
}

// Pending actions are cancelled first, even for an id that has no object. The node leaves both
// indexes before it is destroyed, so nothing run by the destructor can find it there.
void ObjectModule::RemoveObject(uint32_t id) {
    CancelObjectActions(id);
    SceneNode* node = FindNode(id);
    if (!node) return;
    m_byId.erase(id);
    m_nodes.erase(node->insertPos);
    DestroyNode(node);
}

void ObjectModule::DestroyNode(SceneNode* node) {
    {
        // The lock covers only the dirty area and the draw order; it is released before the
        // entity's destructor runs.
        SceneLockScope lock(m_sceneLock);
        SceneEntity* o = node->object;
        if (o->IsActive() && o->IsShown()) {
            EntityGeometry g;
            o->GetGeometry(&g);
            AddDirtyRect(GetBounds(g));
        }
        RemoveDrawOrder(node);
    }
    // The destructor may remove components through this module; the node is already out.
    // While a handler runs, the object it was called on (or its caller) may be the one
    // removed: it leaves the scene now and is destroyed once every handler has returned.
    if (m_deliveryDepth > 0)
        m_doomed.push_back(node->object);
    else
        delete node->object;
    delete node;
}

void ObjectModule::DestroyDoomed() {
    while (!m_doomed.empty()) {
        std::vector<SceneEntity*> doomed;
        // The batch is moved out first, so a destructor that dooms further objects does not change
        // the vector being walked; the outer loop then takes those too.
        doomed.swap(m_doomed);
        for (SceneEntity* object : doomed) delete object;
    }
}

SceneEntity* ObjectModule::FindObject(uint32_t id) {
    SceneNode* node = FindNode(id);
    return node ? node->object : nullptr;
}

// fn must not remove the object it is given, since the loop still needs that list element to step
// on.
void ObjectModule::ForEachObject(const std::function<void(SceneEntity*)>& fn) const {
    for (SceneNode* node : m_nodes) fn(node->object);
}

// The first match in creation order wins; objects without a name are passed over.
SceneEntity* ObjectModule::FindObjectByName(const char* name) {
    if (!name) return nullptr;
    for (SceneNode* node : m_nodes) {
        const char* n = node->object->GetName();
        if (n && std::strcmp(n, name) == 0) return node->object;
    }
    return nullptr;
}

// Climbs from the object through its owners to the first focusable one; 0 when there is none or
// the id is unknown.
uint32_t ObjectModule::FindFocusTarget(uint32_t id) {
    SceneEntity* o = FindObject(id);
    // The owner chain is finite unless links form a loop; stop after every object was seen.
    for (size_t steps = 0; o && steps <= m_byId.size(); ++steps) {
        if (o->IsFocusable()) return o->GetId();
        o = o->GetOwner();
    }
    return 0;
}

SceneEntity* ObjectModule::HitTest(int32_t x, int32_t y) {
    SceneLockScope lock(m_sceneLock);
    // The point comes in view coordinates and is moved into the scene: with the view's left edge
    // at -400, x 10 becomes -390.
    const int32_t sx = x + m_view.left, sy = y + m_view.top;
    SceneEntity* best = nullptr;
    uint32_t bestLayer = 0;
    double bestDepth = m_hitDepthFloor;
    for (SceneNode* node : m_drawOrder) {
        SceneEntity* o = node->object;
        if (!o->IsInputEnabled() || o->IsHitTransparent() || !o->HitTest(sx, sy)) continue;
        const uint32_t layer = o->GetLayer();
        const double depth = o->GetZ();
        // The higher layer wins, then the greater depth. In layer 0 an object must also lie above
        // m_hitDepthFloor, while any higher layer beats the starting values whatever its depth.
        if (layer > bestLayer || (layer == bestLayer && depth > bestDepth)) {
            best = o;
            bestLayer = layer;
            bestDepth = depth;
        }
    }
    return best;
}

// Searches from the back past everything that draws after the node, so a new topmost object is
// placed after one comparison. The callers hold the scene lock, and the node must not be in the
// list yet.
void ObjectModule::InsertDrawOrder(SceneNode* node) {
    SceneEntity* o = node->object;
    const uint32_t layer = o->GetLayer();
    const double depth = o->GetZ();
    const uint32_t id = o->GetId();
    auto it = m_drawOrder.end();
    while (it != m_drawOrder.begin()) {
        SceneEntity* other = (*std::prev(it))->object;
        if (!DrawsAfter(other->GetLayer(), other->GetZ(), other->GetId(), layer, depth, id)) break;
        --it;
    }
    node->drawPos = m_drawOrder.insert(it, node);
    node->inDrawOrder = true;
}

void ObjectModule::RemoveDrawOrder(SceneNode* node) {
    // Makes a second removal harmless; drawPos is only valid while the flag is set.
    if (!node->inDrawOrder) return;
    m_drawOrder.erase(node->drawPos);
    node->inDrawOrder = false;
}

// Must be called with a live object, since its id is read before the lookup. Objects not added to
// the scene, or whose id leads to another object, are ignored.
void ObjectModule::InvalidateObject(SceneEntity* entity) {
    if (!entity) return;
    SceneNode* node = FindNode(entity->GetId());
    if (!node || node->object != entity) return;
    SceneLockScope lock(m_sceneLock);
    EntityGeometry now;
    entity->GetGeometry(&now);
    const EntityRect bounds = GetBounds(now);
    // node->copy is the geometry from the last update. If the entity has moved since, its old
    // place must be repainted too, so this has to happen before the copy is overwritten.
    if (!IsSameTransform(node->copy, now)) AddDirtyRect(GetBounds(node->copy));
    AddDirtyRect(bounds);
    node->copy = now;
    EntityRect visible;
    // Taken out and put back even when it stays visible, because its layer or depth may have
    // changed.
    RemoveDrawOrder(node);
    if (entity->IsActive() && entity->IsShown() && Intersect(bounds, m_view, &visible)) InsertDrawOrder(node);
}

// Clips the rectangle to the view and merges it into an entry where that is simple, which keeps
// the list short.
void ObjectModule::AddDirtyRect(const EntityRect& rect) {
    EntityRect r;
    if (!Intersect(rect, m_view, &r)) return;
    for (EntityRect& e : m_dirty) {
        const EntityRect u = Union(r, e);
        if (Same(u, r)) {
            e = r;
            return;
        }
        if (Same(u, e)) return;
        // Equal sides in one direction let both become one rectangle, even across a gap:
        // {0,0,10,10} and {0,50,10,60} become {0,0,10,60}, and the space between is repainted as
        // well.
        if ((r.left == e.left && r.right == e.right) || (r.top == e.top && r.bottom == e.bottom)) {
            e = u;
            return;
        }
    }
    m_dirty.push_back(r);
}

void ObjectModule::Redraw() {
    if (m_dirty.empty() || !m_itemPool) return;
    // The dirty area is kept while minimised, so it is drawn by the first Redraw after that.
    if (m_isMinimised && m_isMinimised()) return;
    if (!FindModule(MODULE_PAINT)) {
        // Nobody draws: no list is built, and the area is not kept for later.
        m_dirty.clear();
        return;
    }
    // Passed to the paint module at the end together with its rectangles and items; nothing here
    // frees it.
    auto* list = new DrawList;
    {
        SceneLockScope lock(m_sceneLock);
        list->viewX = m_viewX;
        list->viewY = m_viewY;
        // The items come from this pool and not from new, so the list carries the pool they belong
        // to.
        list->itemPool = m_itemPool.get();
        DrawListItem** tail = &list->first;
        auto append = [&](PictureHandle* picture, const EntityGeometry& g) {
            auto* item = new (m_itemPool->Alloc(sizeof(DrawListItem))) DrawListItem;
            item->geometry = g;
            item->geometry.x -= m_view.left;
            item->geometry.y -= m_view.top;
            item->picture = picture;
            *tail = item;
            // The tail moves to the new item's link, so items follow the draw order, from the
            // bottom object to the top one.
            tail = &item->next;
        };
        if (!m_fullRedraw) {
            list->rectCount = static_cast<int32_t>(m_dirty.size());
            list->rects = new EntityRect[m_dirty.size()];
            for (size_t i = 0; i < m_dirty.size(); ++i) {
                const EntityRect& d = m_dirty[i];
                list->rects[i] =
                    EntityRect{d.left - m_view.left, d.top - m_view.top, d.right - m_view.left, d.bottom - m_view.top};
            }
            // An unrotated object away from every dirty rectangle is passed over on one test.
            EntityRect hull{};
            // One rectangle around all dirty ones: an object that misses it misses each of them.
            for (const EntityRect& d : m_dirty) hull = Union(hull, d);
            for (SceneNode* node : m_drawOrder) {
                SceneEntity* o = node->object;
                PictureHandle* picture = o->GetPicture();
                if (!picture) continue;
                EntityGeometry g;
                o->GetGeometry(&g);
                const EntityRect bounds = GetTransformedBounds(g);
                EntityRect meet;
                if (g.angle == 0.0 && !Intersect(bounds, hull, &meet)) continue;
                // A rotated object is tested by its real shape, not by its bounds. The break keeps
                // an object that meets several rectangles from being listed twice.
                for (const EntityRect& d : m_dirty)
                    if (g.angle == 0.0 ? Intersect(bounds, d, &meet) : HitTestObject(d, g, bounds)) {
                        append(picture, g);
                        break;
                    }
            }
        } else {
            // A full redraw ignores the single dirty rectangles and lists every picture in the
            // draw order under one rectangle of the view's size.
            list->rectCount = 1;
            list->rects = new EntityRect[1];
            list->rects[0] = EntityRect{0, 0, m_view.right - m_view.left, m_view.bottom - m_view.top};
            for (SceneNode* node : m_drawOrder) {
                SceneEntity* o = node->object;
                if (PictureHandle* picture = o->GetPicture()) {
                    EntityGeometry g;
                    o->GetGeometry(&g);
                    append(picture, g);
                }
            }
        }
        m_dirty.clear();
    }
    SendMessage(MODULE_PAINT, PAINTMSG_RENDER, reinterpret_cast<intptr_t>(list), 0);
}

void ObjectModule::RedrawAll() {
    AddDirtyRect(m_view);
    Redraw();
}

void ObjectModule::SetViewSize(int32_t width, int32_t height) {
    // Keeps the centre and rounds the left half up: around centre 400, width 800 gives 0 to 800
    // and width 801 gives -1 to 800.
    m_view.left = m_viewX - (width + 1) / 2;
    m_view.right = m_view.left + width;
    m_view.top = m_viewY - (height + 1) / 2;
    m_view.bottom = m_view.top + height;
    Recull();
}

void ObjectModule::SetViewCentre(int32_t x, int32_t y) {
    // The edges move by the same distance as the centre, so the view keeps its size. The distance
    // must be taken before the old centre is overwritten.
    const int32_t dx = x - m_viewX, dy = y - m_viewY;
    m_view.left += dx;
    m_view.right += dx;
    m_view.top += dy;
    m_view.bottom += dy;
    m_viewX = x;
    m_viewY = y;
    Recull();
}

void ObjectModule::Recull() {
    SceneLockScope lock(m_sceneLock);
    // The flags go down before the list is cleared, because clearing makes every stored drawPos
    // invalid.
    for (SceneNode* node : m_drawOrder) node->inDrawOrder = false;
    m_drawOrder.clear();
    for (auto& [id, node] : m_byId) {
        SceneEntity* o = node->object;
        o->GetGeometry(&node->copy);
        EntityRect visible;
        if (o->IsActive() && o->IsShown() && Intersect(GetBounds(node->copy), m_view, &visible)) {
            InsertDrawOrder(node);
            AddDirtyRect(visible);
        }
    }
}

double ObjectModule::GetTopDepth(uint32_t layer) {
    // The search starts at 0, so a layer that is empty or has only negative depths answers 0.
    double top = 0.0;
    for (SceneNode* node : m_nodes)
        if (node->object->GetLayer() == layer) top = std::max(top, node->object->GetZ());
    return top;
}

int32_t ObjectModule::GetDrawIndex(uint32_t id) {
    int32_t index = -1;
    for (SceneNode* node : m_drawOrder) {
        if (node->object->GetId() == id) break;
        ++index;
    }
    return index;
}

bool ObjectModule::IsDrawOrderSorted() {
    uint32_t layer = 0;
    double depth = -9999999.0;
    for (SceneNode* node : m_drawOrder) {
        // Checks the geometry copies, not the live entities. Equal neighbours pass, and ids are
        // not compared.
        const EntityGeometry& g = node->copy;
        if (g.layer < layer || (g.layer == layer && g.z < depth)) return false;
        layer = g.layer;
        depth = g.z;
    }
    return true;
}

// Answers 0 for a null event or a target that is gone, otherwise the handler's result. The scope
// lasts for the whole call, so a target that removes itself is not deleted before its handler
// returns.
uint32_t ObjectModule::DeliverEvent(const ObjectEvent* event) {
    if (!event) return 0;
    SceneEntity* target = FindObject(event->target);
    if (!target) return 0;
    DeliveryScope scope(this);
    return target->HandleEvent(event);
}

uint32_t ObjectModule::DeliverForAnswer(const ObjectEvent* event) {
    if (!event) return 0;
    SceneEntity* target = FindObject(event->target);
    if (!target) return 0;
    DeliveryScope scope(this);
    return target->AnswerEvent(event);
}

// Answers 1 in every case, so the result does not tell whether the event was queued. The copy lets
// the caller drop its own event at once; it goes back to the pool after delivery or in
// ReleaseMessage.
uint32_t ObjectModule::PostEventCopy(const ObjectEvent* event) {
    if (!event || !m_eventPool) return 1;
    auto* copy = new (m_eventPool->Alloc(sizeof(ObjectEvent))) ObjectEvent(*event);
    PostMessage(MODULE_OBJECT, OBJMSG_DELIVER_POSTED, reinterpret_cast<intptr_t>(copy), 0);
    return 1;
}
