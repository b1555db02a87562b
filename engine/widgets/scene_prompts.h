// The prompt boxes of the scene objects' shortcuts (SceneObject::ShowMessageBox and
// ShowSystemDetails), built of widgets. A program installs them once before its scene runs.
#pragma once
#include "engine/core/scene_prompts.h"

class WidgetPrompts : public ScenePrompts {
public:
    // A prompt box with the text, OK / Cancel when their events are given and a countdown for
    // seconds > 0, in the middle of the view, fading in.
    void ShowMessageBox(SceneObject& scene, const Markup& text, const ObjectEvent* ok, const ObjectEvent* cancel,
                        int32_t seconds) override;
    // A box of scene counts (objects, actions, pool memory, frame rate), taken once.
    void ShowSystemDetails(SceneObject& scene) override;
};

// Installs one WidgetPrompts for the whole program (SetScenePrompts).
void InstallScenePrompts();
