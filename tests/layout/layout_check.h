// Checks a screen built from the scene for what keeps a player from reading it: visible text,
// controls, boxes and boards outside the window, a box's controls outside the face they hang on,
// controls (the name plates with their marks, the clock's hand and digits, or a control and a
// tile, text on text or a character drawn where another one's ink still showed, a hand's tiles on
// each other) overlapping, text drawn in less than 4.5:1
// contrast against the frame's pixels under it, under 12 px high, or cut (off its surface's edge,
// beyond the part of it a view shows, or left out where the renderer stopped because it did not
// fit); picture digits count as text. Controls of two windows, or of a popup and anything, are
// compared; a window over the table must leave the control panel, the replay bar and the side
// panel uncovered. Rectangles come from the scene's objects, placed and turned as the
// renderer places them, and the renderer's record of every character drawn; the frame is only
// sampled under those rectangles. An "outside the window" finding in a panel the game slid out of
// the window on purpose (the side panel folded by the splitter, the control panel tucked away) ends
// in ", slid away".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ObjectModule;
class SceneEntity;

namespace layout {

// Starts recording the characters drawn (before the screen is built).
void StartTextRecord();

// One finding: its kind ("outside", "overlap", "covered", "contrast", "small", "cut") and the
// objects named.
struct Finding {
    std::string kind;
    std::string first;
    std::string second;
    std::string detail;
};

// The findings of the scene shown in `frame` (0xAARRGGBB, width x height, the window's pixels).
std::vector<Finding> CheckScene(ObjectModule* scene, const std::vector<uint32_t>& frame, int32_t width, int32_t height);

// "covered" findings, named `name`, for each visible tile or control on the table that `over` (a
// picture laid over the table) lies on; what lies in a window over the table is not on it.
std::vector<Finding> CheckCovered(ObjectModule* scene, SceneEntity* over, const std::string& name);

// "kind|first|second|detail", one per line.
std::string FormatFindings(const std::vector<Finding>& findings);

}  // namespace layout
