// The window check's view of the screen: with KWZP_UI_MAP naming a file, the client rewrites that
// file four times a second with the controls a player could click now and a point on each that the
// scene's own hit test gives to that control (so a covered control is left out). The check reads
// it to click from the board's layout rather than from fixed pixels. Off unless the variable is set.
#pragma once

class SceneObject;

// Adds the writer to the scene under `root` when KWZP_UI_MAP is set; does nothing otherwise.
void InstallUiMapWriter(SceneObject* root);
