// Timed actions and action groups on a manual clock: periods, steps and sequences,
// cancelling, and actions whose object goes away before or while they run.
#include <cstring>
#include <deque>

#include "engine/kernel/memory_pool.h"
#include "engine/core/scene_fixture.h"

namespace {

struct Call {
    int tag;
    uint32_t time;  // module time of the call
    // Counts from the action's first call, not from the previous one: with the clock moving 11 per
    // Step, the third call of a period 0 action gets 22.
    uint32_t elapsed;
    SceneEntity* target;
};

// What a probe action does: it logs every call and finishes after `finishAfter` calls.
struct Probe {
    std::vector<Call>* log;
    ObjectModule* scene;
    int tag;
    int finishAfter;
    int calls = 0;
};

// The params block holds a pointer to the Probe, not the Probe itself, so the count survives
// between calls. The bytes are copied out because a raw byte buffer promises no alignment.
// Returning 1 ends the action, so finishAfter 1 means a single call.
int32_t ProbeTick(SceneEntity* target, uint8_t* params, GameCore*, uint32_t elapsed) {
    Probe* p;
    std::memcpy(&p, params, sizeof p);
    ++p->calls;
    p->log->push_back({p->tag, p->scene->GetLastTickTime(), elapsed, target});
    return p->calls >= p->finishAfter ? 1 : 0;
}

class TimedActionTest : public SceneTest {
protected:
    // Builds and posts an action; it lands at the next Update.
    TimedAction* Post(int tag, uint32_t period, int finishAfter, SceneEntity* target = nullptr,
                      ObjectEvent notify = {}) {
        // The action keeps the raw address of this element, which is why probes is a deque:
        // push_back leaves earlier elements where they are, while a growing vector would move them
        // under running actions.
        probes.push_back(Probe{&calls, scene, tag, finishAfter});
        Probe* p = &probes.back();
        TimedAction* a = scene->AllocAction();
        SetActionTarget(a, target);
        a->period = period;
        a->tick = ProbeTick;
        std::memcpy(a->params, &p, sizeof p);
        a->notify = notify;
        core->PostMessage(MODULE_OBJECT, OBJMSG_ADD_ACTION, reinterpret_cast<intptr_t>(a), 0);
        return a;
    }
    // Opens a group by message. Messages are handled in posting order, so the order of Begin,
    // Post, Next and End in a test decides which step an action belongs to.
    ActionGroup* Begin() {
        ActionGroup* g = scene->AllocGroup();
        core->PostMessage(MODULE_OBJECT, OBJMSG_BEGIN_GROUP, reinterpret_cast<intptr_t>(g), 0);
        return g;
    }
    // Closes the open step and opens the one that follows it at the same level, so a sequence of
    // several steps still needs a single End.
    ActionGroup* Next() {
        ActionGroup* g = scene->AllocGroup();
        core->PostMessage(MODULE_OBJECT, OBJMSG_NEXT_GROUP, reinterpret_cast<intptr_t>(g), 0);
        return g;
    }
    void End() { core->PostMessage(MODULE_OBJECT, OBJMSG_END_GROUP, 0, 0); }
    std::vector<int> Tags() const {
        std::vector<int> t;
        for (const Call& c : calls) t.push_back(c.tag);
        return t;
    }
    // Gives null if the tag has not run. The pointer goes into calls, so a further logged call or
    // a clear can invalidate it.
    const Call* Last(int tag) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->tag == tag) return &*it;
        return nullptr;
    }
    const Call* First(int tag) const {
        for (const Call& c : calls)
            if (c.tag == tag) return &c;
        return nullptr;
    }

    std::deque<Probe> probes;
    std::vector<Call> calls;
};

// Receives the error reports the scene posts to id 1010.
class ErrorSink : public EngineModule {
public:
    uint32_t GetId() override { return MODULE_ERROR_SINK; }
    const char* GetName() override { return "ErrorSink"; }
    void Update() override { ProcessMessages(); }
    int32_t OnMessage(uint32_t message, intptr_t p1, intptr_t) override {
        // The text is copied into a string here, so the later comparison does not depend on how
        // long the sender keeps its buffer.
        if (message == ERRMSG_MODULE_FAULT) texts.push_back(reinterpret_cast<const char*>(p1));
        return AURELON_RETURN_OK;
    }
    std::vector<std::string> texts;
};

TEST_F(TimedActionTest, PeriodZeroRunsEveryUpdateAndNotifiesWhenDone) {
    Box* target = Add(10, 10, 4, 4);
    // Neither this action nor the group below is posted, so they use up ids but do not show in the
    // pending count.
    EXPECT_EQ(scene->AllocAction()->id, 1u) << "the first id handed out";
    EXPECT_EQ(scene->AllocGroup()->id, 2u) << "groups share the counter";
    Post(1, 0, 3, target, MakeObjectEvent(target->GetId(), 80000009, 0, 0));
    EXPECT_EQ(scene->CountPendingActions(), 0u) << "posted, not yet added";
    // One Step more than the probe needs, to show that a finished action is not called a fourth
    // time.
    for (int i = 0; i < 4; ++i) Step();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].elapsed, 0u);
    EXPECT_EQ(calls[1].time - calls[0].time, 11u);
    EXPECT_EQ(calls[2].elapsed, 22u);
    EXPECT_EQ(calls[0].target, target);
    EXPECT_EQ(log.handled, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 80000009}}));
    EXPECT_EQ(log.answered, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 80000009}}));
    EXPECT_EQ(scene->CountPendingActions(), 0u);
}

TEST_F(TimedActionTest, PeriodIsTheLeastTimeBetweenCalls) {
    Post(1, 500, 2);
    Step();
    ASSERT_EQ(calls.size(), 1u);
    const uint32_t start = calls[0].time;
    while (calls.size() < 2) Step();
    // The first call came at once, without waiting a period. At 11 per Step, 45 Steps make 495,
    // which is too early, and 46 make 506, so the second call lands less than one Step late.
    EXPECT_GE(calls[1].time, start + 500);
    EXPECT_LT(calls[1].time, start + 500 + 11);
    EXPECT_EQ(calls[1].elapsed, calls[1].time - start);
}

// Pass one logs 1, 2. Pass two logs 1, 2 and finishes action 1, but the step stays open for action
// 2. Pass three logs the last 2, which closes the step, and 3 follows at once.
TEST_F(TimedActionTest, ANextStepStartsInThePassThatFinishesTheStepBefore) {
    Begin();
    Post(1, 0, 2);
    Post(2, 0, 3);
    Next();
    Post(3, 0, 1);
    End();
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(Tags(), (std::vector<int>{1, 2, 1, 2, 2, 3}));
    EXPECT_EQ(First(3)->time, Last(2)->time) << "released and run in the same walk";
    EXPECT_EQ(scene->CountPendingActions(), 0u);
}

TEST_F(TimedActionTest, AnEmptyFirstStepIsReplacedByTheNext) {
    ActionGroup* a = Begin();
    // Read before the messages are handled, because the empty group is replaced during the Step
    // and must not be touched afterwards.
    const uint64_t idA = a->id;
    ActionGroup* b = Next();
    // Two calls keep the step unfinished after the first Step, so b is still in use when its id is
    // read below.
    Post(1, 0, 2);
    End();
    Step();
    EXPECT_EQ(Tags(), (std::vector<int>{1})) << "runs at once: it is a first step";
    EXPECT_EQ(b->id, idA) << "it took the empty step's place, id included";
    Step();
    EXPECT_EQ(Tags(), (std::vector<int>{1, 1}));
}

TEST_F(TimedActionTest, CancellingAGroupFinishesItsStepsWithoutNotifyEvents) {
    Box* target = Add(10, 10, 4, 4);
    // Taken after the target is created, so the balance at the end covers just the groups and
    // actions made from here on.
    const int64_t inUse = GetPoolBytesInUse();
    const ObjectEvent notify = MakeObjectEvent(target->GetId(), 80000010, 0, 0);
    ActionGroup* a = Begin();
    Post(1, 0, 100, nullptr, notify);
    Post(2, 0, 100, nullptr, notify);
    Next();
    Post(3, 0, 1, nullptr, notify);
    End();
    Step();
    EXPECT_EQ(Tags(), (std::vector<int>{1, 2}));
    // Action 3 counts too, although its step has not been released yet.
    EXPECT_EQ(scene->CountPendingActions(), 3u);
    // The pointer names the first step, yet the cancel reaches the following step as well: action
    // 3 is dropped without having run.
    core->PostMessage(MODULE_OBJECT, OBJMSG_CANCEL_GROUP, reinterpret_cast<intptr_t>(a), 0);
    Step();
    EXPECT_EQ(Tags(), (std::vector<int>{1, 2})) << "none of them ran again, 3 never ran";
    EXPECT_EQ(scene->CountPendingActions(), 0u);
    EXPECT_TRUE(log.handled.empty()) << "no notify events";
    EXPECT_EQ(log.answered.size(), 3u) << "the answer hook still hears of each";
    Step();
    EXPECT_EQ(GetPoolBytesInUse(), inUse) << "actions and groups went back to their pools";
}

TEST_F(TimedActionTest, SingleActionsAndAnObjectsActionsAreCancelled) {
    Box* target = Add(10, 10, 4, 4);
    Box* other = Add(20, 20, 4, 4);
    TimedAction* one = Post(1, 0, 100);
    Post(2, 0, 100, target);
    Post(3, 0, 100, target);
    Post(4, 0, 100, other);
    Step();
    // A single action is cancelled by its own id, while the next message takes an object's id and
    // ends both actions 2 and 3 on it. Reading one->id is valid because 100 calls keep the action
    // running.
    core->PostMessage(MODULE_OBJECT, OBJMSG_CANCEL_ACTION, static_cast<intptr_t>(one->id), 0);
    core->PostMessage(MODULE_OBJECT, OBJMSG_CANCEL_OBJECT_ACTIONS, target->GetId(), 0);
    calls.clear();
    Step();
    EXPECT_EQ(Tags(), (std::vector<int>{4}));
    // A direct call, unlike the posted cancels above, so the object is gone before the next Step
    // walks the actions.
    scene->RemoveObject(other->GetId());
    calls.clear();
    Step();
    EXPECT_TRUE(calls.empty()) << "removing an object cancels its actions";
    EXPECT_EQ(scene->CountPendingActions(), 0u);
}

TEST_F(TimedActionTest, AnActionNeverRunsOnAnObjectRemovedBeforeItLands) {
    // The object's own handler posts an animation of itself and its own removal, in either
    // order; both land at the next Update.
    for (bool removalFirst : {true, false}) {
        calls.clear();
        log.handled.clear();
        Box* self = Add(10, 10, 4, 4);
        // Capturing by reference works because the handler runs inside SendEvent below, while
        // removalFirst and self are still in scope.
        self->onEvent = [&, self](const ObjectEvent* ev) {
            if (ev->code != 80000011) return;
            if (removalFirst)
                core->PostMessage(MODULE_OBJECT, OBJMSG_REMOVE_OBJECT, reinterpret_cast<intptr_t>(self), 0);
            Post(1, 0, 5, self, MakeObjectEvent(self->GetId(), 80000012, 0, 0));
            if (!removalFirst)
                core->PostMessage(MODULE_OBJECT, OBJMSG_REMOVE_OBJECT, reinterpret_cast<intptr_t>(self), 0);
        };
        // Saved now because self is deleted during the Steps, and the final lookup needs the id
        // without the object.
        const uint32_t id = self->GetId();
        ObjectEvent ev = MakeObjectEvent(id, 80000011, 0, 0);
        self->SendEvent(&ev);
        Step();
        Step();
        EXPECT_EQ(scene->FindObject(id), nullptr);
        EXPECT_TRUE(calls.empty()) << (removalFirst ? "removal first" : "action first");
        EXPECT_EQ(scene->CountPendingActions(), 0u);
        EXPECT_EQ(log.handled.size(), 1u) << "only the starting event; no notify";
    }
}

TEST_F(TimedActionTest, ClosingAGroupThatIsNotOpenReportsAndChangesNothing) {
    auto* sink = new ErrorSink;
    ASSERT_EQ(core->LoadModule(sink, true, false), AURELON_RETURN_OK);
    // A plain action posted ahead of the two bad messages shows that they leave it alone: it still
    // runs exactly once.
    Post(1, 0, 1);
    End();
    Next();
    Step();
    // The reports are themselves posted messages, so the sink gets a second round in which to
    // collect them.
    Step();
    EXPECT_EQ(sink->texts,
              (std::vector<std::string>{"can't EndGroup without BeginGroup!", "can't NextGroup without BeginGroup!"}));
    EXPECT_EQ(Tags(), (std::vector<int>{1}));
}

// Unloads the scene from inside its notify handler (the scene deletes it on the way).
class SceneCloser : public SceneEntity {
public:
    // Once SendMessage returns, both the scene and this object are gone, so nothing after it may
    // use a member. The handler then returns into the scene's own action walk, which has to stop
    // there.
    uint32_t HandleEvent(const ObjectEvent*) override {
        static const uint32_t id = MODULE_OBJECT;
        GetCore()->SendMessage(0, SYSMSG_UNLOAD_MODULE, reinterpret_cast<intptr_t>(&id), 0);
        return 0;
    }
};

TEST_F(TimedActionTest, AHandlerThatUnloadsTheSceneEndsTheWalk) {
    auto* closer = new SceneCloser;
    scene->AddObject(closer, nullptr);
    Post(1, 0, 100);  // still running: the walk's previous action when the next one finishes
    Post(2, 0, 1, nullptr, MakeObjectEvent(closer->GetId(), 80000010, 0, 0));
    Step();
    EXPECT_EQ(Tags(), (std::vector<int>{1, 2}));
    // The fixture's scene pointer is stale from here on, so the check asks the core instead.
    EXPECT_EQ(core->FindModule(MODULE_OBJECT), nullptr);
    Step();
}

// Pass one logs 1 and 4. Pass two logs the last 1, which releases C, so 2 runs; that ends the
// sequence and with it E, so F's 3 runs in the same pass. If replacing B broke the link from A to
// C, action 2 would start too early or not at all.
TEST_F(TimedActionTest, TwoNextGroupsInARowInsideAGroupKeepTheSequenceWhole) {
    const int64_t inUse = GetPoolBytesInUse();
    Begin();  // E
    Begin();  //   A
    Post(1, 0, 2);
    Next();  //   B (empty, replaced)
    Next();  //   C
    Post(2, 0, 1);
    End();          //   closes C
    // End closed the inner sequence but left E open, so this action starts in the first pass
    // beside action 1 instead of waiting for C.
    Post(4, 0, 1);  // E's own action, parallel to the sequence
    Next();         // F follows E
    Post(3, 0, 1);
    End();
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(Tags(), (std::vector<int>{1, 4, 1, 2, 3}));
    EXPECT_EQ(First(2)->time, Last(1)->time);
    EXPECT_EQ(First(3)->time, First(2)->time) << "E ends with the sequence's last step";
    Step();
    EXPECT_EQ(GetPoolBytesInUse(), inUse);
}

}  // namespace
