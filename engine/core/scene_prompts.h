// The scene objects' prompt boxes (the message box and the system-details box) are widgets, a
// layer above the scene: the scene declares this interface and the widgets library implements it
// (engine/widgets/scene_prompts.h). Until one is installed those shortcuts show nothing.
#pragma once
#include "platform/markup_text.h"
#include <cstdint>

class SceneObject;
struct ObjectEvent;

class ScenePrompts {
public:
    virtual ~ScenePrompts() = default;
    virtual void ShowMessageBox(SceneObject& scene, const Markup& text, const ObjectEvent* ok,
                                const ObjectEvent* cancel, int32_t seconds) = 0;
    virtual void ShowSystemDetails(SceneObject& scene) = 0;
};

// Not owned; it must outlive every scene object. Null uninstalls.
void SetScenePrompts(ScenePrompts* prompts);
ScenePrompts* GetScenePrompts();
