// SceneObject: the timed-action starters and their tick functions.
#include <cmath>
#include <cstring>
#include <new>

#include "engine/kernel/game_core.h"
#include "engine/core/object_module.h"
#include "engine/core/picture_entity.h"
#include "engine/core/scene_object.h"
#include "engine/graphics/image_descriptor.h"

#if __has_include("engine/core/music_module.h")
#include "engine/core/music_module.h"
// Set only when the header exists, so that the sound tick below still compiles in a build without
// the music module.
#define KWZP_HAVE_MUSIC_MODULE 1
#endif

namespace {

// The count goes down at each turn at the upper bound, so it counts peaks, not ticks. A negative
// count does not reach zero in ordinary use and keeps the blink going.
struct BlinkParams {
    double step, upper, lower;
    int32_t count;
};
struct RotateParams {
    double step, goal;
};
struct FadeParams {
    double step, goal;
};
struct ActiveParams {
    uint8_t active;
};
struct GlideParams {
    double speed, acceleration, topSpeed, x, y;
};
struct TimerParams {
    uint32_t ms;
};
struct DelayParams {
    uint32_t start, ms;
};
// The number already sent is kept here, so a late tick can work out how many events are still
// owed.
struct RepeatParams {
    uint32_t period;
    int32_t count;
    uint32_t fired;
    ObjectEvent event;
};
// The limit depends on the mode: an elapsed time for modes 0 to 2, where 0 means no end, and a
// number of steps left for mode 4.
struct AnimateParams {
    uint32_t startFrame;
    int32_t mode, value;
    uint32_t limit;
};
struct SoundParams {
    char name[LATER_SOUND_NAME_BYTES];
    int32_t repeat;
    ObjectEvent event;
};
// The first pair is the size reached so far and changes with the ticks; the second pair is the
// goal and the third the change per tick.
struct ResizeParams {
    int32_t cw, ch, w1, h1, dw, dh;
};
// The angle and the flipped flag start at zero through NewParams; the flag tells whether the two
// faces have changed places.
struct FlipParams {
    int32_t step, end, flipped;
    PictureInfo other;
    int32_t width0, angle;
};
struct CallParams {
    LaterCall fn;
    uint8_t data[CALL_LATER_DATA_BYTES];
};

// Reads the block as the type that NewParams built there. A tick must ask for the same type as its
// starter, since nothing checks the match at run time.
template <typename T>
T* Params(uint8_t* block) {
    static_assert(sizeof(T) <= TIMED_ACTION_PARAM_BYTES, "the state must fit the action's block");
    static_assert(alignof(T) <= 8, "the block is 8-byte aligned");
    return std::launder(reinterpret_cast<T*>(block));
}

// Builds a value-initialised state in the action's block. Starters rely on this for the fields
// they leave unset, such as the fired count, the flip angle and the end of a sound name.
template <typename T>
T* NewParams(TimedAction* a) {
    static_assert(sizeof(T) <= TIMED_ACTION_PARAM_BYTES, "the state must fit the action's block");
    return new (a->params) T{};
}

// Cuts toward zero and clamps: 2.9 gives 2, -2.9 gives -2 and 1e12 gives INT32_MAX.
int32_t Trunc(double v) {
    // A NaN or an out-of-range value must not reach an undefined conversion.
    if (!(v > -2147483648.0 && v < 2147483648.0)) return v != v ? 0 : (v > 0 ? INT32_MAX : INT32_MIN);
    return static_cast<int32_t>(v);
}

// The value is widened before its sign is dropped, because the absolute value of INT32_MIN does
// not fit in 32 bits.
int64_t AbsTrunc(double v) { return std::llabs(static_cast<long long>(Trunc(v))); }

uint32_t AtLeast(uint32_t period, uint32_t min) { return period < min ? min : period; }

// Gives null both for a null target and for an entity that is not a picture, so callers need one
// test only.
PictureEntity* AsPicture(SceneEntity* target) { return dynamic_cast<PictureEntity*>(target); }

}  // namespace

namespace scene_ticks {

// Moves alpha between the two bounds and turns the step round at each. With step 0.5, bounds 0 and
// 1 and alpha 1.0, the sum 1.5 is cut to 1.0, the step becomes -0.5 and one count is used. The
// last count therefore ends the blink at the upper bound.
int32_t Blink(SceneEntity* target, uint8_t* params, GameCore*, uint32_t) {
    if (!target) return 1;
    BlinkParams* p = Params<BlinkParams>(params);
    double a = target->GetAlpha() + p->step;
    if (a > p->lower) {
        if (a > p->upper) {
            a = p->upper;
            // Only a rising step is turned round and counted. An alpha that starts above the upper
            // bound with a falling step is just clamped.
            if (p->step > 0) {
                p->step = -p->step;
                --p->count;
            }
        }
    } else {
        a = p->lower;
        if (p->step < 0) p->step = -p->step;
    }
    target->SetAlpha(a);
    target->Refresh();
    return p->count == 0;
}

// Turns first, then compares the distance left with the step, both cut to whole numbers. With step
// 10 and goal 95, the angle 90 leaves 5, which is less than 10, so the angle is set to exactly 95
// and the action ends.
int32_t Rotate(SceneEntity* target, uint8_t* params, GameCore*, uint32_t) {
    if (!target) return 1;
    RotateParams* p = Params<RotateParams>(params);
    target->Rotate(p->step);
    target->Refresh();
    const double a = target->GetAngle();
    if (AbsTrunc(a - p->goal) < AbsTrunc(p->step)) {
        target->SetAngle(p->goal);
        return 1;
    }
    return 0;
}

// The goal is tested before the step, so the action ends on the tick after the goal is reached.
// From 0 to 1 by 0.4 the ticks set 0.4, 0.8 and 1.0, and the fourth one finishes.
int32_t Fade(SceneEntity* target, uint8_t* params, GameCore*, uint32_t) {
    if (!target) return 1;
    FadeParams* p = Params<FadeParams>(params);
    const double alpha = target->GetAlpha();
    if ((p->step < 0 && alpha <= p->goal) || (p->step > 0 && alpha >= p->goal)) {
        target->SetAlpha(p->goal);
        target->Refresh();
        return 1;
    }
    double a = alpha + p->step;
    if (a < 0.0) a = 0.0;
    if (a > 1.0) a = 1.0;
    target->SetAlpha(a);
    target->Refresh();
    return 0;
}

int32_t SetActive(SceneEntity* target, uint8_t* params, GameCore*, uint32_t) {
    if (!target) return 1;
    if (Params<ActiveParams>(params)->active)
        target->Activate();
    else
        target->Deactivate();
    target->Refresh();
    return 1;
}

// Adds the acceleration to the speed, then moves that far toward the goal. The arrival branches
// assign the goal's own coordinates, which is why the exact comparison at the end can succeed.
int32_t Glide(SceneEntity* target, uint8_t* params, GameCore*, uint32_t) {
    if (!target) return 1;
    GlideParams* p = Params<GlideParams>(params);
    p->speed += p->acceleration;
    // The cap applies only while accelerating; a constant speed above the top speed is left as it
    // is.
    if (p->acceleration > 0 && p->speed > p->topSpeed) p->speed = p->topSpeed;
    const double cx = target->GetX(), cy = target->GetY();
    double nx = cx, ny = cy;
    if (cx == p->x && cy == p->y) {
    } else if (cx == p->x) {
        if (static_cast<double>(AbsTrunc(cy - p->y)) <= p->speed)
            ny = p->y;
        else
            ny = cy < p->y ? cy + p->speed : cy - p->speed;
    } else if (cy == p->y) {
        if (static_cast<double>(AbsTrunc(cx - p->x)) <= p->speed)
            nx = p->x;
        else
            nx = cx < p->x ? cx + p->speed : cx - p->speed;
    } else {
        // The distance is cut to a whole number. From (0, 0) to (30, 40) at speed 10 it is 50, so
        // the step is 10*30/50 = 6 across and 10*40/50 = 8 down.
        const int32_t n = Trunc(std::sqrt((cx - p->x) * (cx - p->x) + (cy - p->y) * (cy - p->y)));
        if (n <= p->speed) {
            nx = p->x;
            ny = p->y;
        } else {
            // The division cannot be by zero here: GlideTo makes the speed and acceleration
            // non-negative, so a distance greater than the speed is at least 1.
            nx = cx + p->speed * (p->x - cx) / n;
            ny = cy + p->speed * (p->y - cy) / n;
        }
    }
    target->MoveTo(nx, ny);
    target->Refresh();
    return nx == p->x && ny == p->y;
}

int32_t Timer(SceneEntity*, uint8_t* params, GameCore*, uint32_t elapsed) {
    return elapsed >= Params<TimerParams>(params)->ms;
}

// Measures by the core's clock and not by the elapsed argument. The unsigned difference stays
// right when the clock wraps: from 4294967290 to 10 it is 16. The test is strict, so a delay of 0
// still waits for the clock to move.
int32_t Delay(SceneEntity*, uint8_t* params, GameCore* core, uint32_t) {
    const DelayParams* p = Params<DelayParams>(params);
    const uint32_t now = core ? core->GetTime() : 0;
    return now - p->start > p->ms;
}

// Sends every event that has fallen due since the last tick. With period 100, elapsed 350 and one
// event sent, 350/100 is 3, so two more go out now. A count below 1 means no end.
int32_t Repeat(SceneEntity* target, uint8_t* params, GameCore* core, uint32_t elapsed) {
    if (!target) return 1;
    RepeatParams* p = Params<RepeatParams>(params);
    if (p->period == 0) return 1;
    // The id is read before any handler runs, because the target may no longer exist afterwards
    // and must not be asked for it then.
    const uint32_t id = target->GetId();
    auto* scene = core ? dynamic_cast<ObjectModule*>(core->FindModule(MODULE_OBJECT)) : nullptr;
    while (p->fired < elapsed / p->period && (p->count < 1 || p->fired < static_cast<uint32_t>(p->count))) {
        // The handler gets a local copy, so it is not handed a pointer into the action's block.
        const ObjectEvent ev = p->event;
        target->HandleEvent(&ev);
        ++p->fired;
        // The handler may have removed its own object: no further calls on it.
        if (scene && scene->FindObject(id) != target) return 1;
    }
    return p->count >= 1 && p->fired >= static_cast<uint32_t>(p->count);
}

// Modes 0 to 2 choose the frame from the elapsed time, mode 3 sets one frame and ends, and mode 4
// goes one frame forward per tick. A target that is not a picture, or a picture handle that is not
// current, ends the action.
int32_t Animate(SceneEntity* target, uint8_t* params, GameCore*, uint32_t elapsed) {
    PictureEntity* pic = AsPicture(target);
    if (!pic) return 1;
    AnimateParams* p = Params<AnimateParams>(params);
    PictureHandle* handle = pic->GetPicture();
    if (!handle->IsCurrent()) return 1;
    switch (p->mode) {
    case 0:
    case 1:
    case 2: {
        const uint32_t before = pic->GetCurrentFrame();
        pic->SetFrameAtTime(elapsed, p->startFrame);
        // Ticks can come more often than frames change, so a redraw is asked for only when the
        // frame is a new one.
        if (pic->GetCurrentFrame() != before) pic->Refresh();
        if (p->limit != 0 && elapsed >= p->limit) {
            const uint32_t count = pic->GetFrameCount();
            if (p->mode == 0 && count > 0) {
                // Whole loops end on the frame before the start frame: with 8 frames, start 0 ends
                // on 7 and start 3 on 2. The sum is made in 64 bits so that a large start frame
                // cannot wrap it.
                handle->SetFrame(static_cast<int32_t>((static_cast<uint64_t>(p->startFrame) + count - 1) % count));
                pic->Refresh();
            } else if (p->mode == 2 && count > 0) {
                handle->SetFrame(static_cast<int32_t>(p->limit % count));
                pic->Refresh();
            }
            return 1;
        }
        return 0;
    }
    case 3:
        handle->SetFrame(p->value);
        pic->Refresh();
        return 1;
    case 4:
        pic->NextFrame();
        pic->Refresh();
        --p->limit;
        return p->limit == 0;
    default:
        return 1;  // no such mode: nothing to play
    }
}

int32_t PlaySound(SceneEntity*, uint8_t* params, GameCore* core, uint32_t) {
#ifdef KWZP_HAVE_MUSIC_MODULE
    SoundParams* p = Params<SoundParams>(params);
    if (auto* music = core ? dynamic_cast<MusicModule*>(core->FindModule(MODULE_MUSIC)) : nullptr)
        music->PlaySound(p->name, p->repeat, p->event.code ? &p->event : nullptr);
#else
    (void)params;
    (void)core;
#endif
    return 1;  // without a music module the sound is skipped
}

// Asks the object module by message to remove the target instead of removing it inside the
// target's own tick.
int32_t Remove(SceneEntity* target, uint8_t*, GameCore* core, uint32_t) {
    if (target && core) core->PostMessage(MODULE_OBJECT, OBJMSG_REMOVE_OBJECT, reinterpret_cast<intptr_t>(target), 0);
    return 1;
}

namespace {
// Moves one dimension by d and stops at the goal instead of passing it. From 100 to 130 by 20 it
// gives 120, then 130, because 140 would be too far.
int32_t StepToward(int32_t c, int32_t goal, int32_t d) {
    const uint32_t uc = static_cast<uint32_t>(c), ug = static_cast<uint32_t>(goal);
    if (uc > ug) {
        const int32_t n = c - d;
        return static_cast<uint32_t>(n) > ug ? n : goal;
    }
    const int32_t n = c + d;
    return static_cast<uint32_t>(n) < ug ? n : goal;
}
}  // namespace

int32_t Resize(SceneEntity* target, uint8_t* params, GameCore*, uint32_t) {
    if (!target) return 1;
    ResizeParams* p = Params<ResizeParams>(params);
    // A target that does not have the expected size is given it first, without a step. This puts
    // the start size in place on the first tick and brings the target back if something else
    // resized it in between.
    if (target->GetWidth() != static_cast<double>(p->cw) || target->GetHeight() != static_cast<double>(p->ch)) {
        target->SetSize(p->cw, p->ch);
    } else {
        p->cw = StepToward(p->cw, p->w1, p->dw);
        p->ch = StepToward(p->ch, p->h1, p->dh);
        target->SetSize(p->cw, p->ch);
    }
    target->Refresh();
    return p->cw == p->w1 && p->ch == p->h1;
}

// Shows a turning card by scaling the width with the cosine of the angle. A width of 200 at 120
// degrees has cosine -0.5 and is drawn 100 wide with the other face.
int32_t Flip(SceneEntity* target, uint8_t* params, GameCore*, uint32_t) {
    PictureEntity* pic = AsPicture(target);
    if (!pic) return 1;
    FlipParams* p = Params<FlipParams>(params);
    if (p->angle == 0) {
        pic->SetSize(p->width0, pic->GetHeight());
    } else {
        const float r = static_cast<float>(p->angle) * 3.1415927f / 180.0f;
        const double c = std::cos(r);
        // The flag must agree with the sign of the cosine. The faces are exchanged only on the
        // tick where they disagree, which is once per pass through the edge-on position.
        if ((c >= 0 && p->flipped) || (c < 0 && !p->flipped)) {
            PictureInfo current;
            pic->GetPicture()->GetInfo(&current);
            pic->SetPicture(&p->other, true);
            // The face just taken off is kept, so the next crossing can bring it back.
            p->other = current;
            p->flipped = !p->flipped;
        }
        pic->SetSize(p->width0 * std::fabs(c), pic->GetHeight());
    }
    pic->Refresh();
    p->angle += p->step;
    return p->angle >= p->end;
}

int32_t Call(SceneEntity*, uint8_t* params, GameCore*, uint32_t) {
    CallParams* p = Params<CallParams>(params);
    // The data pointer leads into the action's own block, so the callback must copy what it wants
    // to keep. The length is not passed on; bytes beyond the caller's data are zero.
    if (p->fn) p->fn(p->data);
    return 1;
}

}  // namespace scene_ticks

// Takes an action from the object module and sets the common fields. The result is null without a
// module or a free action. On success the starter must fill in the parameters and then hand the
// action to PostAction.
TimedAction* SceneObject::NewAction(SceneEntity* target, uint32_t period, TimedActionTick tick,
                                    const ObjectEvent* notify) {
    ObjectModule* scene = GetObjectModule();
    TimedAction* a = scene ? scene->AllocAction() : nullptr;
    if (!a) return nullptr;
    SetActionTarget(a, target);
    if (notify) a->notify = *notify;
    a->tick = tick;
    a->period = period;
    return a;
}

uint64_t SceneObject::PostAction(TimedAction* a) {
    if (!a) return 0;
    // The id is read before the message goes out, because from then on the action belongs to the
    // object module and must not be touched here.
    const uint64_t id = a->id;
    GetCore()->PostMessage(MODULE_OBJECT, OBJMSG_ADD_ACTION, reinterpret_cast<intptr_t>(a), 0);
    return id;
}

uint64_t SceneObject::Blink(SceneEntity* target, double step, int32_t count, uint32_t period, double upper,
                            double lower, const ObjectEvent* notify) {
    if (!target) return 0;
    TimedAction* a = NewAction(target, AtLeast(period, GetMinActionPeriod()), scene_ticks::Blink, notify);
    if (!a) return 0;
    auto* p = NewParams<BlinkParams>(a);
    p->step = step;
    p->upper = upper;
    p->lower = lower;
    p->count = count;
    return PostAction(a);
}

// The step's sign gives the direction and is not checked against the goal, unlike in FadeTo.
uint64_t SceneObject::RotateTo(SceneEntity* target, double step, double goal, uint32_t period,
                               const ObjectEvent* notify) {
    if (!target) return 0;
    TimedAction* a = NewAction(target, AtLeast(period, GetMinActionPeriod()), scene_ticks::Rotate, notify);
    if (!a) return 0;
    auto* p = NewParams<RotateParams>(a);
    p->step = step;
    p->goal = goal;
    return PostAction(a);
}

uint64_t SceneObject::FadeTo(SceneEntity* target, double step, double goal, uint32_t period,
                             const ObjectEvent* notify) {
    if (!target || step == 0) return 0;
    const double alpha = target->GetAlpha();
    // A step that leads away from the goal is refused with 0. An alpha already at the goal is
    // accepted, and the first tick then ends the action.
    if ((alpha < goal && step < 0) || (alpha > goal && step > 0)) return 0;
    TimedAction* a = NewAction(target, AtLeast(period, GetMinActionPeriod()), scene_ticks::Fade, notify);
    if (!a) return 0;
    auto* p = NewParams<FadeParams>(a);
    p->step = step;
    p->goal = goal;
    return PostAction(a);
}

uint64_t SceneObject::SetActiveLater(SceneEntity* target, bool active, const ObjectEvent* notify) {
    TimedAction* a = NewAction(target, GetMinActionPeriod(), scene_ticks::SetActive, notify);
    if (!a) return 0;
    NewParams<ActiveParams>(a)->active = active ? 1 : 0;
    return PostAction(a);
}

uint64_t SceneObject::GlideTo(SceneEntity* target, int32_t x, int32_t y, double speed, double acceleration,
                              double topSpeed, const ObjectEvent* notify) {
    TimedAction* a = NewAction(target, GetMinActionPeriod(), scene_ticks::Glide, notify);
    if (!a) return 0;
    auto* p = NewParams<GlideParams>(a);
    // Signs and fractions are dropped: -7.5 becomes 7. The direction comes from the goal alone.
    p->speed = static_cast<double>(AbsTrunc(speed));
    p->acceleration = static_cast<double>(AbsTrunc(acceleration));
    p->topSpeed = static_cast<double>(AbsTrunc(topSpeed));
    // A top speed of 0, or one that cuts to 0, means practically no cap.
    if (p->topSpeed == 0) p->topSpeed = 99999999.0;
    p->x = x;
    p->y = y;
    return PostAction(a);
}

uint64_t SceneObject::StartTimer(uint32_t ms, const ObjectEvent* notify) {
    TimedAction* a = NewAction(nullptr, ms, scene_ticks::Timer, notify);
    if (!a) return 0;
    NewParams<TimerParams>(a)->ms = ms;
    return PostAction(a);
}

uint64_t SceneObject::StartDelay(uint32_t ms, const ObjectEvent* notify) {
    TimedAction* a = NewAction(nullptr, 0, scene_ticks::Delay, notify);
    if (!a) return 0;
    auto* p = NewParams<DelayParams>(a);
    p->start = Now();
    p->ms = ms;
    return PostAction(a);
}

// The receiver is looked up from the event's own target id and must exist now. The action also
// aims at that object and carries no separate end event.
uint64_t SceneObject::RepeatEvent(uint32_t period, int32_t count, const ObjectEvent* event) {
    if (!event || period == 0) return 0;
    SceneEntity* target = FindObject(event->target);
    if (!target) return 0;
    TimedAction* a = NewAction(target, period, scene_ticks::Repeat, nullptr);
    if (!a) return 0;
    auto* p = NewParams<RepeatParams>(a);
    p->period = period;
    p->count = count;
    p->event = *event;
    return PostAction(a);
}

uint64_t SceneObject::Animate(SceneEntity* target, int32_t mode, int32_t value, uint32_t startFrame, uint32_t period,
                              const ObjectEvent* notify) {
    if (!target) return 0;
    PictureEntity* pic = AsPicture(target);
    uint32_t limit = 0;
    uint32_t actionPeriod = GetMinActionPeriod();
    switch (mode) {
    case 0:
        // The value is a number of loops, and -1 means no end. Three loops of a total duration of
        // 800 give a limit of 2400.
        limit = value == -1 || !pic ? 0 : pic->GetTotalDuration() * static_cast<uint32_t>(value);
        break;
    case 1:
        if (pic) {
            const int32_t f = static_cast<int32_t>(pic->GetCurrentFrame());
            // The value is a number of frames from the current one, turned into the time they
            // take.
            limit = pic->GetDurationBetween(f, f + value);
        }
        break;
    case 2:
        limit = static_cast<uint32_t>(value);
        break;
    case 3:
        // Modes 3 and 4 use the caller's period as given, without raising it to the minimum.
        actionPeriod = period;
        break;
    case 4:
        limit = static_cast<uint32_t>(value);
        actionPeriod = period;
        break;
    default:
        break;
    }
    TimedAction* a = NewAction(target, actionPeriod, scene_ticks::Animate, notify);
    if (!a) return 0;
    auto* p = NewParams<AnimateParams>(a);
    p->startFrame = startFrame;
    p->mode = mode;
    p->value = value;
    p->limit = limit;
    return PostAction(a);
}

uint64_t SceneObject::PlaySoundLater(const char* name, int32_t repeat, const ObjectEvent* soundEvent) {
    // The length must be strictly less than the buffer, which leaves one zero byte after the
    // copied name as its end.
    if (!name || std::strlen(name) >= LATER_SOUND_NAME_BYTES) return 0;
    TimedAction* a = NewAction(nullptr, 0, scene_ticks::PlaySound, nullptr);
    if (!a) return 0;
    auto* p = NewParams<SoundParams>(a);
    std::memcpy(p->name, name, std::strlen(name));
    p->repeat = repeat;
    // This event goes to the music module along with the sound; it is not the action's own end
    // event, which is null here.
    if (soundEvent) p->event = *soundEvent;
    return PostAction(a);
}

uint64_t SceneObject::RemoveObjectLater(SceneEntity* target, const ObjectEvent* notify) {
    TimedAction* a = NewAction(target, GetMinActionPeriod(), scene_ticks::Remove, notify);
    if (!a) return 0;
    return PostAction(a);
}

uint64_t SceneObject::ResizeTo(SceneEntity* target, int32_t w0, int32_t h0, int32_t w1, int32_t h1, int32_t dw,
                               int32_t dh, const ObjectEvent* notify) {
    TimedAction* a = NewAction(target, GetMinActionPeriod(), scene_ticks::Resize, notify);
    if (!a) return 0;
    *NewParams<ResizeParams>(a) = ResizeParams{w0, h0, w1, h1, dw, dh};
    return PostAction(a);
}

uint64_t SceneObject::Flip(SceneEntity* target, int32_t step, int32_t end, const PictureInfo* otherFace,
                           uint32_t period, const ObjectEvent* notify) {
    if (!target) return 0;
    TimedAction* a = NewAction(target, AtLeast(period, GetMinActionPeriod()), scene_ticks::Flip, notify);
    if (!a) return 0;
    auto* p = NewParams<FlipParams>(a);
    p->step = step;
    p->end = end;
    if (otherFace) p->other = *otherFace;
    // The full width is taken once, and each tick scales from it, so rounding does not build up
    // from tick to tick.
    p->width0 = Trunc(target->GetWidth());
    return PostAction(a);
}

uint64_t SceneObject::CallLater(LaterCall fn, const uint8_t* data, uint32_t length) {
    // Null data is accepted only with length 0. The bytes are copied into the action, so the
    // caller's buffer need not outlive this call.
    if (!fn || length > CALL_LATER_DATA_BYTES || (length && !data)) return 0;
    TimedAction* a = NewAction(nullptr, GetMinActionPeriod(), scene_ticks::Call, nullptr);
    if (!a) return 0;
    auto* p = NewParams<CallParams>(a);
    p->fn = fn;
    if (length) std::memcpy(p->data, data, length);
    return PostAction(a);
}
