// Showing and hiding the board's controls: activated (or deactivated) and redrawn. UI thread only.
#pragma once

class SceneEntity;

// Null does nothing.
void SetShown(SceneEntity* e, bool on);
// Moved to (x, y) and redrawn; null does nothing.
void PlaceAt(SceneEntity* e, double x, double y);
