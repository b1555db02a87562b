/*
 * Checks entities against a scene double: position, size, hit tests, depth, components that follow
 * an owner, event bindings and animation timing. An entity reaches the double through GameCore,
 * which holds it as the object module. The double delivers sent and posted events inside the call,
 * so nothing here has to tick a clock. Most tests own their entities through unique_ptr while the
 * double keeps raw pointers by id, so an entity must leave that map before anything walks the map
 * after its death. The frame timing test at the end uses entities that are in no scene at all.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>
#include "engine/kernel/game_core.h"
#include "engine/core/picture_entity.h"
#include "engine/core/scene_host.h"

namespace {

// A stand-in scene: gives ids, delivers sent events at once and records what entities ask.
class FakeScene : public SceneHost {
public:
    uint32_t GetId() override { return MODULE_OBJECT; }
    const char* GetName() override { return "ObjectModule"; }
    // p1 changes its meaning with the message: an ObjectEvent for send and post, an entity for
    // invalidate and remove. Every message code is recorded first. A post is handled like a send,
    // before the call returns, and the answer is the target handler's own, or 0 when no object has
    // that id.
    int32_t OnMessage(uint32_t message, intptr_t p1, intptr_t) override {
        messages.push_back(message);
        if (message == OBJMSG_SEND_EVENT || message == OBJMSG_POST_EVENT) {
            const ObjectEvent* ev = reinterpret_cast<const ObjectEvent*>(p1);
            auto it = objects.find(ev->target);
            return it == objects.end() ? 0 : static_cast<int32_t>(it->second->HandleEvent(ev));
        }
        if (message == OBJMSG_INVALIDATE) invalidated.push_back(reinterpret_cast<SceneEntity*>(p1));
        if (message == OBJMSG_REMOVE_OBJECT) removed.push_back(reinterpret_cast<SceneEntity*>(p1));
        return 0;
    }
    // The search starts at 0.0, so an empty layer, or one with only negative depths, answers 0.
    // With depths 1.0 and 2.0 in one layer it answers 2.0, which BringToTop turns into 3.0.
    double GetTopDepth(uint32_t layer) override {
        double top = 0.0;
        for (auto& [id, e] : objects)
            if (e->GetLayer() == layer && e->GetZ() > top) top = e->GetZ();
        return top;
    }
    // Unlike Add, this takes ownership through the owned list. The parent is set last, when the
    // entity already has its id and depth.
    void AddObject(SceneEntity* object, SceneEntity* parent) override {
        owned.emplace_back(object);
        Add(object);
        object->SetParent(parent);
    }
    // Attaches an entity the test keeps.
    void Add(SceneEntity* e) {
        uint32_t id = nextId++;
        e->Attach(GetCore(), id);
        // The first entity gets id 10001 and so depth 1.0, the next 2.0. Later entities thus start
        // above earlier ones, and the depth tests count on these numbers.
        e->SetZ(id - 10000.0);
        objects[id] = e;
    }

    uint32_t nextId = 10001;
    std::map<uint32_t, SceneEntity*> objects;
    std::vector<std::unique_ptr<SceneEntity>> owned;
    std::vector<uint32_t> messages;
    std::vector<SceneEntity*> invalidated, removed;
};

class EntityTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_scene = new FakeScene;
        ASSERT_EQ(m_core.LoadModule(m_scene, true, false), AURELON_RETURN_OK);
    }
    // An entity in the scene, centred at (x, y).
    std::unique_ptr<SceneEntity> Make(double x, double y, double w, double h) {
        // The entity is attached before it is moved and sized, so these calls already run inside a
        // scene. The caller owns the result; the scene double only borrows it.
        auto e = std::make_unique<SceneEntity>();
        m_scene->Add(e.get());
        e->MoveTo(x, y);
        e->SetSize(w, h);
        return e;
    }
    // The test body's unique_ptrs have already destroyed their entities here, while the core lives
    // on until the fixture goes. Clearing the map leaves no dead pointers for whatever the core
    // does as it is destroyed.
    void TearDown() override { m_scene->objects.clear(); }

    GameCore m_core;
    FakeScene* m_scene = nullptr;
};

TEST_F(EntityTest, NewEntityDefaults) {
    SceneEntity e;
    EXPECT_EQ(e.GetX(), -100000.0);
    EXPECT_EQ(e.GetY(), -100000.0);
    EXPECT_EQ(e.GetAlpha(), 1.0);
    EXPECT_EQ(e.GetLayer(), 0u);
    EXPECT_TRUE(e.IsShown());
    EXPECT_FALSE(e.IsInputEnabled());
    EXPECT_EQ(e.GetId(), 0u);
    EXPECT_FALSE(e.IsAttached());
    ObjectEvent ev = MakeObjectEvent(10001, EVT_ACTIVATE, 0, 0);
    EXPECT_EQ(e.SendEvent(&ev), 0u);  // not in the scene: nothing sent
}

TEST_F(EntityTest, HitTestCases) {
    struct Case {
        const char* name;
        double x, y, w, h, angle;
        bool clip;
        EntityRect rect;
        int px, py;
        bool hit;
    };
    const Case cases[] = {
        {"left edge inside", 100, 50, 10, 10, 0, false, {}, 95, 50, true},
        {"right edge last pixel", 100, 50, 10, 10, 0, false, {}, 104, 50, true},
        {"right edge excluded", 100, 50, 10, 10, 0, false, {}, 105, 50, false},
        {"left of left edge", 100, 50, 10, 10, 0, false, {}, 94, 50, false},
        {"odd width centre", 100, 50, 11, 11, 0, false, {}, 94, 44, true},
        {"clip rectangle excludes", 100, 50, 10, 10, 0, true, {0, 0, 98, 100}, 99, 50, false},
        {"clip rectangle includes", 100, 50, 10, 10, 0, true, {0, 0, 98, 100}, 97, 50, true},
        {"rotated 90: above centre", 100, 100, 40, 10, 90, false, {}, 100, 85, true},
        {"rotated 90: right of centre", 100, 100, 40, 10, 90, false, {}, 115, 100, false},
        {"rotated 90: beside centre", 100, 100, 40, 10, 90, false, {}, 104, 100, true},
        {"rotated 45: corner of square", 100, 100, 20, 20, 45, false, {}, 109, 109, false},
        {"rotated 45: along diagonal", 100, 100, 20, 20, 45, false, {}, 113, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = Make(c.x, c.y, c.w, c.h);
        e->SetAngle(c.angle);
        // Set only for the clip cases, so the others run with the rectangle a new entity has, not
        // with an empty one passed in. The rectangle is in scene coordinates: its right side of 98
        // cuts off x = 99 of an entity that reaches 104.
        if (c.clip) e->SetRect(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
        EXPECT_EQ(e->HitTest(c.px, c.py), c.hit);
    }
}

TEST_F(EntityTest, ScaledEntityHitsItsNewArea) {
    auto e = Make(100, 100, 10, 10);
    EXPECT_FALSE(e->HitTest(108, 100));
    // Scaling keeps the centre: x now runs from 90 to 109, so 108 is inside, while y still ends
    // before 105 and 106 stays outside.
    e->Scale(2.0, 1.0);
    EXPECT_EQ(e->GetWidth(), 20.0);
    EXPECT_TRUE(e->HitTest(108, 100));
    EXPECT_FALSE(e->HitTest(100, 106));
}

// A 20 x 20 picture whose only opaque pixels are (5, 5) and (19, 19).
class PictureFixture {
public:
    // The descriptor points into the pixels vector and info points to the descriptor. The vector
    // must not grow after this, and a copy of the fixture would still point at the first one's
    // data.
    PictureFixture() {
        image.serial = 7;
        image.width = 20;
        image.height = 20;
        image.frameCount = 1;
        image.flags = IMAGE_FLAG_ALPHA;
        pixels.assign(20 * 20 * 4, 0);
        image.pixels = pixels.data();
        image.dataSize = static_cast<uint32_t>(pixels.size());
        Opaque(5, 5);
        Opaque(19, 19);
        info.serial = 7;
        info.image = &image;
        info.width = 20;
        info.height = 20;
        info.blendColor = NO_BLEND_COLOR;
    }
    // Four bytes a pixel with alpha last: (5, 5) is byte (5 * 20 + 5) * 4 + 3 = 423.
    void Opaque(int x, int y) { pixels[(y * 20 + x) * 4 + 3] = 255; }

    std::vector<uint8_t> pixels;
    ImageDescriptor image;
    PictureInfo info;
};

TEST_F(EntityTest, PixelHitsFollowAlphaAtTheScaledPixel) {
    // Declared before the entity, so it is destroyed after it and the borrowed picture data
    // outlives its user.
    PictureFixture pic;
    auto e = std::make_unique<PictureEntity>();
    m_scene->Add(e.get());
    e->MoveTo(100, 100);
    e->AddFlags(EF_PIXEL_HIT);
    EXPECT_FALSE(e->HitTest(100, 100));  // no picture info yet: zero size
    e->SetPicture(&pic.info, true);
    EXPECT_EQ(e->GetWidth(), 20.0);
    // A scene point maps back as (point - corner) * picture size / entity size, cut to a whole
    // pixel. So 91 gives 11 * 20 / 40 = 5.5, still pixel 5, while 92 gives 6.
    e->SetSize(40, 40);  // shown at twice its size
    // Top-left corner is (80, 80): (90, 90) is picture pixel (5, 5).
    EXPECT_TRUE(e->HitTest(90, 90));
    EXPECT_TRUE(e->HitTest(91, 91));
    EXPECT_FALSE(e->HitTest(92, 90));    // pixel (6, 5) is transparent
    EXPECT_TRUE(e->HitTest(119, 119));   // pixel (19, 19)
    EXPECT_FALSE(e->HitTest(120, 120));  // outside the bounds

    SceneEntity plain;  // pixel test without a picture: never a hit
    plain.MoveTo(100, 100);
    plain.SetSize(40, 40);
    plain.AddFlags(EF_PIXEL_HIT);
    EXPECT_FALSE(plain.HitTest(90, 90));

    // A picture without width has no pixel to look up. The entity keeps its 40 x 40 size, since no
    // resize is asked, so the miss comes from the picture and not from the bounds.
    PictureInfo empty = pic.info;
    empty.width = 0;
    e->SetPicture(&empty, false);
    EXPECT_FALSE(e->HitTest(90, 90));
}

TEST_F(EntityTest, DepthAndLayerLimitsAndOrder) {
    auto a = Make(0, 0, 10, 10);
    auto b = Make(0, 0, 10, 10);
    EXPECT_EQ(a->GetZ(), 1.0);  // id - 10000
    EXPECT_EQ(b->GetZ(), 2.0);
    // The top of the layer is b's 2.0, so a goes one above it.
    a->BringToTop();
    EXPECT_EQ(a->GetZ(), 3.0);
    b->SetLayer(5);
    a->BringToTop();  // b no longer shares its layer: its own depth + 1
    EXPECT_EQ(a->GetZ(), 4.0);

    // Depth and layer are both capped: a move by 2000000 stops at 999989, and layer 5000000
    // becomes 1000000. SetTopMost then uses 1000100, above that cap, so a capped layer cannot
    // cover a topmost entity.
    a->SetZ(0);
    a->MoveZ(2000000);
    EXPECT_EQ(a->GetZ(), 999989.0);
    a->SetLayer(5000000);
    EXPECT_EQ(a->GetLayer(), 1000000u);
    a->SetTopMost();
    EXPECT_EQ(a->GetLayer(), 1000100u);
    EXPECT_TRUE(a->GetFlags() & EF_TOPMOST);

    // The entity picked at a point: highest layer first, then highest depth.
    auto low = Make(50, 50, 20, 20);
    auto mid = Make(50, 50, 20, 20);
    auto high = Make(50, 50, 20, 20);
    low->SetLayer(2);
    low->SetZ(500);
    mid->SetLayer(1);
    mid->SetZ(900);
    high->SetLayer(2);
    high->SetZ(600);
    SceneEntity* picked = nullptr;
    // The choice is made here from HitTest, GetLayer and GetZ. low is taken first, mid loses on
    // its layer despite depth 900, and high replaces low with 600 against 500. With high last in
    // the list, taking the first hit would fail.
    for (SceneEntity* e : {low.get(), mid.get(), high.get()}) {
        if (!e->HitTest(50, 50)) continue;
        if (!picked || e->GetLayer() > picked->GetLayer() ||
            (e->GetLayer() == picked->GetLayer() && e->GetZ() > picked->GetZ()))
            picked = e;
    }
    EXPECT_EQ(picked, high.get());
}

TEST_F(EntityTest, ComponentsFollowTheirOwner) {
    auto owner = Make(100, 100, 40, 40);
    auto follower = Make(120, 100, 10, 10);
    auto still = Make(0, 0, 10, 10);
    owner->AttachComponent(follower.get(), CF_ROTATE | CF_MOVE | CF_SIZE | CF_DEPTH | CF_ALPHA);
    // A new component answers with the count after it was added, here 2. Its flags are 0, so it
    // belongs to the owner but follows nothing.
    EXPECT_EQ(owner->AttachComponent(still.get(), 0), 2u);

    // The follower sits 20 to the right and swings to 20 above, as y grows downwards. The extra
    // 0.0000265 matches 20 * cos(90 degrees) with pi taken as 3.14159. The tolerance of 1e-6 is
    // tight enough that a more exact pi would fail here.
    owner->Rotate(90);
    EXPECT_NEAR(follower->GetX(), 100.0000265, 1e-6);
    EXPECT_NEAR(follower->GetY(), 80.0, 1e-6);
    EXPECT_EQ(follower->GetAngle(), 90.0);

    owner->MoveBy(5, -5);
    EXPECT_NEAR(follower->GetX(), 105.0000265, 1e-6);
    EXPECT_EQ(still->GetX(), 0.0);

    owner->SetSize(80, 20);  // a scale of 2 and 0.5 for CF_SIZE
    EXPECT_EQ(follower->GetWidth(), 20.0);
    EXPECT_EQ(follower->GetHeight(), 5.0);
    owner->SetAlpha(0.5);
    EXPECT_EQ(follower->GetAlpha(), 0.5);
    EXPECT_EQ(still->GetAlpha(), 1.0);
    // Depth is passed on as a difference, so the follower keeps its distance to the owner instead
    // of taking the owner's depth.
    double z = follower->GetZ();
    owner->MoveZ(3);
    EXPECT_EQ(follower->GetZ(), z + 3);

    // Re-attaching replaces the flags and answers 0.
    EXPECT_EQ(owner->AttachComponent(follower.get(), CF_MOVE), 0u);
    EXPECT_EQ(owner->GetComponentFlags(follower->GetId()), CF_MOVE);
    EXPECT_EQ(owner->GetComponents().size(), 2u);

    // Attaching to another owner moves it.
    auto other = Make(0, 0, 1, 1);
    other->AttachComponent(follower.get(), CF_MOVE);
    EXPECT_FALSE(owner->HasComponent(follower->GetId()));
    EXPECT_EQ(follower->GetOwner(), other.get());
    EXPECT_TRUE(other->ContainsObject(follower->GetId()));

    // Zero-size owner passes SetSize on, not a scale.
    auto flat = Make(0, 0, 0, 10);
    auto sized = Make(0, 0, 3, 3);
    flat->AttachComponent(sized.get(), CF_SIZE);
    flat->SetSize(-5, 20);
    EXPECT_EQ(flat->GetWidth(), 0.0);
    EXPECT_EQ(sized->GetWidth(), 0.0);
    EXPECT_EQ(sized->GetHeight(), 20.0);

    // Clip rectangles move only with EF_RECT_FOLLOWS.
    owner->SetRect(0, 0, 10, 10);
    owner->MoveBy(3, 3);
    EXPECT_EQ(owner->GetRect().left, 0);
    owner->AddFlags(EF_RECT_FOLLOWS);
    owner->MoveBy(3, 4);
    EXPECT_EQ(owner->GetRect().left, 3);
    EXPECT_EQ(owner->GetRect().bottom, 14);
}

// The owner remembers which components were active when it was deactivated, and its next
// activation wakes only those. A component that was idle before must not come to life with its
// owner.
TEST_F(EntityTest, KeepActiveStateRestoresOnlyWhatWasActive) {
    auto owner = Make(0, 0, 1, 1);
    auto wasActive = Make(0, 0, 1, 1);
    auto wasInactive = Make(0, 0, 1, 1);
    wasActive->Activate();
    owner->AttachComponent(wasActive.get(), CF_KEEP_ACTIVE_STATE);
    owner->AttachComponent(wasInactive.get(), CF_KEEP_ACTIVE_STATE);
    owner->Deactivate();
    EXPECT_EQ(wasActive->IsActive(), 0);
    owner->Activate();
    EXPECT_EQ(wasActive->IsActive(), 1);
    EXPECT_EQ(wasInactive->IsActive(), 0);
}

TEST_F(EntityTest, DestroyedOwnerReleasesItsComponents) {
    auto keep = Make(0, 0, 1, 1);
    auto drop = Make(0, 0, 1, 1);
    {
        auto owner = Make(0, 0, 1, 1);
        owner->AttachComponent(keep.get(), 0);
        owner->AttachComponent(drop.get(), CF_REMOVE_WITH_OWNER);
        auto inner = Make(0, 0, 1, 1);
        inner->AttachComponent(owner.get(), 0);
        // Taken out of the map before it is destroyed, so an event sent meanwhile cannot reach a
        // dead entity.
        m_scene->objects.erase(owner->GetId());
        owner.reset();
        EXPECT_TRUE(inner->GetComponents().empty());  // left its own owner
    }
    EXPECT_EQ(keep->GetOwner(), nullptr);
    EXPECT_EQ(drop->GetOwner(), nullptr);
    // Only the component with CF_REMOVE_WITH_OWNER is reported. The double just records the
    // request, so drop stays with its unique_ptr and is not deleted twice.
    EXPECT_EQ(m_scene->removed, (std::vector<SceneEntity*>{drop.get()}));
}

TEST_F(EntityTest, BindingsAndTheBaseEventHandler) {
    auto e = Make(10, 10, 4, 4);
    auto target = Make(0, 0, 1, 1);
    // A binding for a notification leaves input off, while the click binding below turns it on.
    e->BindEvent(EVT_NOTIFY, target->GetId(), EVT_NOTIFY, 0, 0);
    EXPECT_FALSE(e->IsInputEnabled());
    e->BindEvent(EVT_CLICK, target->GetId(), 80000001, 1, 0);
    EXPECT_TRUE(e->IsInputEnabled());
    e->BindEvent(EVT_CLICK, target->GetId(), 80000001, 2, 0);  // duplicate: ignored
    e->BindEvent(EVT_CLICK, target->GetId(), 80000002, 3, 0);
    std::vector<intptr_t> walked;
    // The index is the walk's cursor, kept by the caller: start at 0, pass the same variable each
    // time and stop at null. The values 1 and 3 show that the first of two equal bindings stays,
    // even when p1 differs.
    int32_t index = 0;
    while (ObjectEvent* ev = e->NextEventBinding(EVT_CLICK, &index)) walked.push_back(ev->p1);
    EXPECT_EQ(walked, (std::vector<intptr_t>{1, 3}));

    // Components with CF_INPUT_BINDINGS receive input bindings made afterwards.
    auto part = Make(0, 0, 1, 1);
    e->AttachComponent(part.get(), CF_INPUT_BINDINGS | CF_INPUT);
    e->BindEventToSelf(EVT_RCLICK);
    EXPECT_NE(part->FindEventBinding(EVT_RCLICK), nullptr);
    EXPECT_TRUE(part->IsInputEnabled());

    // Dragging moves by the input copy's motion; off keeps press and release.
    e->SetDraggable(true);
    InputState state;
    state.dx = 3;
    state.dy = -2;
    // The event carries only a pointer to the input state. A local works because the double
    // handles the event before SendEvent returns.
    ObjectEvent move = MakeObjectEvent(e->GetId(), EVT_MOVE_BY, 0, reinterpret_cast<intptr_t>(&state));
    EXPECT_EQ(target->SendEvent(&move), 1u);
    EXPECT_EQ(e->GetX(), 13.0);
    EXPECT_EQ(e->GetY(), 8.0);
    // Without an input state there is no motion to apply, so the entity stays where it is.
    ObjectEvent noState = MakeObjectEvent(e->GetId(), EVT_MOVE_BY, 0, 0);
    e->HandleEvent(&noState);
    EXPECT_EQ(e->GetX(), 13.0);
    e->SetDraggable(false);
    EXPECT_EQ(e->FindEventBinding(EVT_DRAG), nullptr);
    EXPECT_NE(e->FindEventBinding(EVT_LBUTTON_DOWN), nullptr);
    EXPECT_TRUE(e->IsInputEnabled());

    // Notifications free their heap block (the sanitizer reports a leak otherwise).
    ObjectEvent note = MakeObjectEvent(e->GetId(), EVT_NOTIFY, reinterpret_cast<intptr_t>(std::malloc(16)), 0);
    e->HandleEvent(&note);

    // SetFlags replaces, AddFlags ORs.
    e->SetFlags(EF_HIDDEN);
    EXPECT_EQ(e->GetFlags(), EF_HIDDEN);
    e->AddFlags(EF_NO_HIT);
    EXPECT_EQ(e->GetFlags(), EF_HIDDEN | EF_NO_HIT);

    e->SetName("MainGame");
    e->SetName("");
    EXPECT_STREQ(e->GetName(), "MainGame");
    // The parent is stored as given, even when it is the entity itself, so code that climbs
    // parents cannot count on reaching an end.
    e->SetParent(e.get());
    EXPECT_EQ(e->GetParent(), e.get());
}

TEST(PictureEntityTest, FrameTimingNeverLoops) {
    PictureEntity fresh;
    EXPECT_EQ(fresh.GetFrameCount(), 0u);
    EXPECT_EQ(fresh.GetTotalDuration(), 0u);
    EXPECT_EQ(fresh.SetFrame(3), 0u);
    EXPECT_EQ(fresh.GetDurationBetween(1, 3), 0u);  // no frames: 0, not an endless walk
    EXPECT_EQ(fresh.GetDurationBetween(5, -7), 0u);

    std::vector<uint8_t> pixels(4 * 4 * 4 * 4, 0);
    // The descriptor borrows this array and the pixels, so both are declared before the entity
    // that uses them.
    uint32_t delays[4] = {100, 100, 200, 50};
    ImageDescriptor image;
    image.serial = 3;
    image.width = 4;
    image.height = 4;
    image.frameCount = 4;
    image.flags = IMAGE_FLAG_ALPHA | IMAGE_FLAG_DELAYS;
    image.pixels = pixels.data();
    image.dataSize = static_cast<uint32_t>(pixels.size());
    image.frameDelays = delays;
    PictureInfo info{};
    info.serial = 3;
    info.image = &image;
    info.width = 4;
    info.height = 4;
    info.blendColor = NO_BLEND_COLOR;

    PictureEntity e;
    e.SetSize(9, 9);
    e.SetPicture(&info, false);
    EXPECT_EQ(e.GetWidth(), 9.0);  // no resize asked
    EXPECT_EQ(e.GetTotalDuration(), 450u);

    // The time runs from the first frame up to, but not including, the second, and wraps past the
    // last. From 1 to 3 is 100 + 200 = 300, and from 3 to 1 is 50 + 100 = 150. Equal frames give
    // 0, not a whole cycle. A negative index must wrap upwards, which plain C++ % does not do.
    struct Case {
        int32_t from, to;
        uint32_t ms;
    };
    const Case cases[] = {
        {1, 3, 300},          {3, 1, 150}, {2, 2, 0}, {0, 3, 400}, {5, 7, 300},  // taken modulo 4: frames 1 to 3
        {7, 1, 150},                                                             // 3 to 1
        {-1, 1, 150},                                                            // -1 is frame 3
        {100000, 99999, 400},                                                    // frames 0 to 3
    };
    for (const Case& c : cases) EXPECT_EQ(e.GetDurationBetween(c.from, c.to), c.ms) << c.from << " -> " << c.to;

    // 6 modulo 4 is frame 2; the answer is the time that frame is shown. NextFrame answers in the
    // same way for frame 3.
    EXPECT_EQ(e.SetFrame(6), 200u);
    EXPECT_EQ(e.GetCurrentFrame(), 2u);
    EXPECT_EQ(e.NextFrame(), 50u);
    EXPECT_EQ(e.GetCurrentFrame(), 3u);

    // The key set on the entity is read back through its picture handle as the blend colour.
    e.SetColourKey(0x00FF00);
    PictureInfo out{};
    e.GetPicture()->GetInfo(&out);
    EXPECT_EQ(out.blendColor, 0x00FF00u);
}

}  // namespace
