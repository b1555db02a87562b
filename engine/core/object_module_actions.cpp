// ObjectModule: timed actions and action groups.
#include <new>

#include "engine/core/object_module.h"
#include "engine/core/scene_entity.h"
#include "engine/kernel/game_core.h"

// The record is built in pool memory, so it goes back through the pool and must not be deleted.
// Actions and groups share one id counter, raised before use, so 0 never names a record.
TimedAction* ObjectModule::AllocAction() {
    if (!m_actionPool) return nullptr;
    auto* a = new (m_actionPool->Alloc(sizeof(TimedAction))) TimedAction;
    a->id = ++m_actionIdCounter;
    return a;
}

ActionGroup* ObjectModule::AllocGroup() {
    if (!m_groupPool) return nullptr;
    auto* g = new (m_groupPool->Alloc(sizeof(ActionGroup))) ActionGroup;
    g->id = ++m_actionIdCounter;
    return g;
}

uint32_t ObjectModule::CountPendingActions() const {
    uint32_t n = 0;
    for (const TimedAction* a = m_actionHead; a; a = a->next)
        if (!a->done) ++n;
    return n;
}

// A step may run only when neither it nor a group around it has an earlier step left. The first
// step of a subgroup opened inside step two therefore still waits until step one is done.
bool ObjectModule::IsStepReady(const ActionGroup* g) const {
    for (; g; g = g->enclosing)
        if (g->previous) return false;
    return true;
}

void ObjectModule::AddAction(TimedAction* a) {
    if (!a || !m_actionPool) return;
    // The target is found again by its id: an object removed after the action was posted is
    // never handed to the tick function; such an action finishes as cancelled.
    a->target = a->targetId ? FindObject(a->targetId) : nullptr;
    // An action marked here is still listed and counted in its group, so RunActions can lower that
    // count again and the step can end.
    if (a->targetId && !a->target) a->done = 1;
    a->next = nullptr;
    if (m_actionLast)
        m_actionLast->next = a;
    else
        m_actionHead = a;
    m_actionLast = a;
    a->group = m_openGroup;
    if (m_openGroup) {
        ++m_openGroup->pending;
        if (!IsStepReady(m_openGroup)) a->waiting = 1;
    }
}

void ObjectModule::BeginGroup(ActionGroup* g) {
    if (!g || !m_groupPool) return;
    g->nextSibling = nullptr;
    g->firstSub = nullptr;
    // Inside an open group the new one counts as a single pending item, however many steps follow,
    // and joins the end of the list of subgroups.
    if (m_openGroup) {
        g->enclosing = m_openGroup;
        ++m_openGroup->pending;
        ActionGroup** link = &m_openGroup->firstSub;
        while (*link) link = &(*link)->nextSibling;
        *link = g;
    } else {
        g->enclosing = nullptr;
    }
    m_openGroup = g;
    g->previous = nullptr;
    g->pending = 0;
}

void ObjectModule::UnlinkSubgroup(ActionGroup* g) {
    if (!g->enclosing) return;
    for (ActionGroup** link = &g->enclosing->firstSub; *link; link = &(*link)->nextSibling)
        if (*link == g) {
            *link = g->nextSibling;
            g->nextSibling = nullptr;
            return;
        }
}

void ObjectModule::FreeGroup(ActionGroup* g) {
    if (m_groupPool) m_groupPool->Free(g);
}

void ObjectModule::NextGroup(ActionGroup* g) {
    if (!g || !m_groupPool) return;
    ActionGroup* open = m_openGroup;
    if (!open) {
        PostMessage(MODULE_ERROR_SINK, ERRMSG_MODULE_FAULT,
                    reinterpret_cast<intptr_t>("can't NextGroup without BeginGroup!"), 0);
        FreeGroup(g);  // posted records are ours; nobody else would free it
        return;
    }
    if (open->pending == 0) {
        // An empty step: g takes its place, links and id included.
        if (open->previous) open->previous->next = g;
        *g = *open;
        if (!open->previous && open->enclosing)
            for (ActionGroup** link = &open->enclosing->firstSub; *link; link = &(*link)->nextSibling)
                if (*link == open) {
                    *link = g;
                    break;
                }
        FreeGroup(open);
    } else {
        open->next = g;
        g->previous = open;
        g->enclosing = open->enclosing;
        g->next = nullptr;
        g->firstSub = nullptr;
        g->nextSibling = nullptr;
    }
    m_openGroup = g;
    g->pending = 0;
}

void ObjectModule::EndGroup() {
    ActionGroup* open = m_openGroup;
    if (!open) {
        PostMessage(MODULE_ERROR_SINK, ERRMSG_MODULE_FAULT,
                    reinterpret_cast<intptr_t>("can't EndGroup without BeginGroup!"), 0);
        return;
    }
    m_openGroup = open->enclosing;
    if (open->pending > 0) return;
    if (!open->previous) {
        // A group to which nothing was added ends at once, so the count from BeginGroup is taken
        // back; otherwise the enclosing group would wait for it forever.
        if (open->enclosing) {
            --open->enclosing->pending;
            UnlinkSubgroup(open);
        }
    } else {
        open->previous->next = nullptr;
    }
    FreeGroup(open);
}

// A subgroup list holds the current first step of each sequence, so a nested sequence starts with
// that step while its later ones keep waiting.
void ObjectModule::ReleaseStep(ActionGroup* g) {
    if (!g) return;
    for (ActionGroup* sub = g->firstSub; sub; sub = sub->nextSibling) ReleaseStep(sub);
    for (TimedAction* a = m_actionHead; a; a = a->next)
        if (a->group == g) a->waiting = 0;
}

void ObjectModule::StepDone(ActionGroup* g) {
    ReleaseStep(g->next);
    ActionGroup* enclosing = g->enclosing;
    if (g->next) {
        // The next step is now the live head of the sequence: it takes g's place in the
        // enclosing group's list, so that list never holds a freed group.
        ActionGroup* next = g->next;
        next->previous = nullptr;
        if (enclosing)
            for (ActionGroup** link = &enclosing->firstSub; *link; link = &(*link)->nextSibling)
                if (*link == g) {
                    next->nextSibling = g->nextSibling;
                    *link = next;
                    break;
                }
        FreeGroup(g);
        return;
    }
    // This was the last step, so the whole sequence is one finished item of the enclosing group.
    // Say an outer step holds one action and a two-step subgroup, pending 2: the action's end
    // leaves 1, the end of the inner first step changes nothing, and the end of the second gives 0
    // and finishes the outer step too.
    UnlinkSubgroup(g);
    FreeGroup(g);
    if (enclosing && --enclosing->pending == 0) StepDone(enclosing);
}

// RunActions has already unlinked the action, so handlers that add or cancel actions do not meet
// it in the list. An action ended by its tick makes both deliveries; a cancelled one makes only
// the DeliverForAnswer call.
void ObjectModule::FinishAction(TimedAction* a, bool notified) {
    const ObjectEvent notify = a->notify;
    if (notified && notify.code != 0) DeliverEvent(&notify);
    if (notify.code != 0) DeliverForAnswer(&notify);
    if (!m_actionPool) return;  // the module was shut down by the handler
    if (ActionGroup* g = a->group) {
        if (--g->pending == 0) StepDone(g);
    }
    m_actionPool->Free(a);
}

void ObjectModule::RunActions() {
    const uint32_t now = GetLastTickTime();
    TimedAction* prev = nullptr;
    TimedAction* a = m_actionHead;
    while (a) {
        // A cancelled action in a later step is passed over as well and finishes once its step is
        // released, which keeps the steps ending in order.
        if (a->waiting) {
            prev = a;
            a = a->next;
            continue;
        }
        bool finish = a->done != 0;
        bool notified = false;
        if (!finish && a->targetId && FindObject(a->targetId) != a->target) {
            a->done = 1;  // its object is gone
            finish = true;
        }
        if (!finish) {
            bool call = false;
            // The first call comes at once with elapsed time 0. With start 1000 and period 50, a
            // pass at 1040 does nothing and one at 1060 ticks with 60; the next is then due from
            // 1110, as the period runs from the actual tick.
            if (a->start == 0) {
                a->start = a->last = now;
                call = true;
            } else if (now - a->last >= a->period) {
                a->last = now;
                call = true;
            }
            if (call) {
                // An action without a tick function has nothing to do: it finishes at once.
                int32_t r = 1;
                if (a->tick) {
                    DeliveryScope scope(this);
                    r = a->tick(a->target, a->params, GetCore(), a->last - a->start);
                }
                if (!m_actionPool) return;
                if (r != 0) {
                    finish = true;
                    notified = true;
                }
            }
        }
        if (!finish) {
            prev = a;
            a = a->next;
            continue;
        }
        if (prev)
            prev->next = a->next;
        else
            m_actionHead = a->next;
        if (m_actionLast == a) m_actionLast = prev;
        a->next = nullptr;
        FinishAction(a, notified);
        if (!m_actionPool) return;  // a notify handler shut the module down: prev is gone too
        // Read again from prev, since handlers may have appended actions. Actions released by this
        // finish that stand further along the list are reached in this same pass.
        a = prev ? prev->next : m_actionHead;
    }
}

// Marking is enough: the record stays listed until RunActions unlinks it, so a tick function or
// handler can cancel in the middle of that walk.
void ObjectModule::CancelAction(uint64_t id) {
    for (TimedAction* a = m_actionHead; a; a = a->next)
        if (a->id == id) {
            a->done = 1;
            return;
        }
}

void ObjectModule::CancelActionsNow(bool (*which)(const TimedAction&, uint64_t), uint64_t key) {
    for (TimedAction* a = m_actionHead; a; a = a->next)
        if (which(*a, key)) a->done = 1;
    // Actions posted but not added yet: AddAction keeps their mark, and RunActions finishes them
    // without a tick.
    const auto mark = [&](const ModuleMessage& m) {
        if (m.target != MODULE_OBJECT || m.message != OBJMSG_ADD_ACTION) return;
        auto* a = reinterpret_cast<TimedAction*>(m.p1);
        if (a && which(*a, key)) a->done = 1;
    };
    const MessageRing& ring = GetRing();
    for (size_t i = 0; i < ring.GetCount(); ++i) mark(ring.Peek(i));
    if (GameCore* core = GetCore())
        for (const ModuleMessage& m : core->GetQueue()) mark(m);
}

void ObjectModule::CancelActionNow(uint64_t id) {
    if (id == 0) return;
    CancelActionsNow([](const TimedAction& a, uint64_t key) { return a.id == key; }, id);
}

void ObjectModule::CancelObjectActionsNow(uint32_t objectId) {
    // Target id 0 means no target, so letting it through would cancel every action without one.
    if (objectId == 0) return;
    CancelActionsNow([](const TimedAction& a, uint64_t key) { return !a.done && a.targetId == key; }, objectId);
}

// Covers the group, its subgroups and the steps after it, but not the steps before. The groups are
// not freed here: they drain as RunActions finishes the marked actions step by step.
void ObjectModule::CancelGroup(ActionGroup* g) {
    if (!g) return;
    for (ActionGroup* sub = g->firstSub; sub; sub = sub->nextSibling) CancelGroup(sub);
    CancelGroup(g->next);
    for (TimedAction* a = m_actionHead; a; a = a->next)
        if (a->group == g) a->done = 1;
}

void ObjectModule::CancelObjectActions(uint32_t objectId) {
    if (objectId == 0) return;
    for (TimedAction* a = m_actionHead; a; a = a->next)
        if (!a->done && a->targetId == objectId) a->done = 1;
}
