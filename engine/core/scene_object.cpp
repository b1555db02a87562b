// SceneObject: module access, settings, view, resources, pictures, object creation and lookup,
// action groups.
#include "engine/core/scene_object.h"

#include <cstring>
#include <vector>

#include "engine/kernel/engine_log.h"
#include "engine/kernel/game_core.h"
#include "engine/core/input_module.h"
#include "engine/kernel/name_key.h"
#include "engine/core/object_module.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/graphics/paint_module.h"
#include "engine/graphics/pps_format.h"
#include "engine/graphics/resource_module.h"

#if __has_include("engine/core/music_module.h")
#include "engine/core/music_module.h"
// Defined only when the music header exists. GetMusicModule depends on it, because dynamic_cast
// needs the complete class and a forward declaration would not compile.
#define KWZP_HAVE_MUSIC_MODULE 1
#endif

// Each call looks the core up again, so the object must stay attached to the same core until the
// matching UnlockCore; otherwise the lock that was taken is not the one released.
void SceneObject::LockCore() {
    if (GameCore* core = GetCore()) core->Lock();
}

void SceneObject::UnlockCore() {
    if (GameCore* core = GetCore()) core->Unlock();
}

// The cast is checked at run time, so a module of another type registered under this number also
// gives null. Callers in this class test for null before use, and the other module getters work
// the same way.
ObjectModule* SceneObject::GetObjectModule() {
    GameCore* core = GetCore();
    return core ? dynamic_cast<ObjectModule*>(core->FindModule(MODULE_OBJECT)) : nullptr;
}

PaintModule* SceneObject::GetPaintModule() {
    GameCore* core = GetCore();
    return core ? dynamic_cast<PaintModule*>(core->FindModule(MODULE_PAINT)) : nullptr;
}

ResourceModule* SceneObject::GetResourceModule() {
    GameCore* core = GetCore();
    return core ? dynamic_cast<ResourceModule*>(core->FindModule(MODULE_RESOURCE)) : nullptr;
}

MusicModule* SceneObject::GetMusicModule() {
#ifdef KWZP_HAVE_MUSIC_MODULE
    GameCore* core = GetCore();
    return core ? dynamic_cast<MusicModule*>(core->FindModule(MODULE_MUSIC)) : nullptr;
#else
    return nullptr;  // no music module is built into this engine
#endif
}

InputModule* SceneObject::GetInputModule() {
    GameCore* core = GetCore();
    return core ? dynamic_cast<InputModule*>(core->FindModule(MODULE_INPUT)) : nullptr;
}

int32_t SceneObject::GetViewWidth() {
    PaintModule* paint = GetPaintModule();
    return paint ? paint->GetViewWidth() : 0;
}

int32_t SceneObject::GetViewHeight() {
    PaintModule* paint = GetPaintModule();
    return paint ? paint->GetViewHeight() : 0;
}

// A null out is handed straight back. Without a scene the rectangle is still written, so the
// caller does not read old values.
EntityRect* SceneObject::GetViewRect(EntityRect* out) {
    if (!out) return out;
    ObjectModule* scene = GetObjectModule();
    *out = scene ? scene->GetViewRect() : EntityRect{};
    return out;
}

uint32_t SceneObject::Now() {
    GameCore* core = GetCore();
    return core ? core->GetTime() : 0;
}

void SceneObject::SetConfigInt(int32_t key, int32_t value) {
    if (GameCore* core = GetCore()) core->SetConfigInt(key, value);
}

int32_t SceneObject::GetConfigInt(int32_t key) {
    GameCore* core = GetCore();
    return core ? core->GetConfigInt(key) : -2;
}

void SceneObject::SetConfigString(int32_t key, const char* text) {
    if (GameCore* core = GetCore()) core->SetConfigString(key, text);
}

const char* SceneObject::GetConfigString(int32_t key) {
    GameCore* core = GetCore();
    return core ? core->GetConfigString(key) : nullptr;
}

uint32_t SceneObject::AddResourceFile(const char* path, const char* name) {
    ResourceModule* res = GetResourceModule();
    if (!res || !path) return 0;
    return res->AddFile(path, name).rs;
}

// Goes through the core's message call instead of the module pointer, with the path's address
// carried as an integer in p1. A non-zero answer counts as success; a missing core or path gives
// false without sending anything.
bool SceneObject::AddResourceDirectory(const char* path) {
    GameCore* core = GetCore();
    return core && path &&
           core->SendMessage(MODULE_RESOURCE, RESMSG_ADD_DIRECTORY, reinterpret_cast<intptr_t>(path), 0);
}

bool SceneObject::LoadResourcePack(const char* path) {
    GameCore* core = GetCore();
    return core && path &&
           core->SendMessage(MODULE_RESOURCE, RESMSG_LOAD_PACK_FILE, reinterpret_cast<intptr_t>(path), 0);
}

bool SceneObject::LoadResourcePackFromMemory(const OvrPackBlock* pack) {
    GameCore* core = GetCore();
    return core && pack &&
           core->SendMessage(MODULE_RESOURCE, RESMSG_LOAD_PACK_MEMORY, reinterpret_cast<intptr_t>(pack), 0);
}

const uint8_t* SceneObject::GetResourceData(const char* name) {
    ResourceModule* res = GetResourceModule();
    if (!res || !name) return nullptr;
    const NameKey key = MakeNameKey(name);
    // An unknown name stops here, so GetBytes is asked only for keys the module has.
    if (!res->HasResource(key)) return nullptr;
    return res->GetBytes(key);
}

// Collects the result in a local record, so out may be null when only the log line matters. A
// missing paint module, a null name and an unknown picture all end the same way: image is null,
// one line is logged and out receives the empty record.
PictureInfo* SceneObject::GetPictureInfo(PictureInfo* out, const char* name, int32_t frame) {
    PictureInfo info;
    if (PaintModule* paint = GetPaintModule(); paint && name) info = paint->GetPictureInfo(name, frame);
    if (!info.image) WriteRunLog("res \"%s\" does not exists!", name ? name : "");
    if (out) *out = info;
    return out;
}

void SceneObject::UnloadPicture(const char* name, bool freeData) {
    PaintModule* paint = GetPaintModule();
    if (!paint || !name) return;
    if (freeData) {
        // Must happen before RemoveImage, since the record supplies the key under which the
        // resource's bytes are freed. Asking the paint module directly also avoids the log line
        // that this class's GetPictureInfo writes for an unknown name.
        const PictureInfo info = paint->GetPictureInfo(name, 0);
        if (ResourceModule* res = GetResourceModule(); res && info.image) res->FreeData(info.nameKey);
    }
    paint->RemoveImage(name);
}

bool SceneObject::SavePicture(const char* name, const char* path) {
    if (!path) return false;
    PictureInfo info;
    // A null name needs no check of its own: it comes back with a null image and ends in false.
    GetPictureInfo(&info, name, 0);
    if (!info.image) return false;
    const uint8_t block[32] = {};
    const std::vector<uint8_t> file = EncodePps(*info.image, block, 6);
    // An empty result means the picture could not be encoded, so no file is written.
    if (file.empty()) return false;
    // The answer is the write's: a full disk or a folder that cannot be written is a failure.
    return WritePpsFile(file.data(), file.size(), path);
}

void SceneObject::ClearScreen(uint32_t colorref) {
    if (PaintModule* paint = GetPaintModule()) paint->FillBackground(colorref);
}

void SceneObject::DrawPicture(const PictureInfo* picture, int32_t x, int32_t y, int32_t w, int32_t h, double angle) {
    PaintModule* paint = GetPaintModule();
    if (!paint || !picture) return;
    if (w < 1) w = GetViewWidth();
    if (h < 1) h = GetViewHeight();
    paint->DrawPictureToBackground(*picture, x, y, w, h, angle);
}

void SceneObject::RedrawAll() {
    if (ObjectModule* scene = GetObjectModule()) scene->RedrawAll();
}

SceneEntity* SceneObject::CreateEntity() {
    ObjectModule* scene = GetObjectModule();
    return scene ? scene->CreateEntity(this) : nullptr;
}

PictureEntity* SceneObject::CreatePicture(const PictureInfo* picture) {
    ObjectModule* scene = GetObjectModule();
    return scene ? scene->CreatePicture(picture, this) : nullptr;
}

SurfaceEntity* SceneObject::CreateSurface(int32_t width, int32_t height, uint32_t background) {
    ObjectModule* scene = GetObjectModule();
    return scene ? scene->CreateSurface(width, height, background, this) : nullptr;
}

// Builds the shadow in three steps: a surface placed and linked as a component, a mask of the
// source's alpha, and a blurred copy of that mask as the surface's own alpha. Everything is
// measured on the picture, not on the entity's scaled size.
SurfaceEntity* SceneObject::CreateShadow(SceneEntity* source) {
    if (!source) return nullptr;
    PictureHandle* handle = source->GetPicture();
    if (!handle || !handle->GetImage()) return nullptr;
    const int32_t w = handle->GetWidth(), h = handle->GetHeight();
    if (w < 1 || h < 1) return nullptr;
    // One extra pixel on each side gives the blur room to spread beyond the silhouette.
    const int32_t W = w + 2, H = h + 2;
    SurfaceEntity* shadow = CreateSurface(W, H, 0xff00ff);
    if (!shadow) return nullptr;
    // MoveTo takes the centre. For a left edge at 100 and w = 40 the centre is 122; the 42-pixel
    // surface then begins at 101, and after its margin column the silhouette begins at 102, 2
    // pixels to the right of the source.
    shadow->MoveTo(source->GetLeft() + w / 2 + 2, source->GetTop() + h / 2 + 2);
    // The tiny step puts the shadow behind its source while leaving practically no room for
    // another object between them.
    shadow->SetZ(source->GetZ() - 0.0000001);
    // Linking passes on later changes only, so the source's present active state has to be copied
    // here.
    if (source->IsActive()) shadow->Activate();
    source->AttachComponent(shadow, CF_FOLLOW_ALL);

    // Alpha mask with a one-pixel margin, then a 3 x 3 box average clamped at the border.
    const size_t n = static_cast<size_t>(W) * H;
    std::vector<uint8_t> alpha(n, 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) alpha[static_cast<size_t>(y + 1) * W + (x + 1)] = handle->GetAlphaAt(x, y);
    // Summed-area table: entry (x + 1, y + 1) holds the total alpha of columns 0 to x and rows 0
    // to y. The extra first row and column stay 0, so the recurrence needs no border cases.
    std::vector<uint32_t> sum(static_cast<size_t>(W + 1) * (H + 1), 0);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            sum[static_cast<size_t>(y + 1) * (W + 1) + (x + 1)] =
                alpha[static_cast<size_t>(y) * W + x] + sum[static_cast<size_t>(y) * (W + 1) + (x + 1)] +
                sum[static_cast<size_t>(y + 1) * (W + 1) + x] - sum[static_cast<size_t>(y) * (W + 1) + x];
    // The pixels are written only when the surface has the expected size and at least 4 bytes per
    // pixel. Otherwise the shadow is still returned, with its pixels untouched.
    ImageDescriptor* d = shadow->GetPicture() ? shadow->GetPicture()->GetImage() : nullptr;
    if (d && d->pixels && d->width == W && d->height == H && d->dataSize >= n * 4) {
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                // The box is cut off at the surface's border, so it covers 9 pixels inside, 6
                // along an edge and 4 in a corner.
                const int32_t x0 = x > 0 ? x - 1 : 0, x1 = x + 1 < W ? x + 1 : W - 1;
                const int32_t y0 = y > 0 ? y - 1 : 0, y1 = y + 1 < H ? y + 1 : H - 1;
                // Four table entries give the box's sum, whatever its size. Even if the running
                // totals wrapped around, the unsigned subtraction would still be right, since a
                // box holds at most 9 * 255 = 2295.
                const uint32_t s = sum[static_cast<size_t>(y1 + 1) * (W + 1) + (x1 + 1)] -
                                   sum[static_cast<size_t>(y0) * (W + 1) + (x1 + 1)] -
                                   sum[static_cast<size_t>(y1 + 1) * (W + 1) + x0] +
                                   sum[static_cast<size_t>(y0) * (W + 1) + x0];
                const uint32_t count = static_cast<uint32_t>((x1 - x0 + 1) * (y1 - y0 + 1));
                uint8_t* p = d->pixels + (static_cast<size_t>(y) * W + x) * 4;
                p[0] = p[1] = p[2] = 0;
                // Dividing by the real pixel count keeps the border from darkening or fading
                // wrongly. For a large opaque picture, a pixel halfway down the left margin has 3
                // opaque pixels out of 6, 765 / 6 = 127; the next column has 6 of 9, 1530 / 9 =
                // 170.
                p[3] = static_cast<uint8_t>(s / count);
            }
    }
    shadow->Refresh();
    return shadow;
}

SceneEntity* SceneObject::FindObjectByName(const char* name) {
    ObjectModule* scene = GetObjectModule();
    return scene ? scene->FindObjectByName(name) : nullptr;
}

SceneEntity* SceneObject::FindObject(uint32_t id) {
    ObjectModule* scene = GetObjectModule();
    return scene ? scene->FindObject(id) : nullptr;
}

// The immediate path sends the message and must not be followed by any use of the object. The
// delayed path only switches the object off and queues a removal action, so the pointer stays
// usable until that action runs.
void SceneObject::RemoveObject(SceneEntity* object, bool later) {
    GameCore* core = GetCore();
    if (!object || !core) return;
    if (!later) {
        core->SendMessage(MODULE_OBJECT, OBJMSG_REMOVE_OBJECT, reinterpret_cast<intptr_t>(object), 0);
        return;
    }
    object->Deactivate();
    object->Refresh();
    RemoveObjectLater(object, nullptr);
}

// The group record is allocated at once, so the caller can already pass it to CancelGroup, but the
// group opens only when the posted message is handled.
ActionGroup* SceneObject::BeginGroup() {
    ObjectModule* scene = GetObjectModule();
    ActionGroup* g = scene ? scene->AllocGroup() : nullptr;
    // GetCore needs no check here: GetObjectModule finds the scene through that same core, so a
    // group implies a core.
    if (g) GetCore()->PostMessage(MODULE_OBJECT, OBJMSG_BEGIN_GROUP, reinterpret_cast<intptr_t>(g), 0);
    return g;
}

// Same pattern as BeginGroup: the record comes back at once and the step to the next group is
// posted behind the messages already queued.
ActionGroup* SceneObject::NextGroup() {
    ObjectModule* scene = GetObjectModule();
    ActionGroup* g = scene ? scene->AllocGroup() : nullptr;
    if (g) GetCore()->PostMessage(MODULE_OBJECT, OBJMSG_NEXT_GROUP, reinterpret_cast<intptr_t>(g), 0);
    return g;
}

void SceneObject::EndGroup() {
    if (GameCore* core = GetCore()) core->PostMessage(MODULE_OBJECT, OBJMSG_END_GROUP, 0, 0);
}

void SceneObject::CancelGroup(ActionGroup* group) {
    if (GameCore* core = GetCore())
        core->PostMessage(MODULE_OBJECT, OBJMSG_CANCEL_GROUP, reinterpret_cast<intptr_t>(group), 0);
}

// Posted, so it takes its turn after actions and groups posted earlier. CancelObjectActionsNow
// calls the scene directly and does not wait for the queue.
void SceneObject::CancelObjectActions(uint32_t objectId) {
    if (GameCore* core = GetCore()) core->PostMessage(MODULE_OBJECT, OBJMSG_CANCEL_OBJECT_ACTIONS, objectId, 0);
}

void SceneObject::CancelActionNow(uint64_t actionId) {
    if (ObjectModule* scene = GetObjectModule()) scene->CancelActionNow(actionId);
}

void SceneObject::CancelObjectActionsNow(uint32_t objectId) {
    if (ObjectModule* scene = GetObjectModule()) scene->CancelObjectActionsNow(objectId);
}

void SceneObject::CancelAction(uint64_t actionId) {
    // The id is squeezed into a pointer-sized parameter. On a 32-bit build its upper half would be
    // lost and another action could be cancelled, so such a build stops here. CancelActionNow
    // passes the id as a plain argument and has no such limit.
    static_assert(sizeof(intptr_t) >= sizeof(uint64_t), "action ids travel whole in p1");
    if (GameCore* core = GetCore())
        core->PostMessage(MODULE_OBJECT, OBJMSG_CANCEL_ACTION, static_cast<intptr_t>(actionId), 0);
}
