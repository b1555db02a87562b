// The records of timed actions (animations, delays, timers) and of action groups. They are
// taken from the scene's pools (ObjectModule::AllocAction / AllocGroup) and belong to the
// scene once posted (OBJMSG_ADD_ACTION, OBJMSG_BEGIN_GROUP, OBJMSG_NEXT_GROUP).
#pragma once
#include <cstdint>
#include "engine/core/object_event.h"

class SceneEntity;
class GameCore;
struct ActionGroup;

// Called with the target (null when the action has none or it is gone), the parameter
// block, the core and the ms elapsed since the first call; non-zero when finished.
using TimedActionTick = int32_t (*)(SceneEntity* target, uint8_t* params, GameCore* core, uint32_t elapsed);

// Room for the largest starter's state (the card flip keeps a whole picture record).
constexpr uint32_t TIMED_ACTION_PARAM_BYTES = 96;

struct TimedAction {
    uint64_t id = 0;
    ActionGroup* group = nullptr;
    // The target is known by its id: the scene looks it up when the action is added and
    // before every call, so an action never runs on a removed object. Set both with SetTarget.
    SceneEntity* target = nullptr;
    uint32_t targetId = 0;
    int32_t waiting = 0;  // 1 while the action's group step has not started
    int32_t done = 0;     // 1: finish without the notify event (cancelled)
    uint32_t start = 0;   // module ms of the first call; 0 = not started
    uint32_t last = 0;    // module ms of the latest call
    uint32_t period = 0;  // least ms between two calls
    alignas(8) uint8_t params[TIMED_ACTION_PARAM_BYTES] = {};
    TimedActionTick tick = nullptr;
    ObjectEvent notify;  // delivered when the action finishes; code 0 = none
    TimedAction* next = nullptr;
};

// Records the target of an action (null: none).
void SetActionTarget(TimedAction* action, SceneEntity* target);

struct ActionGroup {
    uint64_t id = 0;
    ActionGroup* enclosing = nullptr;    // the group this one was begun in
    ActionGroup* previous = nullptr;     // the step this one follows in a sequence
    ActionGroup* next = nullptr;         // the step that follows this one
    ActionGroup* firstSub = nullptr;     // groups begun inside this one (first steps only)
    ActionGroup* nextSibling = nullptr;  // link in the enclosing group's subgroup list
    int32_t pending = 0;                 // unfinished actions and subgroups of this step
};

// Module messages of the timed actions (to the scene, module 1002).
constexpr uint32_t OBJMSG_ADD_ACTION = 1023;   // p1: TimedAction*
constexpr uint32_t OBJMSG_BEGIN_GROUP = 1024;  // p1: ActionGroup*
constexpr uint32_t OBJMSG_NEXT_GROUP = 1025;   // p1: ActionGroup*
constexpr uint32_t OBJMSG_END_GROUP = 1026;
constexpr uint32_t OBJMSG_CANCEL_ACTION = 1027;          // p1: action id
constexpr uint32_t OBJMSG_CANCEL_GROUP = 1028;           // p1: ActionGroup*
constexpr uint32_t OBJMSG_CANCEL_OBJECT_ACTIONS = 1029;  // p1: object id
