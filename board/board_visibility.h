// Showing and hiding the board's controls: activated (or deactivated) and redrawn. UI thread only.
#pragma once

class SceneEntity;

// Null does nothing.
void SetShown(SceneEntity* e, bool on);
