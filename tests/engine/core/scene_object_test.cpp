/*
 * Exercises the calls a scene object offers to game code: finding modules, settings, drawing,
 * resources, creating and removing objects, and above all timed actions. A start call returns an
 * id, or 0 when it refuses, and the action then runs as Step moves the clock and ticks the engine.
 * Its end is reported by an event, usually to root, which the tests count in the shared list of
 * seen events. That list keeps growing, so tests that loop over cases clear it first. A scene
 * object that was never added to a scene shows the answers given without a core.
 */
#include "engine/core/scene_object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine_fixture.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first, as the BMP format stores its numbers; bits above the sixteenth are dropped.
void Put16(Bytes& b, uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// A 2x2 24-bit bottom-up BMP.
Bytes MakeBmp() {
    // A row of two 24-bit pixels takes 6 bytes and is padded to 8, so two rows make 16. With 14
    // bytes of file header and 40 of info header the pixels start at 54 and the file has 70 bytes.
    Bytes b = {'B', 'M'};
    Put32(b, 54 + 16);
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, 2);
    Put32(b, 2);
    Put16(b, 1);
    Put16(b, 24);
    // The six remaining info header fields can all be 0: no compression, no stated image size,
    // resolution or palette. They bring that header to its 40 bytes.
    for (int i = 0; i < 6; ++i) Put32(b, 0);
    for (uint32_t i = 0; i < 16; ++i) b.push_back(static_cast<uint8_t>(i + 1));
    return b;
}

// A file that cannot be opened gives an empty string, so callers must check the content and not
// expect an error.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SceneObjectTest : public EngineTest {
protected:
    // The vector dies on return, so the bytes are copied into a heap block that can outlive this
    // call. It is handed to the resource module and not freed here.
    void AddPicture(const char* fileName) {
        const Bytes bmp = MakeBmp();
        auto* block = static_cast<uint8_t*>(std::malloc(bmp.size()));
        std::memcpy(block, bmp.data(), bmp.size());
        resources->AddMemory(fileName, block, static_cast<uint32_t>(bmp.size()));
    }
    ObjectEvent EventTo(SceneEntity* o, uint32_t code) { return MakeObjectEvent(o->GetId(), code, 0, 0); }
    // Counts from the last time the list was cleared, not from the last Step.
    int Count(SceneEntity* o, uint32_t code) {
        int n = 0;
        for (const Seen& s : seen) n += s.id == o->GetId() && s.code == code;
        return n;
    }
};

TEST_F(SceneObjectTest, ModulesAreFoundByIdAndTheMusicModuleMayBeMissing) {
    EXPECT_EQ(root->GetObjectModule(), scene);
    EXPECT_EQ(root->GetPaintModule(), paint);
    EXPECT_EQ(root->GetResourceModule(), resources);
    EXPECT_EQ(root->GetInputModule(), input);
    EXPECT_EQ(root->GetMusicModule(), nullptr);
    // Never added to a scene, so it has no core to ask: module lookups give null and sizes give 0
    // instead of failing.
    SceneObject loose;
    EXPECT_EQ(loose.GetObjectModule(), nullptr);
    EXPECT_EQ(loose.GetViewWidth(), 0);
}

// The two negative answers differ: -1 means the core has no such setting, -2 that there is no core
// to ask. Strings answer null in both cases.
TEST_F(SceneObjectTest, SettingsGoToTheCoreAndAnswerMinusTwoWithoutOne) {
    EXPECT_EQ(root->GetConfigInt(3), 22);
    EXPECT_EQ(root->GetConfigInt(999), -1);
    root->SetConfigInt(999, 5);
    EXPECT_EQ(core->GetConfigInt(999), 5);
    root->SetConfigString(7, "abc");
    EXPECT_STREQ(root->GetConfigString(7), "abc");
    EXPECT_EQ(root->GetConfigString(8), nullptr);

    SceneObject loose;
    EXPECT_EQ(loose.GetConfigInt(3), -2);
    EXPECT_EQ(loose.GetConfigString(7), nullptr);
    loose.SetConfigInt(1, 1);  // nothing to set, nothing fails
    EXPECT_EQ(loose.Now(), 0u);
}

TEST_F(SceneObjectTest, ViewAndClock) {
    EXPECT_EQ(root->GetViewWidth(), 800);
    EXPECT_EQ(root->GetViewHeight(), 600);
    // Filled with ones so that the expected zero shows the rectangle was really written. The call
    // returns the same pointer it was given.
    EntityRect r{1, 1, 1, 1};
    EXPECT_EQ(root->GetViewRect(&r), &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 800);
    EXPECT_EQ(r.bottom, 600);
    EXPECT_EQ(root->Now(), core->GetTime());
}

TEST_F(SceneObjectTest, DrawPictureGoesToThePersistentBackgroundAndFillsTheViewForSmallSizes) {
    AddPicture("Table.bmp");
    PictureInfo pic;
    root->GetPictureInfo(&pic, "Table", 0);
    ASSERT_NE(pic.image, nullptr);
    // Neither 0 nor -5 is a usable size, so the draw takes the view's 800 x 600. The next draw
    // keeps its own 40 x 50, and the null picture adds no draw at all, which leaves two.
    root->DrawPicture(&pic, 5, 6, 0, -5, 30.0);
    root->DrawPicture(&pic, 1, 2, 40, 50, 0.0);
    root->DrawPicture(nullptr, 1, 2, 40, 50, 0.0);
    ASSERT_EQ(paint->draws.size(), 2u);
    EXPECT_EQ(paint->draws[0].x, 5);
    EXPECT_EQ(paint->draws[0].w, 800);
    EXPECT_EQ(paint->draws[0].h, 600);
    EXPECT_EQ(paint->draws[0].angle, 30.0);
    EXPECT_EQ(paint->draws[0].info.image, pic.image);
    EXPECT_EQ(paint->draws[1].w, 40);
    EXPECT_EQ(paint->draws[1].h, 50);
    root->ClearScreen(0x123456);
    EXPECT_EQ(paint->fills, std::vector<uint32_t>{0x123456});
}

TEST_F(SceneObjectTest, AMissingPictureGivesAnEmptyRecordAndOneLogLine) {
    PictureInfo info;
    // A leftover value that must be gone afterwards: a failed lookup clears the record instead of
    // leaving the caller's old data in it.
    info.width = 99;
    root->GetPictureInfo(&info, "NoSuchPicture", 0);
    EXPECT_EQ(info.image, nullptr);
    EXPECT_EQ(info.width, 0);
    const std::string log = ReadFile(Home() / "GameRun.log");
    size_t lines = 0;
    for (size_t at = log.find("NoSuchPicture"); at != std::string::npos; at = log.find("NoSuchPicture", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u);
    EXPECT_NE(log.find("res \"NoSuchPicture\" does not exists!"), std::string::npos);
}

TEST_F(SceneObjectTest, SavePictureAnswersWhatTheWriteDid) {
    AddPicture("Card.bmp");
    // An unknown picture must fail before the target is opened, so no empty file is left behind.
    EXPECT_FALSE(root->SavePicture("Missing", "missing.pps"));
    EXPECT_FALSE(std::filesystem::exists(Home() / "missing.pps"));

    ASSERT_TRUE(root->SavePicture("Card", "card.pps"));
    const std::string file = ReadFile(Home() / "card.pps");
    // Stops the test on a short file, as the checks below read the fourth byte.
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ(file.substr(0, 3), "pps");
    EXPECT_EQ(file[3], 6);

    // A target that cannot be written (a folder of that name is in the way) is a failure.
    std::filesystem::create_directories(Home() / "taken.pps");
    EXPECT_FALSE(root->SavePicture("Card", "taken.pps"));
}

TEST_F(SceneObjectTest, ResourceDataIsKeptAndUnloadingDropsThePicture) {
    AddPicture("Keep.bmp");
    // Looked up by the key text as it is passed: the title and the category word.
    const std::string keyText = ResourceKeyText("Keep.bmp", nullptr);
    const uint8_t* a = root->GetResourceData(keyText.c_str());
    ASSERT_NE(a, nullptr);
    // The same pointer twice: the data is kept after the first request, not loaded anew. The bare
    // file name below finds nothing, because the key text also holds the category word.
    EXPECT_EQ(a, root->GetResourceData(keyText.c_str()));
    EXPECT_EQ(a[0], 'B');
    EXPECT_EQ(root->GetResourceData("Keep.bmp"), nullptr);
    EXPECT_EQ(root->GetResourceData(ResourceKeyText("Other.bmp", nullptr).c_str()), nullptr);

    PictureInfo pic;
    root->GetPictureInfo(&pic, "Keep", 0);
    ASSERT_NE(pic.image, nullptr);
    const size_t cached = paint->GetCachedCount();
    // With false only the decoded picture leaves the paint module's cache, while the resource
    // bytes stay and the picture can be loaded again.
    root->UnloadPicture("Keep", false);
    EXPECT_EQ(paint->GetCachedCount(), cached - 1);
    EXPECT_TRUE(resources->HasResource(MakeNameKey(keyText.c_str())));

    // Loads the picture back from the bytes that were kept. Unloading with true then drops those
    // bytes as well.
    root->GetPictureInfo(&pic, "Keep", 0);
    root->UnloadPicture("Keep", true);
    EXPECT_FALSE(resources->HasResource(pic.nameKey));
}

TEST_F(SceneObjectTest, ResourceFilesAndFoldersAreRegistered) {
    std::filesystem::create_directories(Home() / "res");
    { std::ofstream(Home() / "res" / "note.txt") << "hello"; }
    const std::string file = (Home() / "res" / "note.txt").string();
    const std::string keyText = ResourceKeyText(file.c_str(), "Greeting");
    EXPECT_EQ(root->AddResourceFile(file.c_str(), "Greeting"), MakeNameKey(keyText.c_str()).rs);
    ASSERT_NE(root->GetResourceData(keyText.c_str()), nullptr);
    // Compared as a C string, so a zero byte must follow the loaded data although the file holds
    // only the five letters.
    EXPECT_STREQ(reinterpret_cast<const char*>(root->GetResourceData(keyText.c_str())), "hello");
    EXPECT_TRUE(root->AddResourceDirectory((Home() / "res").string().c_str()));
    EXPECT_FALSE(root->AddResourceDirectory((Home() / "none").string().c_str()));
    EXPECT_FALSE(root->LoadResourcePack((Home() / "none.pak").string().c_str()));
}

TEST_F(SceneObjectTest, ObjectsAreCreatedUnderTheObjectAndFoundByNameInAddingOrder) {
    SceneEntity* a = root->CreateEntity();
    SurfaceEntity* s = root->CreateSurface(20, 10, 0xff00ff);
    AddPicture("Face.bmp");
    PictureInfo pic;
    root->GetPictureInfo(&pic, "Face", 0);
    PictureEntity* p = root->CreatePicture(&pic);
    ASSERT_TRUE(a && s && p);
    EXPECT_EQ(a->GetParent(), root->GetParent());  // the scene's rule for the parent it records
    EXPECT_EQ(p->GetWidth(), 2.0);
    EXPECT_EQ(s->GetType(), OBJTYPE_SURFACE);
    a->SetName("InputBar");
    s->SetName("InputBar");
    // Both objects carry this name, and the one added first wins. Names are compared with their
    // case.
    EXPECT_EQ(root->FindObjectByName("InputBar"), a);
    EXPECT_EQ(root->FindObjectByName("inputbar"), nullptr);
    EXPECT_EQ(root->FindObject(s->GetId()), s);
    EXPECT_EQ(root->FindObject(123456), nullptr);
}

TEST_F(SceneObjectTest, RemovingNowCancelsItsActionsWithoutNotify) {
    Probe* target = AddProbe(100, 100, 10, 10);
    const uint32_t id = target->GetId();
    const ObjectEvent notify = EventTo(root, 80000001);
    // Going from 1.0 down to 0.0 by 0.1 every 30 ms takes about 300 ms. The twenty steps of 31 ms
    // below last 620 ms, so a fade that survived the removal would have reported its end by then.
    root->FadeTo(target, -0.1, 0.0, 30, &notify);
    Settle();
    root->RemoveObject(target, false);
    EXPECT_EQ(root->FindObject(id), nullptr);
    for (int i = 0; i < 20; ++i) Step(31);
    EXPECT_EQ(Count(root, 80000001), 0);
    root->RemoveObject(nullptr, false);
}

TEST_F(SceneObjectTest, RemovingLaterDeactivatesNowAndRemovesOnALaterTick) {
    Probe* target = AddProbe(100, 100, 10, 10);
    // The id is taken first because the pointer must not be used once the object has been removed.
    const uint32_t id = target->GetId();
    root->RemoveObject(target, true);
    EXPECT_EQ(root->FindObject(id), target);
    EXPECT_FALSE(target->IsActive());
    Settle();
    EXPECT_EQ(root->FindObject(id), nullptr);
}

TEST_F(SceneObjectTest, TheSecondStepOfAGroupStartsWhenTheFirstHasFinished) {
    Probe* a = AddProbe(0, 0, 10, 10);
    Probe* b = AddProbe(0, 0, 10, 10);
    a->SetAlpha(0.0);
    const ObjectEvent doneA = EventTo(root, 80000001);
    const ObjectEvent doneB = EventTo(root, 80000002);
    const ObjectEvent doneC = EventTo(root, 80000003);
    // Actions started from here on form the first step of the group, NextGroup opens the second
    // and EndGroup closes it. The second step waits for all of the first: the short fade ends well
    // before the 200 ms timer, and only then may the third event come.
    ASSERT_NE(root->BeginGroup(), nullptr);
    root->FadeTo(a, 0.5, 1.0, 30, &doneA);  // three ticks
    root->StartTimer(200, &doneB);
    ASSERT_NE(root->NextGroup(), nullptr);
    root->SetActiveLater(b, false, &doneC);
    root->EndGroup();
    std::vector<uint32_t> order;
    for (int i = 0; i < 20; ++i) {
        Step(31);
        // The list holds everything seen so far, so each pass reads it again and keeps a code only
        // the first time. The limit on the code leaves out the engine's own events that root also
        // receives.
        for (const Seen& s : seen)
            if (s.id == root->GetId() && s.code > 80000000 &&
                std::find(order.begin(), order.end(), s.code) == order.end())
                order.push_back(s.code);
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{80000001, 80000002, 80000003}));
    EXPECT_FALSE(b->IsActive());
}

TEST_F(SceneObjectTest, ACancelledGroupSendsNoNotify) {
    const ObjectEvent done = EventTo(root, 80000001);
    ActionGroup* g = root->BeginGroup();
    root->StartTimer(100, &done);
    root->EndGroup();
    // Cancelled before any tick has run, so the group pointer is still good. The 310 ms that
    // follow are well beyond the 100 ms timer.
    root->CancelGroup(g);
    for (int i = 0; i < 10; ++i) Step(31);
    EXPECT_EQ(Count(root, 80000001), 0);
}

TEST_F(SceneObjectTest, TimerFiresOnceAndRepeatEventRepeats) {
    const ObjectEvent once = EventTo(root, 80000001);
    const ObjectEvent again = EventTo(root, 80000002);
    EXPECT_NE(root->StartTimer(100, &once), 0u);
    EXPECT_NE(root->RepeatEvent(100, -1, &again), 0u);
    // Ten steps of 101 ms with a period of 100. The first tick only starts the count, so about
    // nine repeats are due, and the lower limit of 8 leaves some room. The -1 means no end.
    for (int i = 0; i < 10; ++i) Step(101);
    EXPECT_EQ(Count(root, 80000001), 1);
    EXPECT_GE(Count(root, 80000002), 8);
}

TEST_F(SceneObjectTest, RepeatEventCatchesUpOnMissedPeriodsAndStopsAtItsCount) {
    const ObjectEvent ev = EventTo(root, 80000002);
    // The number of events due is the elapsed time divided by the period, so one late tick can
    // send several. At 250 ms two are due; at 400 ms it would be four, but the count of 3 lets
    // only one more out.
    const uint64_t id = root->RepeatEvent(100, 3, &ev);
    ASSERT_NE(id, 0u);
    Step(11);  // first tick: elapsed 0
    EXPECT_EQ(Count(root, 80000002), 0);
    Step(250);  // elapsed 250: two due
    EXPECT_EQ(Count(root, 80000002), 2);
    Step(150);  // elapsed 400: the third, then finished
    EXPECT_EQ(Count(root, 80000002), 3);
    Step(500);
    EXPECT_EQ(Count(root, 80000002), 3);
    EXPECT_EQ(scene->CountPendingActions(), 0u);
}

// Refusals are decided at the start call, so no action is left pending that could never finish or
// report. A caller must compare the id with 0 before it waits for a notify.
TEST_F(SceneObjectTest, RefusedStartsAnswerZero) {
    const ObjectEvent toNobody = MakeObjectEvent(424242, 80000001, 0, 0);
    const ObjectEvent toRoot = EventTo(root, 80000001);
    Probe* p = AddProbe(0, 0, 1, 1);
    p->SetAlpha(0.5);
    EXPECT_EQ(root->RepeatEvent(100, 1, &toNobody), 0u);
    EXPECT_EQ(root->RepeatEvent(0, 1, &toRoot), 0u);
    EXPECT_EQ(root->RepeatEvent(100, 1, nullptr), 0u);
    EXPECT_EQ(root->Blink(nullptr, 0.1, 1, 30, 1, 0, nullptr), 0u);
    EXPECT_EQ(root->RotateTo(nullptr, 1, 2, 30, nullptr), 0u);
    // From 0.5, a step of -0.1 leads away from 1.0 and a step of 0.1 away from 0.2, while 0.0
    // never moves. None of the three would ever reach its goal.
    EXPECT_EQ(root->FadeTo(p, -0.1, 1.0, 30, nullptr), 0u);
    EXPECT_EQ(root->FadeTo(p, 0.1, 0.2, 30, nullptr), 0u);
    EXPECT_EQ(root->FadeTo(p, 0.0, 0.2, 30, nullptr), 0u);
    EXPECT_EQ(root->Animate(nullptr, 3, 1, 0, 0, nullptr), 0u);
    EXPECT_EQ(root->Flip(nullptr, 10, 180, nullptr, 30, nullptr), 0u);
    EXPECT_NE(root->PlaySoundLater("0123456789012345678901234567890", 1, nullptr), 0u);  // 31 bytes fit
    EXPECT_EQ(root->PlaySoundLater("01234567890123456789012345678901", 1, nullptr), 0u);
    const uint8_t big[61] = {};
    EXPECT_EQ(root->CallLater([](const uint8_t*) {}, big, 61), 0u);
    SceneObject loose;
    EXPECT_EQ(loose.StartTimer(10, nullptr), 0u);
}

TEST_F(SceneObjectTest, ActionIdsBeyondThirtyOneBitsAreCancelledWhole) {
    // Ids are 64-bit and grow for the life of the scene; move them far up.
    class HighIds : public ObjectModule {
    public:
        using ObjectModule::ObjectModule;
        // Lifts the id of every allocated action by a growing amount. The first timer's id already
        // needs bit 31 and the second's more than 32 bits, so a cancel that cut ids down would
        // miss its action. The base class may answer null, which is passed on.
        TimedAction* AllocAction() override {
            TimedAction* a = ObjectModule::AllocAction();
            if (a) a->id += next;
            next += 0x80000000ull;
            return a;
        }
        uint64_t next = 0x80000000ull;
    };
    auto* high = new HighIds(&glyphs);
    // Unloading takes the old scene away, so scene and root are pointed at the new ones before
    // EventTo, Count and the timers use them.
    ASSERT_EQ(core->UnloadModule(MODULE_OBJECT), AURELON_RETURN_OK);
    ASSERT_EQ(core->LoadModule(high, true, false), AURELON_RETURN_OK);
    scene = high;
    root = new Probe(&seen);
    scene->AddObject(root, nullptr);

    const ObjectEvent a = EventTo(root, 80000001);
    const ObjectEvent b = EventTo(root, 80000002);
    const ObjectEvent c = EventTo(root, 80000003);
    const uint64_t idA = root->StartTimer(100, &a);
    const uint64_t idB = root->StartTimer(100, &b);
    const uint64_t idC = root->StartTimer(100, &c);
    EXPECT_GE(idA, 0x80000000ull);
    EXPECT_GE(idB, 0x100000000ull);
    root->CancelAction(idA);
    root->CancelAction(idB);
    root->CancelAction(idC + 1);  // no such action: nothing changes
    // 300 ms in all, three times the timers' length: the two cancelled ones had time to fire, and
    // the third does so once.
    for (int i = 0; i < 6; ++i) Step(50);
    EXPECT_EQ(Count(root, 80000001), 0);
    EXPECT_EQ(Count(root, 80000002), 0);
    EXPECT_EQ(Count(root, 80000003), 1);
}

TEST_F(SceneObjectTest, CancellingByObjectStopsOnlyItsActions) {
    Probe* p = AddProbe(0, 0, 10, 10);
    Probe* q = AddProbe(0, 0, 10, 10);
    root->Blink(p, 0.1, -1, 30, 1.0, 0.0, nullptr);
    root->Blink(q, 0.1, -1, 30, 1.0, 0.0, nullptr);
    Settle();
    EXPECT_EQ(scene->CountPendingActions(), 2u);
    // This cancel is posted, so the scene needs another update before the count drops. Both blinks
    // are endless, so the one left over cannot have gone by finishing.
    root->CancelObjectActions(p->GetId());
    Settle();
    EXPECT_EQ(scene->CountPendingActions(), 1u);
}

// A cancel made while an update hands out its messages (a click, a posted event) takes effect at
// once: the actions it names do not run later in that update, whether they were running already,
// still on their way in the scene's ring, or posted in the same handler. The posted cancel only
// acts at the next update.
TEST_F(SceneObjectTest, CancellingNowStopsActionsLaterInTheSameUpdate) {
    constexpr uint32_t kHandOver = 80000010, kDue = 80000011;
    enum class Where { Running, InTheRing, PostedByTheHandler };
    struct Case {
        const char* name;
        Where where;
        bool byObject;  // CancelObjectActionsNow on the action's target, not CancelActionNow
    };
    const Case cases[] = {{"running", Where::Running, false},
                          {"in the ring", Where::InTheRing, false},
                          {"posted by the handler", Where::PostedByTheHandler, false},
                          {"running, by its object", Where::Running, true},
                          {"in the ring, by its object", Where::InTheRing, true},
                          {"posted by the handler, by its object", Where::PostedByTheHandler, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        Probe* target = AddProbe(0, 0, 10, 10);
        const ObjectEvent due = EventTo(root, kDue);
        // The action: a timer, or a glide of the target that says when it ends; due in the update
        // that hands the event over.
        const auto start = [&](uint32_t ms) {
            // The glide ignores ms. It starts at x = 0 and moves by 1.0 towards 500, so it is
            // still under way when the checks run.
            return c.byObject ? root->GlideTo(target, 500, 0, 1.0, 0.0, 0.0, &due) : root->StartTimer(ms, &due);
        };
        uint64_t id = 0;
        if (c.where == Where::Running) {
            id = start(100);
            Settle();
            // Time passes without a tick, so the next Step makes the 100 ms timer due in the very
            // update that also hands out the event.
            clock.Advance(90);
        }
        const ObjectEvent handOver = EventTo(root, kHandOver);
        scene->PostEventCopy(&handOver);  // handed out in the next update, before its actions run
        // Posted after the event, so the handler runs while this action is still waiting behind
        // it.
        if (c.where == Where::InTheRing) id = start(0);
        // The hook holds references to this pass's locals and reads id only when the event
        // arrives. It must be taken off before the pass ends.
        root->hook = [&](const ObjectEvent* ev) {
            if (ev->code != kHandOver) return;
            if (c.where == Where::PostedByTheHandler) id = start(0);
            if (c.byObject)
                root->CancelObjectActionsNow(target->GetId());
            else
                root->CancelActionNow(id);
        };
        // Read after a running glide has already made its first moves. For the glides this
        // position is the real check: they would need hundreds of ticks to send their event, so a
        // count of 0 alone would prove nothing.
        const double x = target->GetX();
        Step();  // hands the event over
        root->hook = nullptr;
        EXPECT_EQ(Count(root, kHandOver), 1);
        for (int i = 0; i < 4; ++i) Step(50);
        EXPECT_EQ(Count(root, kDue), 0);
        EXPECT_EQ(target->GetX(), x);
        EXPECT_EQ(scene->CountPendingActions(), 0u);
        // Each case starts with a fresh target, and the old one must not stay in the scene.
        scene->RemoveObject(target->GetId());
    }
}

// Alpha after each tick of a blink; the last value is where it finished.
TEST_F(SceneObjectTest, BlinkBouncesBetweenItsBoundsAndCountsTurnsAtTheTop) {
    Probe* p = AddProbe(0, 0, 10, 10);
    p->SetAlpha(0.5);
    const ObjectEvent done = EventTo(root, 80000001);
    root->Blink(p, 0.25, 2, 10, 1.0, 0.0, &done);
    // At the top 1.0 shows for two ticks, one that arrives and one that turns and counts; at the
    // bottom 0.0 shows once. The second turn at the top ends the blink. Multiples of 0.25 are
    // exact in binary, so the values can be compared without a tolerance.
    const std::vector<double> expected = {0.75, 1.0, 1.0, 0.75, 0.5, 0.25, 0.0, 0.25, 0.5, 0.75, 1.0, 1.0};
    std::vector<double> alphas;
    Step(11);  // first tick
    alphas.push_back(p->GetAlpha());
    // The limit of 20 values ends the loop if the notify never comes; the comparison then fails
    // instead of the test hanging.
    while (Count(root, 80000001) == 0 && alphas.size() < 20) {
        Step(30);  // the period was raised to 30
        alphas.push_back(p->GetAlpha());
    }
    EXPECT_EQ(alphas, expected);
}

TEST_F(SceneObjectTest, FadeRotateAndGlideFinishWhereTheySay) {
    // Each case states the finishing tick as well as the end value. 95 is no multiple of 10, so
    // the goal must be set and not just stepped to. The diagonal glide covers a distance of 50 at
    // 10 a tick, which takes 5. The glide of 100 at 5.7 takes 20 ticks, what steps of 5 give,
    // where full steps of 5.7 would need 18.
    struct Case {
        const char* name;
        std::function<uint64_t(Probe*, const ObjectEvent*)> start;
        std::function<void(Probe*)> before;
        int ticks;  // ticks up to and including the finishing one
        std::function<void(Probe*)> check;
    };
    const std::vector<Case> cases = {
        {"fade up past the goal", [&](Probe* p, const ObjectEvent* n) { return root->FadeTo(p, 0.3, 0.5, 30, n); },
         [](Probe* p) { p->SetAlpha(0.4); }, 2, [](Probe* p) { EXPECT_DOUBLE_EQ(p->GetAlpha(), 0.5); }},
        {"rotate to 95 by 10", [&](Probe* p, const ObjectEvent* n) { return root->RotateTo(p, 10, 95, 0, n); },
         [](Probe*) {}, 9, [](Probe* p) { EXPECT_DOUBLE_EQ(p->GetAngle(), 95.0); }},
        {"glide along x at 5.7", [&](Probe* p, const ObjectEvent* n) { return root->GlideTo(p, 100, 0, 5.7, 0, 0, n); },
         [](Probe* p) { p->MoveTo(0, 0); }, 20, [](Probe* p) { EXPECT_EQ(p->GetX(), 100.0); }},
        {"glide diagonally", [&](Probe* p, const ObjectEvent* n) { return root->GlideTo(p, 30, 40, 10, 0, 0, n); },
         [](Probe* p) { p->MoveTo(0, 0); }, 5,
         [](Probe* p) {
             EXPECT_EQ(p->GetX(), 30.0);
             EXPECT_EQ(p->GetY(), 40.0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        Probe* p = AddProbe(0, 0, 10, 10);
        c.before(p);
        const ObjectEvent done = EventTo(root, 80000001);
        ASSERT_NE(c.start(p, &done), 0u);
        int ticks = 0;
        Step(11);
        ++ticks;
        // Ends after 100 ticks if an action never reports, so the tick check fails and the test
        // does not hang.
        while (Count(root, 80000001) == 0 && ticks < 100) {
            Step(30);
            ++ticks;
        }
        EXPECT_EQ(ticks, c.ticks);
        c.check(p);
    }
}

TEST_F(SceneObjectTest, AFadeUpShowsTheSteppedValueBeforeSettingTheGoal) {
    Probe* p = AddProbe(0, 0, 10, 10);
    p->SetAlpha(0.4);
    // 0.4 + 0.3 = 0.7 lies past the goal of 0.5 and is still shown for one tick. Code that reads
    // alpha during a fade up can see values above the goal.
    root->FadeTo(p, 0.3, 0.5, 30, nullptr);
    Step(11);
    EXPECT_DOUBLE_EQ(p->GetAlpha(), 0.7);
    Step(30);
    EXPECT_DOUBLE_EQ(p->GetAlpha(), 0.5);
}

TEST_F(SceneObjectTest, ATinyRotationNeverFinishes) {
    Probe* p = AddProbe(0, 0, 10, 10);
    root->RotateTo(p, 0.5, 90, 0, nullptr);
    // 300 ticks of 0.5 would add up to 150 degrees, well past 90, yet the action is still pending.
    // A caller must not wait for the notify of such a small step.
    for (int i = 0; i < 300; ++i) Step(30);
    EXPECT_EQ(scene->CountPendingActions(), 1u);
}

TEST_F(SceneObjectTest, StartDelayMeasuresFromTheCallAndResizeStepsToItsGoal) {
    const ObjectEvent d = EventTo(root, 80000001);
    // The 100 ms count from this call and not from the action's first tick: 60 + 41 = 101 ms is
    // enough.
    root->StartDelay(100, &d);
    Step(60);
    EXPECT_EQ(Count(root, 80000001), 0);
    Step(41);
    EXPECT_EQ(Count(root, 80000001), 1);

    Probe* p = AddProbe(0, 0, 7, 7);
    const ObjectEvent r = EventTo(root, 80000002);
    // Start size 10 x 20, goal 25 x 5, steps of 10. Width goes 10, 20, 25 and height 20, 10, 5:
    // the last step is cut short on both sides so that neither passes its goal.
    root->ResizeTo(p, 10, 20, 25, 5, 10, 10, &r);
    Step(11);  // put at the start size
    EXPECT_EQ(p->GetWidth(), 10.0);
    EXPECT_EQ(p->GetHeight(), 20.0);
    Step(30);
    EXPECT_EQ(p->GetWidth(), 20.0);
    EXPECT_EQ(p->GetHeight(), 10.0);
    Step(30);
    EXPECT_EQ(p->GetWidth(), 25.0);
    EXPECT_EQ(p->GetHeight(), 5.0);
    EXPECT_EQ(Count(root, 80000002), 1);
}

TEST_F(SceneObjectTest, CallLaterRunsOnceWithItsCopiedData) {
    // Static because the callback captures nothing and can only reach data of static lifetime. It
    // is cleared since it would keep its text if the test ran again in the same process.
    static std::string got;
    got.clear();
    char data[8] = "abcdefg";
    root->CallLater([](const uint8_t* d) { got += reinterpret_cast<const char*>(d); },
                    reinterpret_cast<const uint8_t*>(data), sizeof data);
    // Changed after the call: the action must have taken its own copy, which includes the closing
    // zero byte that the callback's append relies on. The extra tick below would show a second
    // run.
    data[0] = 'X';
    Settle();
    Step(31);
    EXPECT_EQ(got, "abcdefg");
}

TEST_F(SceneObjectTest, PlaySoundLaterFinishesWithoutAMusicModule) {
    const ObjectEvent ev = EventTo(root, 80000001);
    // The start is accepted although there is nothing to play the sound with. The action must
    // still end by itself and not stay pending for ever.
    EXPECT_NE(root->PlaySoundLater("ding", 1, &ev), 0u);
    Settle();
    EXPECT_EQ(scene->CountPendingActions(), 0u);
}

TEST_F(SceneObjectTest, AnimateModeThreeShowsAFrameModuloTheCount) {
    AddPicture("Still.bmp");
    PictureInfo pic;
    root->GetPictureInfo(&pic, "Still", 0);
    PictureEntity* e = root->CreatePicture(&pic);
    ASSERT_NE(e, nullptr);
    const ObjectEvent done = EventTo(root, 80000001);
    // 7 modulo a single frame is 0. Mode 3 only picks a frame, so it reports on its first tick.
    EXPECT_NE(root->Animate(e, 3, 7, 0, 0, &done), 0u);
    Step(11);
    EXPECT_EQ(Count(root, 80000001), 1);
    EXPECT_EQ(e->GetCurrentFrame(), 0u);  // a single frame stays
}

// Registers an animation of `frames` frames of `delay` ms each, w x h pixels.
PictureEntity* MakeAnimation(SceneObject* owner, RecordingPaint* paint, const char* name, uint16_t frames,
                             uint32_t delay, uint16_t w = 2, uint16_t h = 2) {
    // The pixels and delays are heap blocks passed on with the descriptor and not freed here. Four
    // bytes a pixel make 2 x 2 x 4 x 5 = 80 bytes for five frames.
    ImageDescriptor d;
    d.width = w;
    d.height = h;
    d.frameCount = frames;
    d.flags = IMAGE_FLAG_DELAYS;
    d.dataSize = uint32_t(w) * h * 4 * frames;
    d.pixels = static_cast<uint8_t*>(std::calloc(d.dataSize, 1));
    d.frameDelays = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * frames));
    for (uint16_t i = 0; i < frames; ++i) d.frameDelays[i] = delay;
    // Registered under the name plus the picture suffix, so that the lookup by the plain name
    // finds it in the paint module. If it does not, the function answers null, which callers have
    // to check.
    paint->AddImage(MakeNameKey((std::string(name) + PICTURE_KEY_SUFFIX).c_str()), d);
    PictureInfo info;
    owner->GetPictureInfo(&info, name, 0);
    return info.image ? owner->CreatePicture(&info) : nullptr;
}

TEST_F(SceneObjectTest, AnimationModes) {
    struct Case {
        const char* name;
        // The mode decides what value means: cycles in mode 0, frames in mode 1, milliseconds in
        // mode 2, a frame number in mode 3 and steps in mode 4. With five frames of 100 ms, one
        // cycle from frame 2 shows 2, 3, 4, 0 and ends on 1.
        int32_t mode, value;
        uint32_t startFrame, period, firstFrame;
        uint32_t finishesAfter;  // ms of the finishing tick, at most
        uint32_t lastFrame;
    };
    const std::vector<Case> cases = {
        {"one cycle", 0, 1, 0, 0, 0, 500 + 30, 4},
        {"one cycle from frame 2", 0, 1, 2, 0, 0, 500 + 30, 1},
        {"two frames' time", 1, 2, 1, 0, 1, 200 + 30, 3},
        {"play for 250 ms then frame 250 mod 5", 2, 250, 0, 0, 0, 250 + 30, 0},
        {"show frame 7 mod 5", 3, 7, 0, 0, 0, 0, 2},
        {"three steps", 4, 3, 0, 50, 0, 3 * 50, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        PictureEntity* pic = MakeAnimation(root, paint, c.name, 5, 100);
        ASSERT_NE(pic, nullptr);
        pic->SetFrame(static_cast<uint16_t>(c.firstFrame));
        const ObjectEvent done = EventTo(root, 80000001);
        ASSERT_NE(root->Animate(pic, c.mode, c.value, c.startFrame, c.period, &done), 0u);
        // Counted after the first tick, which only starts the action's time, so mode 3 has to
        // finish at 0. The extra 30 ms in the table allow for ticks that fall between frame
        // changes.
        uint32_t ms = 0;
        Step(11);
        while (Count(root, 80000001) == 0 && ms < 2000) {
            Step(10);
            ms += 10;
        }
        EXPECT_LE(ms, c.finishesAfter);
        EXPECT_EQ(pic->GetCurrentFrame(), c.lastFrame);
    }
    // Endless: a cycle count of -1 never finishes.
    PictureEntity* loop = MakeAnimation(root, paint, "loop", 3, 40);
    root->Animate(loop, 0, -1, 0, 0, nullptr);
    // 3000 ms are 25 cycles of 3 x 40 ms, so a count that ended anywhere below that would show.
    for (int i = 0; i < 100; ++i) Step(30);
    EXPECT_EQ(scene->CountPendingActions(), 1u);
}

TEST_F(SceneObjectTest, AFlipNarrowsSwapsTheFaceAtNinetyDegreesAndWidensAgain) {
    PictureEntity* card = MakeAnimation(root, paint, "FaceA", 1, 0, 20, 10);
    PictureInfo back;
    // Called to register the picture; the entity it returns is not needed, and the record is
    // fetched again by name.
    MakeAnimation(root, paint, "FaceB", 1, 0, 30, 10);
    root->GetPictureInfo(&back, "FaceB", 0);
    ASSERT_TRUE(card && back.image);
    // Read before the flip, because afterwards the same handle gives the other face.
    ImageDescriptor* front = card->GetPicture()->GetImage();
    const ObjectEvent done = EventTo(root, 80000001);
    ASSERT_NE(root->Flip(card, 10, 180, &back, 0, &done), 0u);
    int ticks = 1;
    Step(11);
    std::vector<double> widths{card->GetWidth()};
    while (Count(root, 80000001) == 0 && ticks < 50) {
        Step(30);
        ++ticks;
        widths.push_back(card->GetWidth());
    }
    EXPECT_EQ(ticks, 18);  // angles 0, 10, ... 170
    EXPECT_EQ(widths[0], 20.0);
    EXPECT_NEAR(widths[9], 0.0, 1e-3);  // 90 degrees: the other face, edge on
    // The width is 20 * |cos(angle)| throughout, based on the first face's 20 and not on the
    // second's 30. The last angle shown is 170, so the card ends at about 19.7 and not at its full
    // width.
    EXPECT_NEAR(widths[17], 20 * std::fabs(std::cos(170 * 3.1415927 / 180)), 1e-3);
    EXPECT_EQ(card->GetPicture()->GetImage(), back.image);
    EXPECT_NE(front, back.image);
}

TEST_F(SceneObjectTest, AnOpaqueSquareCastsABlurredShadowBehindIt) {
    SurfaceEntity* src = root->CreateSurface(10, 10, 0x000000);
    ASSERT_NE(src, nullptr);
    src->Clear();
    src->MoveTo(100, 100);
    src->SetZ(5.0);
    src->Activate();
    SurfaceEntity* shadow = root->CreateShadow(src);
    ASSERT_NE(shadow, nullptr);
    // One pixel of room on each side for the blur makes 12 out of 10. The shadow's centre lies 2
    // right of and 2 below the source's centre.
    EXPECT_EQ(shadow->GetWidth(), 12.0);
    EXPECT_EQ(shadow->GetX(), src->GetLeft() + 5 + 2);
    EXPECT_EQ(shadow->GetY(), src->GetTop() + 5 + 2);
    EXPECT_LT(shadow->GetZ(), 5.0);
    EXPECT_TRUE(shadow->IsActive());
    EXPECT_EQ(src->GetComponentFlags(shadow->GetId()), CF_FOLLOW_ALL);
    PictureHandle* h = shadow->GetPicture();
    // Each pixel is the mean of its 3 x 3 neighbourhood, counting only cells inside the picture.
    // At (6, 6) all nine are opaque. The corner has four cells, one of them opaque: 255 / 4 = 63.
    // At (1, 0) two of six are opaque, which gives 85.
    EXPECT_EQ(h->GetAlphaAt(6, 6), 255);
    EXPECT_EQ(h->GetAlphaAt(0, 0), 63);
    EXPECT_EQ(h->GetAlphaAt(11, 0), 63);
    EXPECT_EQ(h->GetAlphaAt(1, 0), 255 * 2 / 6);
    EXPECT_EQ(root->CreateShadow(root), nullptr);  // nothing to cast
}

TEST_F(SceneObjectTest, LockCoreEntersTheCoresLock) {
    root->LockCore();
    std::atomic<bool> entered{false};
    std::thread other([&] {
        core->Lock();
        entered = true;
        core->Unlock();
    });
    // Gives the other thread time to reach the lock. If it has not got there yet, the check below
    // still passes, so a slow machine causes no false failure.
    plat::SleepMs(50);
    EXPECT_FALSE(entered);  // held by the scene object
    // Must come before the join: the other thread cannot end while the lock is held, and the test
    // would wait for ever.
    root->UnlockCore();
    other.join();
    EXPECT_TRUE(entered);

    SceneObject loose;  // no core: locking it holds nothing, so the thread goes straight in
    loose.LockCore();
    std::thread free([&] {
        core->Lock();
        core->Unlock();
    });
    free.join();
    loose.UnlockCore();
}

}  // namespace
