// The core's integer settings the widgets read (SceneObject::GetConfigInt keys), in one place so
// that two widgets reading one setting share its key.
#pragma once
#include <cstdint>

// The default text size of rich-text views and progress bars.
constexpr int32_t CFG_TEXT_FONT_SIZE = 5;
// The label text size of labelled holders.
constexpr int32_t CFG_LABEL_FONT_SIZE = 6;
// The colour of a prompt box's buttons.
constexpr int32_t CFG_PROMPT_BUTTON_COLOUR = 11;
