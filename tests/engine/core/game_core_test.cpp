/*
 * Drives a GameCore tick by tick on a hand-set clock and checks when modules run, when messages
 * arrive and who frees them. A posted message waits in the core's queue, moves into the target's
 * ring on that module's turn, and reaches OnMessage when its Update handles the ring; a sent one
 * reaches OnMessage at once. Messages to target 0 go to the core itself, and posted ones run at
 * the end of the tick. TestModule records what happens to it, and GameCoreTest prepares folder,
 * clock and core. The last part checks EngineClock with a counter that runs backwards.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>
#include "engine/kernel/game_core.h"
#include "platform/clock.h"

namespace {

// Every message a module handles, in order, with the time of the Update that handled it.
struct ModuleSeen {
    uint32_t module, message;
    intptr_t p1;
    uint32_t time;
};

// Once loaded, a module belongs to the core, which deletes it on unload or when refusing it as a
// duplicate. Tests therefore create it with new, never delete it, and must not read its fields
// after that; log and releaseLog point to lists that live longer.
class TestModule : public EngineModule {
public:
    // The interval is the time that must be exceeded since the last Update; 0 lets the module run
    // in each tick of these tests.
    TestModule(uint32_t id, std::vector<ModuleSeen>* log, uint32_t interval = 10) : m_id(id), m_log(log) {
        SetInterval(interval);
    }
    ~TestModule() override { ++destroyed; }

    bool Init() override { return initResult; }
    void Shutdown() override { ++shutdowns; }
    // Notes the time before anything can throw, so a failed Update still counts in updates.
    // onUpdate runs before the ring is handled.
    void Update() override {
        updates.push_back(GetLastTickTime());
        if (throwOnUpdate) throw std::runtime_error("update failed");
        if (onUpdate) onUpdate(*this);
        if (processRing) ProcessMessages();
    }
    uint32_t GetId() override { return m_id; }
    const char* GetName() override { return "TestModule"; }
    // The time is logged as 0 while the module has no core. SendMessage answers true only if
    // answer is AURELON_RETURN_OK.
    int32_t OnMessage(uint32_t message, intptr_t p1, intptr_t) override {
        if (m_log) m_log->push_back({m_id, message, p1, GetCore() ? GetCore()->GetTime() : 0});
        return answer;
    }
    uint32_t GetQueueLimit() override { return queueLimit; }
    // Called for messages thrown away unhandled, on overflow, unload or the end of the core. p1
    // stands for the owned data, so the lists show what was freed and in which order.
    void ReleaseMessage(const ModuleMessage& m) override {
        released.push_back(m.p1);
        if (releaseLog) releaseLog->push_back(m.p1);
    }

    uint32_t m_id;
    std::vector<ModuleSeen>* m_log;
    bool initResult = true;
    bool throwOnUpdate = false;
    bool processRing = true;
    int32_t answer = AURELON_RETURN_OK;
    uint32_t queueLimit = 8192;
    std::vector<uint32_t> updates;
    std::vector<intptr_t> released;
    std::vector<intptr_t>* releaseLog = nullptr;  // outlives the module
    std::function<void(TestModule&)> onUpdate;
    int shutdowns = 0;
    static inline int destroyed = 0;
};

class GameCoreTest : public ::testing::Test {
protected:
    // The folder name holds process id and test name, so tests running side by side do not share
    // logs. Paths and clock are set before the core is built, so it starts out with them.
    void SetUp() override {
        m_home =
            std::filesystem::temp_directory_path() / ("kwzp_core_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_home);
        ::setenv("KWZP_HOME", m_home.c_str(), 1);
        ::setenv("KWZP_PROGRAM_DIR", m_home.c_str(), 1);
        plat::SetClock(&m_clock);
        m_core = std::make_unique<GameCore>();
    }
    // The core goes first, while its clock and folder still exist. A test may already have reset
    // it; resetting an empty pointer does nothing. The global clock is cleared before m_clock dies
    // with the fixture.
    void TearDown() override {
        m_core.reset();
        plat::SetClock(nullptr);
        std::filesystem::remove_all(m_home);
    }
    // Advances the clock by ms and runs one engine tick.
    void TickAfter(uint32_t ms) {
        m_clock.Advance(ms);
        m_core->Tick();
    }
    // Joins the files whose names start with "Game2", which leaves GameRun.log out. Their order is
    // not fixed, so the result is good only for searching.
    std::string DailyLog() {
        std::string all;
        for (auto& e : std::filesystem::directory_iterator(m_home)) {
            if (e.path().filename().string().rfind("Game2", 0) == 0) {
                std::FILE* f = std::fopen(e.path().c_str(), "rb");
                char buf[4096];
                size_t n;
                while (f && (n = std::fread(buf, 1, sizeof buf, f)) > 0) all.append(buf, n);
                if (f) std::fclose(f);
            }
        }
        return all;
    }

    // Starts at 5000, yet the tests expect core time 5 after the first 5 ms: the core counts from
    // its own start.
    plat::ManualClock m_clock{5000};
    std::filesystem::path m_home;
    std::unique_ptr<GameCore> m_core;
    // Being declared after m_core, it is destroyed before it, though the modules hold its address;
    // the reset in TearDown is what makes the core go first.
    std::vector<ModuleSeen> m_log;
};

TEST_F(GameCoreTest, IntervalTenModuleRunsOnTheTickAfterTenMilliseconds) {
    auto* m = new TestModule(MODULE_OBJECT, &m_log);
    // The two flags after the module are enabled and guarded.
    ASSERT_EQ(m_core->LoadModule(m, true, false), AURELON_RETURN_OK);
    // At 10 exactly 10 ms have passed, which is not enough, so the first run is at 15; at 25 it is
    // again exactly 10, hence 30.
    for (int i = 0; i < 12; ++i) TickAfter(5);
    // 5 ms ticks from time 0: more than 10 ms must pass, so 15, 30, 45, 60.
    EXPECT_EQ(m->updates, (std::vector<uint32_t>{15, 30, 45, 60}));

    // A module ticked at the time of its last Update does not run again but answers true.
    EXPECT_TRUE(m->Tick(60));
    EXPECT_EQ(m->updates.size(), 4u);
    m->Disable();
    EXPECT_FALSE(m->Tick(1000));
}

TEST_F(GameCoreTest, PostsReachLaterModulesInTheSameTickAndEarlierOnesInTheNext) {
    auto* first = new TestModule(MODULE_RESOURCE, &m_log, 0);
    auto* second = new TestModule(MODULE_OBJECT, &m_log, 0);
    ASSERT_EQ(m_core->LoadModule(first, true, false), AURELON_RETURN_OK);
    ASSERT_EQ(m_core->LoadModule(second, true, false), AURELON_RETURN_OK);
    // The first module posts during its Update, once, to both itself-earlier and later targets.
    bool posted = false;
    first->onUpdate = [&](TestModule& self) {
        // Without this the second tick would post again and m_log would end with three entries.
        if (posted) return;
        posted = true;
        self.PostMessage(MODULE_OBJECT, 7, 1, 0);
        // first has had its own delivery for this tick by the time its Update runs, so a message
        // to itself waits for the next one.
        self.PostMessage(MODULE_RESOURCE, 8, 2, 0);
    };
    TickAfter(5);  // time 5
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].module, MODULE_OBJECT);
    EXPECT_EQ(m_log[0].message, 7u);
    EXPECT_EQ(m_log[0].time, 5u);
    TickAfter(5);  // time 10: the earlier module gets its message one tick later
    ASSERT_EQ(m_log.size(), 2u);
    EXPECT_EQ(m_log[1].module, MODULE_RESOURCE);
    EXPECT_EQ(m_log[1].time, 10u);
}

TEST_F(GameCoreTest, SentMessagesAreHandledAtOncePostedOnesInPostingOrderAtUpdate) {
    auto* m = new TestModule(MODULE_PAINT, &m_log);
    ASSERT_EQ(m_core->LoadModule(m, true, false), AURELON_RETURN_OK);
    for (intptr_t i = 0; i < 20; ++i) m_core->PostMessage(MODULE_PAINT, 100, i, 0);
    // Overtakes the 20 posts already waiting, so it becomes the first entry in m_log.
    EXPECT_TRUE(m_core->SendMessage(MODULE_PAINT, 200, 99, 0));
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].message, 200u);

    TickAfter(5);  // delivered into the ring, no Update yet
    EXPECT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m->GetRing().GetCount(), 20u);
    EXPECT_EQ(m->GetRing().GetCapacity(), 32u);
    TickAfter(10);  // Update handles the ring
    ASSERT_EQ(m_log.size(), 21u);
    for (intptr_t i = 0; i < 20; ++i) EXPECT_EQ(m_log[1 + i].p1, i);

    // Only the answer 10000 counts as handled; unknown targets answer false.
    m->answer = 1;
    EXPECT_FALSE(m_core->SendMessage(MODULE_PAINT, 200, 0, 0));
    EXPECT_FALSE(m_core->SendMessage(MODULE_MUSIC, 200, 0, 0));
    // Target 0 is the core, which answers true here although no module is loaded under that id.
    EXPECT_TRUE(m_core->SendMessage(0, 4242, 0, 0));
}

TEST_F(GameCoreTest, DuplicateLoadIsRefusedAndTheNewModuleDeleted) {
    auto* a = new TestModule(MODULE_INPUT, &m_log);
    auto* b = new TestModule(MODULE_INPUT, &m_log);
    int destroyedBefore = TestModule::destroyed;
    EXPECT_EQ(m_core->LoadModule(a, true, false), AURELON_RETURN_OK);
    EXPECT_EQ(m_core->LoadModule(b, true, false), AURELON_RETURN_MODULE_CRASH);
    // b is already deleted here and must not be touched; a keeps its place under the id.
    EXPECT_EQ(TestModule::destroyed, destroyedBefore + 1);
    EXPECT_EQ(m_core->FindModule(MODULE_INPUT), a);
    EXPECT_EQ(m_core->GetModuleCount(), 1u);
    EXPECT_NE(DailyLog().find("GameCore::LoadModule---->AURELON_RETURN_MODULE_CRASH"), std::string::npos);

    auto* failing = new TestModule(MODULE_MUSIC, &m_log);
    // A module whose Init fails is not kept: the count stays at 1 and its name goes into the log.
    failing->initResult = false;
    EXPECT_EQ(m_core->LoadModule(failing, true, false), AURELON_RETURN_MODULE_INITIAL_FAILD);
    EXPECT_EQ(m_core->GetModuleCount(), 1u);
    EXPECT_NE(DailyLog().find("ErrorModuleTestModule"), std::string::npos);

    EXPECT_EQ(m_core->UnloadModule(MODULE_INPUT), AURELON_RETURN_OK);
    EXPECT_EQ(m_core->UnloadModule(MODULE_INPUT), AURELON_RETURN_MODULE_NOT_FOUND);
}

TEST_F(GameCoreTest, GuardedModuleThatThrowsIsDisabledAndReported) {
    auto* bad = new TestModule(MODULE_PAINT, &m_log);
    auto* next = new TestModule(MODULE_INPUT, &m_log);
    bad->throwOnUpdate = true;
    bad->processRing = false;
    std::vector<std::string> announced;
    m_core->SetFaultNotifier([&](const char* text) { announced.push_back(text); });
    ASSERT_EQ(m_core->LoadModule(bad, true, true), AURELON_RETURN_OK);
    ASSERT_EQ(m_core->LoadModule(next, true, false), AURELON_RETURN_OK);
    // 15 ms exceed the interval, so both modules are due. bad throws and is disabled but stays
    // loaded, and the notifier gets the same text as the log.
    TickAfter(15);
    EXPECT_FALSE(bad->IsEnabled());
    EXPECT_EQ(m_core->FindModule(MODULE_PAINT), bad);
    EXPECT_EQ(next->updates.size(), 1u);  // the tick went on with the next module
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0], std::string("模块:<TestModule>因故障关闭!"));
    EXPECT_NE(DailyLog().find("模块:<TestModule>因故障关闭!"), std::string::npos);

    // Later ticks skip its Update, yet its messages still move into its ring.
    m_core->PostMessage(MODULE_PAINT, 5, 0, 0);
    TickAfter(15);
    EXPECT_EQ(bad->updates.size(), 1u);
    EXPECT_EQ(bad->GetRing().GetCount(), 1u);
}

TEST_F(GameCoreTest, UnguardedModuleExceptionLeavesTheTickButTheCoreKeepsWorking) {
    auto* bad = new TestModule(MODULE_OBJECT, &m_log);
    bad->throwOnUpdate = true;
    auto* victim = new TestModule(MODULE_PAINT, &m_log);
    ASSERT_EQ(m_core->LoadModule(bad, true, false), AURELON_RETURN_OK);
    ASSERT_EQ(m_core->LoadModule(victim, true, false), AURELON_RETURN_OK);
    m_clock.Advance(15);
    EXPECT_THROW(m_core->Tick(), std::runtime_error);
    EXPECT_TRUE(bad->IsEnabled());  // not guarded: not disabled either
    // bad is due again in the next tick and would otherwise throw before its end, where the unload
    // has to run.
    bad->throwOnUpdate = false;
    // A module unloaded by a system message is deleted at the end of the tick.
    int destroyedBefore = TestModule::destroyed;
    // p1 carries the address of the id, not the id, so the variable must live until the message
    // runs at the end of the tick.
    static uint32_t paintId = MODULE_PAINT;
    m_core->PostMessage(0, SYSMSG_UNLOAD_MODULE, reinterpret_cast<intptr_t>(&paintId), 0);
    TickAfter(15);
    EXPECT_EQ(TestModule::destroyed, destroyedBefore + 1);
}

TEST_F(GameCoreTest, QueueOverflowClearsTheRingAndFreesWhatTheMessagesOwn) {
    auto* m = new TestModule(MODULE_MUSIC, &m_log);
    // The limit is tested before a delivery: five messages enter an empty ring at once, then the
    // next tick finds 5 over 4, releases them all and takes in message 6.
    m->queueLimit = 4;
    ASSERT_EQ(m_core->LoadModule(m, false, false), AURELON_RETURN_OK);  // disabled: never handles
    for (intptr_t i = 1; i <= 5; ++i) m_core->PostMessage(MODULE_MUSIC, 1, i, 0);
    TickAfter(5);
    EXPECT_EQ(m->GetRing().GetCount(), 5u);  // over the limit only at the next delivery
    m_core->PostMessage(MODULE_MUSIC, 1, 6, 0);
    TickAfter(5);
    EXPECT_EQ(m->released, (std::vector<intptr_t>{1, 2, 3, 4, 5}));
    ASSERT_EQ(m->GetRing().GetCount(), 1u);  // this tick's message still taken in
    EXPECT_EQ(m->GetRing().Peek(0).p1, 6);
}

TEST_F(GameCoreTest, UnloadFreesWhatTheMessagesStillQueuedForTheModuleOwn) {
    std::vector<intptr_t> released;
    auto* m = new TestModule(MODULE_MUSIC, &m_log);
    // m and its own released list are gone after the unload, so the results go to a list of the
    // test.
    m->releaseLog = &released;
    ASSERT_EQ(m_core->LoadModule(m, false, false), AURELON_RETURN_OK);  // disabled: never handles
    m_core->PostMessage(MODULE_MUSIC, 1, 1, 0);
    m_core->PostMessage(MODULE_MUSIC, 1, 2, 0);
    TickAfter(5);
    ASSERT_EQ(m->GetRing().GetCount(), 2u);
    m_core->PostMessage(MODULE_MUSIC, 1, 3, 0);  // still in the core's queue
    EXPECT_EQ(m_core->UnloadModule(MODULE_MUSIC), AURELON_RETURN_OK);
    // 1 and 2 come out of the ring, 3 out of the core's queue, oldest first.
    EXPECT_EQ(released, (std::vector<intptr_t>{1, 2, 3}));
    EXPECT_EQ(m_core->GetQueuedCount(), 0u);

    // Unloaded by a system message with a message of its own queued right behind it.
    released.clear();
    m = new TestModule(MODULE_MUSIC, &m_log);
    m->releaseLog = &released;
    ASSERT_EQ(m_core->LoadModule(m, false, false), AURELON_RETURN_OK);
    auto* poster = new TestModule(MODULE_INPUT, &m_log, 0);
    ASSERT_EQ(m_core->LoadModule(poster, true, false), AURELON_RETURN_OK);
    static const uint32_t musicId = MODULE_MUSIC, inputId = MODULE_INPUT;
    bool posted = false;
    poster->onUpdate = [&posted](TestModule& self) {
        if (posted) return;
        posted = true;
        // This unload has to take message 6 out of the queue while the system messages are being
        // worked through, and the disable message behind it must not get lost by that.
        self.PostMessage(0, SYSMSG_UNLOAD_MODULE, reinterpret_cast<intptr_t>(&musicId), 0);
        self.PostMessage(MODULE_MUSIC, 1, 6, 0);
        self.PostMessage(0, SYSMSG_DISABLE_MODULE, reinterpret_cast<intptr_t>(&inputId), 0);
    };
    TickAfter(5);
    EXPECT_EQ(released, (std::vector<intptr_t>{6}));
    EXPECT_FALSE(poster->IsEnabled());  // the system message after it still ran
    EXPECT_EQ(m_core->UnloadModule(MODULE_INPUT), AURELON_RETURN_OK);

    // The same when the core goes with the module still loaded.
    released.clear();
    m = new TestModule(MODULE_MUSIC, &m_log);
    m->releaseLog = &released;
    ASSERT_EQ(m_core->LoadModule(m, false, false), AURELON_RETURN_OK);
    m_core->PostMessage(MODULE_MUSIC, 1, 4, 0);
    TickAfter(5);
    m_core->PostMessage(MODULE_MUSIC, 1, 5, 0);
    m_core.reset();
    // 4 was in the ring, 5 still in the queue.
    EXPECT_EQ(released, (std::vector<intptr_t>{4, 5}));
}

TEST_F(GameCoreTest, UndeliverableMessagesAndReportsDoNotStayQueued) {
    auto* m = new TestModule(MODULE_OBJECT, &m_log);
    ASSERT_EQ(m_core->LoadModule(m, true, false), AURELON_RETURN_OK);
    m_core->PostMessage(MODULE_ERROR_SINK, ERRMSG_MODULE_FAULT, 0, 0);
    m_core->PostMessage(MODULE_MUSIC, 77, 0, 0);
    // A module loaded by a system message in this tick still gets what was posted to it.
    auto* late = new TestModule(MODULE_INPUT, &m_log, 0);
    m_core->PostMessage(0, SYSMSG_LOAD_MODULE, reinterpret_cast<intptr_t>(late), 0);
    // No module has this id yet. What cannot be delivered is dropped only after the system
    // messages of the tick have run, so late is loaded in time to keep its message.
    m_core->PostMessage(MODULE_INPUT, 88, 0, 0);
    TickAfter(5);
    EXPECT_EQ(m_core->GetQueuedCount(), 1u);  // only the message for the module now loaded
    EXPECT_EQ(late->GetRing().GetCount(), 0u);
    EXPECT_FALSE(late->IsEnabled());  // loaded disabled and guarded
    EXPECT_TRUE(late->IsGuarded());
    // A plain local is enough here, as SendMessage is handled before it returns.
    uint32_t id = MODULE_INPUT;
    m_core->SendMessage(0, SYSMSG_ENABLE_MODULE, reinterpret_cast<intptr_t>(&id), 0);
    TickAfter(5);
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].message, 88u);
    std::string log = DailyLog();
    EXPECT_NE(log.find("error report 1002 dropped"), std::string::npos);
    EXPECT_NE(log.find("message 77 to module 1004 dropped"), std::string::npos);
}

TEST_F(GameCoreTest, SystemMessagePostedDuringATurnRunsAtTheEndOfTheTick) {
    auto* m = new TestModule(MODULE_OBJECT, &m_log, 0);
    auto* other = new TestModule(MODULE_PAINT, &m_log, 0);
    ASSERT_EQ(m_core->LoadModule(m, true, false), AURELON_RETURN_OK);
    ASSERT_EQ(m_core->LoadModule(other, true, false), AURELON_RETURN_OK);
    static uint32_t paintId = MODULE_PAINT;
    // Counted outside the module, because other is deleted by the time of the check.
    size_t otherUpdates = 0;
    other->onUpdate = [&](TestModule&) { ++otherUpdates; };
    m->onUpdate = [&](TestModule& self) {
        self.PostMessage(0, SYSMSG_UNLOAD_MODULE, reinterpret_cast<intptr_t>(&paintId), 0);
    };
    TickAfter(5);
    EXPECT_EQ(otherUpdates, 1u);  // its turn came before the system message ran
    EXPECT_EQ(m_core->FindModule(MODULE_PAINT), nullptr);
}

TEST_F(GameCoreTest, SettingsDefaultsAndMissingKeys) {
    m_core->SetWindow(0);
    EXPECT_EQ(m_core->GetConfigInt(3), 22);
    EXPECT_EQ(m_core->GetConfigInt(CFG_NOTIFY_CODE), 19840388);
    // A missing key gives -1 for a number and a null pointer for a string.
    EXPECT_EQ(m_core->GetConfigInt(100), -1);
    EXPECT_STREQ(m_core->GetConfigString(31), "ScrollBar_HorzRightBtn");
    EXPECT_EQ(m_core->GetConfigString(32), nullptr);
    std::FILE* f = std::fopen((m_home / "GameRun.log").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[256] = {};
    std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    EXPECT_NE(std::string(buf).find("     GameCore Start\r\n"), std::string::npos);
}

}  // namespace

namespace {

// A clock whose counter can be set anywhere, also backwards.
class SteppingClock final : public plat::Clock {
public:
    uint32_t TickCount() override { return tick; }
    uint64_t Counter() override { return counter; }
    // One count is one microsecond, so 1000 counts make one millisecond of EngineClock time.
    uint64_t CounterFrequency() override { return 1000000; }
    plat::LocalTime Now() override { return {}; }
    int64_t UnixTime() override { return 0; }
    void Sleep(uint32_t) override {}

    uint32_t tick = 0;
    uint64_t counter = 0;
};

struct ClockCase {
    const char* name;
    uint32_t startTick;
    uint64_t counterAt;  // counter (µs) at the reading
    uint32_t tickAt;     // tick at the reading
    int64_t expected;
};

TEST(EngineClockTest, ReadingsFollowTheCounterAndFallBackOnTheTickWhenItGoesBack) {
    // Forward: 2500000 - 1000000 counts are 1500 ms, and the tick of 0 is ignored. In the other
    // two the counter falls below its start of 1000000, so ticks are used instead: 3100 - 100 =
    // 3000, and across the wrap 0x100 plus the 0xFF from the start tick to 0xFFFFFFFF, 511.
    const ClockCase cases[] = {
        {"forward", 100, 2500000, 0, 1500},
        {"counter went back", 100, 500000, 100 + 3000, 3000},
        {"counter went back, tick wrapped", 0xFFFFFF00u, 500000, 0x100, 0x100 + 0xFFFFFFFFll - 0xFFFFFF00u},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.name);
        SteppingClock clock;
        clock.tick = c.startTick;
        clock.counter = 1000000;
        // Must come before EngineClock is built, so that its starting counter and tick come from
        // this clock.
        plat::SetClock(&clock);
        EngineClock engine;
        clock.counter = 1000000 + 1000000;  // one second later
        clock.tick = c.startTick + 1000;
        // In the third case the tick has already wrapped to 744 here, yet the reading is 1000
        // because the counter moved forward.
        EXPECT_EQ(engine.Now(), 1000);
        clock.counter = c.counterAt;
        clock.tick = c.tickAt;
        EXPECT_EQ(engine.Now(), c.expected);
        // clock dies at the end of each round, so the global pointer to it is cleared first.
        plat::SetClock(nullptr);
    }
}

}  // namespace
