// Faults planted on a built screen so the layout check's own test sees it report each one: a
// control moved onto another, off the window or off its box, text drawn too small, too pale, cut.
#pragma once

#include <string>

class ObjectModule;

namespace probe {

struct Scene;

// Plants the named fault on the screen; false when the name is unknown or the screen lacks what
// it moves.
bool Plant(const std::string& plant, Scene* s, ObjectModule* objects, int width);

}  // namespace probe
