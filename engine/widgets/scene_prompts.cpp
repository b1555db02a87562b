// The widgets' side of the scene objects' prompt boxes: the message box and the system-details box.
#include "engine/widgets/scene_prompts.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "engine/core/object_module.h"
#include "engine/core/scene_object.h"
#include "engine/core/surface_entity.h"
#include "engine/graphics/paint_module.h"
#include "engine/kernel/memory_pool.h"
#include "engine/widgets/prompt_box.h"
#include "engine/widgets/text_button.h"

namespace {

constexpr const char* BOARD_FACE = "宋体";
constexpr int32_t BOARD_FONT = 15;
constexpr double MESSAGE_BOX_DEPTH = 100000.0;
constexpr int32_t CFG_MESSAGE_TEXT_COLOUR = 8;
constexpr int32_t CFG_MESSAGE_BACK_COLOUR = 9;
constexpr int32_t CFG_MESSAGE_FRAME_COLOUR = 10;

// The alpha goes to zero before the box is activated, so it never shows at full strength before
// the fade starts.
void FadeIn(SceneObject* self, SceneEntity* box) {
    box->SetAlpha(0.0);
    box->Activate();
    box->Refresh();
    self->FadeTo(box, 0.1, 1.0, 0, nullptr);
}

}  // namespace

void WidgetPrompts::ShowMessageBox(SceneObject& owner, const Markup& text, const ObjectEvent* ok,
                                   const ObjectEvent* cancel, int32_t seconds) {
    SceneObject* self = &owner;
    auto* box = new PromptBox;
    self->AddChild(box);
    // A box that could not be attached has no parent to own it, so it is deleted here. From then
    // on an attached box belongs to the owner.
    if (!box->IsAttached()) {
        delete box;
        return;
    }
    SurfaceEntity* canvas = box->Create(10, 10, ok, cancel, seconds);
    if (!canvas) return;
    TextButton* okButton = box->GetOkButton();
    TextButton* cancelButton = box->GetCancelButton();
    SurfaceEntity* countdown = box->GetCountdownPicture();

    canvas->SetTextColour(uint32_t(self->GetConfigInt(CFG_MESSAGE_TEXT_COLOUR)), 1.0);
    canvas->SetFont(BOARD_FONT, 400, BOARD_FACE);
    canvas->SetMargins(10, 10);
    int32_t W = 200;
    int32_t H = 70 + canvas->MeasureWrappedText(text, W);
    // Narrow boxes with long text are widened in steps of 50 until the width is at least 0.8 of
    // the height, or reaches 500. If the text is 300 high at width 200, H is 370 and the ratio
    // 0.54, so W becomes 250. If the text is then 240 high, H is 310, the ratio 0.81, and the loop
    // stops. The text must be measured again at each width because the wrapping changes.
    while (double(W) / H < 0.8 && W < 500) {
        W += 50;
        H = 70 + canvas->MeasureWrappedText(text, W);
    }
    canvas->Resize(W, H);
    canvas->SetSize(W, H);
    canvas->SetBackground(uint32_t(self->GetConfigInt(CFG_MESSAGE_BACK_COLOUR)));
    canvas->Clear();
    canvas->DrawBorder(0, 2);
    canvas->DrawBorder(uint32_t(self->GetConfigInt(CFG_MESSAGE_FRAME_COLOUR)), 1);
    canvas->DrawWrappedText(text, 10);
    canvas->Refresh();

    const double x = canvas->GetX();
    const double yb = canvas->GetY() + (H / 2) - 20;
    if (okButton && cancelButton) {
        // Each button keeps 10 from the middle. An OK button 60 wide has its centre at x - 40 and
        // its right edge at x - 10.
        okButton->MoveTo(x - int32_t(okButton->GetWidth()) / 2 - 10, yb);
        cancelButton->MoveTo(x + int32_t(cancelButton->GetWidth()) / 2 + 10, yb);
        if (countdown)
            countdown->MoveTo(canvas->GetRight() - 10, okButton->GetY() - int32_t(okButton->GetHeight()) / 2 -
                                                           int32_t(countdown->GetHeight()) / 2);
    } else if (okButton) {
        okButton->MoveTo(x, yb);
        if (countdown) countdown->MoveTo(canvas->GetRight() - 10, yb);
    } else if (countdown) {
        countdown->MoveTo(x + int32_t(countdown->GetHeight()) / 2, yb);
    }

    box->SetZ(MESSAGE_BOX_DEPTH);
    // The parts were laid out around the canvas where it stood, so the box is centred in the view
    // only after that.
    box->MoveTo(self->GetViewWidth() / 2, self->GetViewHeight() / 2);
    FadeIn(self, box);
}

void WidgetPrompts::ShowSystemDetails(SceneObject& owner) {
    SceneObject* self = &owner;
    auto* box = new PromptBox;
    self->AddChild(box);
    if (!box->IsAttached()) {
        delete box;
        return;
    }
    // With no events and -1 seconds the box gets neither buttons nor a countdown.
    SurfaceEntity* s = box->Create(300, 200, nullptr, nullptr, -1);
    if (!s) return;
    ObjectModule* scene = self->GetObjectModule();
    PaintModule* paint = self->GetPaintModule();
    s->SetBackground(0x008000);
    s->Clear();
    s->DrawBorder(0, 1);
    s->SetTextColour(0xFFFFFF, 1.0);
    s->SetFont(BOARD_FONT, 400, BOARD_FACE);
    s->DrawTextAt(100, 0, "<size=20>系统详情");
    // Without a scene or paint module the figures read 0 instead of failing.
    s->DrawTextAt(10, 20, FormatMarkup("实体:%d", int(scene ? scene->GetObjectCount() : 0)));
    s->DrawTextAt(10, 40, FormatMarkup("事件:%d", int(scene ? scene->CountPendingActions() : 0)));
    s->DrawTextAt(10, 60, FormatMarkup("内存申请:%ld Byte", long(GetPoolBytesReserved())));
    s->DrawTextAt(10, 80, FormatMarkup("内存使用:%ld Byte", long(GetPoolBytesInUse())));
    s->DrawTextAt(10, 100, FormatMarkup("FPS:%.1f 帧", paint ? paint->GetFps() : 0.0));
    s->Refresh();
    box->MoveTo(self->GetViewWidth() / 2, self->GetViewHeight() / 2);
    FadeIn(self, box);
}

void InstallScenePrompts() {
    // A function static outlives every caller, so the installed pointer stays valid while the
    // program runs, and a second call installs the same object again.
    static WidgetPrompts prompts;
    SetScenePrompts(&prompts);
}
