/*
 * Makes buttons from skin pictures looked up by name through the parent, and swaps their pictures
 * later. CreateSkinButton falls back to a captioned button, and SetSkinButtonPicture finds out by
 * the object's type which of the two it was given.
 */
#include "engine/widgets/skin/skin_button.h"

#include "engine/core/scene_object.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/widgets/button.h"
#include "engine/widgets/text_button.h"

Button* CreatePictureButton(SceneObject* parent, const char* picture, const ObjectEvent& command, uint32_t style,
                            uint32_t extra) {
    auto* b = parent ? AddAttachedChild<Button>(parent) : nullptr;
    if (!b) return nullptr;
    PictureInfo info;
    // The lookup result goes to Create unchecked, so callers that need a fallback use
    // CreateSkinButton.
    parent->GetPictureInfo(&info, picture, 0);
    b->Create(info, &command, style, extra);
    b->SetSound(1, "SndTouchButton");
    b->SetSound(2, "SndHitButton");
    return b;
}

VisualObject* CreateSkinButton(SceneObject* parent, const char* picture, const ObjectEvent& command,
                               const Markup& fallbackCaption, int32_t fallbackWidth, int32_t fallbackHeight) {
    if (!parent) return nullptr;
    PictureInfo info;
    parent->GetPictureInfo(&info, picture, 0);
    // A picture without a size counts as missing, because the button would have no area to click.
    if (info.image && info.width > 0 && info.height > 0) {
        auto* b = new Button;
        parent->AddChild(b);
        b->Create(info, &command, 0, 0);
        b->SetSound(1, "SndTouchButton");
        b->SetSound(2, "SndHitButton");
        return b;
    }
    auto* t = new TextButton;
    parent->AddChild(t);
    t->Create(fallbackCaption, fallbackWidth, fallbackHeight, 0, 0xE8F0E8, 0x406040, &command);
    return t;
}

void SetSkinButtonPicture(VisualObject* button, const char* picture, const Markup& fallbackCaption) {
    if (auto* b = dynamic_cast<Button*>(button)) {
        PictureInfo info;
        b->GetPictureInfo(&info, picture, 0);
        // A picture the skin lacks leaves the button with its present one. A null button matches
        // neither cast and nothing happens.
        if (info.image) b->SetPicture(info, true);
    } else if (auto* t = dynamic_cast<TextButton*>(button)) {
        t->SetCaption(fallbackCaption);
    }
}
