// The scene (module 1002): owns every entity added to it, gives each an object id, finds them
// by id, name and point, delivers their events at once or posted, keeps the draw order and the
// dirty rectangles and hands the paint module a draw list per redraw; runs the timed actions
// and action groups; owns the engine's font renderer. UI thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <vector>
#include "engine/kernel/draw_list.h"
#include "engine/kernel/memory_pool.h"
#include "engine/core/scene_host.h"
#include "engine/core/timed_action.h"
#include "engine/graphics/font_renderer.h"

class PictureEntity;
class SurfaceEntity;
struct PictureInfo;

namespace plat {
class GlyphSource;
}

constexpr uint32_t OBJMSG_DELIVER_POSTED = 1016;       // p1: pooled ObjectEvent copy
constexpr uint32_t OBJMSG_DELIVER_AND_RELEASE = 1019;  // p1: ObjectEvent*, p2: EventReleaseFn or 0 (then delete p1)
constexpr uint32_t OBJMSG_DELIVER_INPUT = 1020;        // p1: input ObjectEvent*, freed by the input module
constexpr uint32_t OBJMSG_REDRAW_ALL = 1030;
constexpr uint32_t INPUTMSG_FREE_EVENT = 1044;

using EventReleaseFn = void (*)(intptr_t, ObjectEvent*, intptr_t);

class ObjectModule : public SceneHost {
public:
    // Glyphs for the font renderer: not owned; null opens the installed fonts (a failure is
    // logged and told in the engine's message box; text then draws nothing).
    explicit ObjectModule(plat::GlyphSource* glyphs = nullptr);
    ~ObjectModule() override;

    bool Init() override;
    void Shutdown() override;
    void Update() override;
    uint32_t GetId() override { return MODULE_OBJECT; }
    const char* GetName() override { return "ObjectModule"; }
    int32_t OnMessage(uint32_t message, intptr_t p1, intptr_t p2) override;
    void ReleaseMessage(const ModuleMessage& m) override;

    void AddObject(SceneEntity* object, SceneEntity* parent) override;
    virtual SceneEntity* CreateEntity(SceneEntity* parent);
    virtual PictureEntity* CreatePicture(const PictureInfo* info, SceneEntity* parent);
    // background is a COLORREF (0xff00ff: transparent).
    virtual SurfaceEntity* CreateSurface(int32_t width, int32_t height, uint32_t background, SceneEntity* parent);
    // Deletes the object (cancelling its actions first, also for an unknown id). An object
    // must not remove itself from inside its own handler (post the removal instead).
    virtual void RemoveObject(uint32_t id);
    // (x, y) in window coordinates; null when nothing input-enabled is there.
    virtual SceneEntity* HitTest(int32_t x, int32_t y);
    virtual uint32_t FindFocusTarget(uint32_t id);
    virtual SceneEntity* FindObjectByName(const char* name);
    virtual SceneEntity* FindObject(uint32_t id);
    virtual void SetViewSize(int32_t width, int32_t height);
    virtual void SetViewCentre(int32_t x, int32_t y);
    virtual void RedrawAll();
    double GetTopDepth(uint32_t layer) override;
    virtual int32_t GetDrawIndex(uint32_t id);
    virtual bool IsDrawOrderSorted();
    virtual void SetHitDepthFloor(double depth) { m_hitDepthFloor = depth; }
    virtual void SetFullRedraw(bool on) { m_fullRedraw = on; }
    // Zeroed records with a new id; null before Init and after Shutdown.
    virtual TimedAction* AllocAction();
    virtual ActionGroup* AllocGroup();
    virtual void InvalidateObject(SceneEntity* entity);
    // The target's HandleEvent answer; 0 when there is no such object.
    virtual uint32_t DeliverEvent(const ObjectEvent* event);
    // Delivers a copy at the start of the next Update; answers 1.
    virtual uint32_t PostEventCopy(const ObjectEvent* event);
    virtual uint32_t DeliverForAnswer(const ObjectEvent* event);

    size_t GetObjectCount() const { return m_byId.size(); }
    // Every object in creation order; fn must not add or remove objects.
    void ForEachObject(const std::function<void(SceneEntity*)>& fn) const;
    uint32_t CountPendingActions() const;
    EntityRect GetViewRect() const { return m_view; }
    FontRenderer* GetFontRenderer() { return &m_fontRenderer; }
    // How the scene learns that the main window is minimised (no drawing then).
    void SetMinimisedQuery(std::function<bool()> query) { m_isMinimised = std::move(query); }

    // Scene coordinates; merged into the dirty list as the redraw rules say.
    void AddDirtyRect(const EntityRect& r);
    const std::vector<EntityRect>& GetDirtyRects() const { return m_dirty; }
    // Sends a draw list of the dirty rectangles to the paint module (when there are any).
    void Redraw();

    // Timed actions and groups (the posted messages 1023-1029 call these).
    void AddAction(TimedAction* action);
    void BeginGroup(ActionGroup* group);
    void NextGroup(ActionGroup* group);
    void EndGroup();
    void CancelAction(uint64_t id);
    void CancelGroup(ActionGroup* group);
    void CancelObjectActions(uint32_t objectId);
    // At once, unlike the posted cancels: the action with that id, or every one whose target has
    // that id, never ticks nor notifies again, even later in this update; an action whose posted
    // add has not arrived yet (in this module's ring or the core's queue) is cancelled too.
    void CancelActionNow(uint64_t id);
    void CancelObjectActionsNow(uint32_t objectId);
    void RunActions();

    // Objects removed while a handler or tick function runs are out of the scene at once and
    // destroyed when the outermost one returns; this counts the handlers running.
    class DeliveryScope {
    public:
        explicit DeliveryScope(ObjectModule* m) : m_module(m) { ++m->m_deliveryDepth; }
        ~DeliveryScope() {
            if (--m_module->m_deliveryDepth == 0) m_module->DestroyDoomed();
        }
        DeliveryScope(const DeliveryScope&) = delete;
        DeliveryScope& operator=(const DeliveryScope&) = delete;

    private:
        ObjectModule* m_module;
    };

private:
    void DestroyDoomed();
    // Marks done every action, listed or on its way, that which(action, key) picks.
    void CancelActionsNow(bool (*which)(const TimedAction&, uint64_t), uint64_t key);

    struct SceneNode {
        SceneEntity* object = nullptr;
        EntityGeometry copy;
        bool inDrawOrder = false;
        std::list<SceneNode*>::iterator insertPos;
        std::list<SceneNode*>::iterator drawPos;
    };

    EntityRect GetBounds(const EntityGeometry& g) const;
    void InsertDrawOrder(SceneNode* node);
    void RemoveDrawOrder(SceneNode* node);
    void DestroyNode(SceneNode* node);
    void Recull();
    void DeleteAllObjects();
    SceneNode* FindNode(uint32_t id) const;

    bool IsStepReady(const ActionGroup* g) const;
    void FinishAction(TimedAction* a, bool notified);
    void StepDone(ActionGroup* g);
    void ReleaseStep(ActionGroup* g);
    void FreeGroup(ActionGroup* g);
    void UnlinkSubgroup(ActionGroup* g);

    std::list<SceneNode*> m_nodes;  // insertion order
    uint32_t m_idCounter = 0;
    std::map<uint32_t, SceneNode*> m_byId;
    std::list<SceneNode*> m_drawOrder;  // back to front
    EngineLock m_sceneLock;
    std::unique_ptr<MemoryPool> m_eventPool;
    std::unique_ptr<MemoryPool> m_itemPool;
    std::unique_ptr<MemoryPool> m_groupPool;
    std::unique_ptr<MemoryPool> m_actionPool;
    int32_t m_viewX = 0, m_viewY = 0;
    EntityRect m_view;
    std::vector<EntityRect> m_dirty;
    FontRenderer m_fontRenderer;
    bool m_fullRedraw = false;
    uint64_t m_actionIdCounter = 0;
    ActionGroup* m_openGroup = nullptr;
    TimedAction* m_actionHead = nullptr;
    TimedAction* m_actionLast = nullptr;
    double m_hitDepthFloor = -9999999.99999;
    std::function<bool()> m_isMinimised;
    int m_deliveryDepth = 0;
    std::vector<SceneEntity*> m_doomed;
};
