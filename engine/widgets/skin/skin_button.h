// A skin's picture button, or a plain captioned button when the skin lacks the picture, so that a
// partial skin still leaves every command reachable.
#pragma once
#include <cstdint>

#include "engine/core/object_event.h"
#include "platform/markup_text.h"

class Button;
class Markup;
class SceneObject;
class VisualObject;

// A picture button added as a child of parent that sends command when clicked, with the sounds
// "SndTouchButton" and "SndHitButton"; style and extra as Button::Create takes them. Null when it
// could not be attached.
Button* CreatePictureButton(SceneObject* parent, const char* picture, const ObjectEvent& command, uint32_t style,
                            uint32_t extra);

// Added as a child of parent; the sounds "SndTouchButton" (enter) and "SndHitButton" (press) on the
// picture button. fallbackWidth/Height size the captioned one.
VisualObject* CreateSkinButton(SceneObject* parent, const char* picture, const ObjectEvent& command,
                               const Markup& fallbackCaption, int32_t fallbackWidth, int32_t fallbackHeight);
// Gives a picture button another picture of the skin (nothing for the captioned stand-in, which
// takes the caption instead).
void SetSkinButtonPicture(VisualObject* button, const char* picture, const Markup& fallbackCaption);
