// The command codes of the side panel's operate buttons and the other events the system bar
// "SubSystem" takes besides the game frame's UI events.
#pragma once
#include <cstdint>

#include "app/core/ui_events.h"

constexpr uint32_t CMD_BAR_CLEAR_CHAT = 19840395;
constexpr uint32_t CMD_BAR_FACES = 19840396;
constexpr uint32_t CMD_BAR_SCREENSHOT = 19840397;
constexpr uint32_t CMD_BAR_COMPLAINT = 19840398;
constexpr uint32_t CMD_BAR_SAFE_BOX = 19840399;
constexpr uint32_t CMD_BAR_NOTHING = 19840400;
constexpr uint32_t CMD_BAR_OWN_PORTRAIT = 19840401;  // p1: own user id
constexpr uint32_t CMD_BAR_RECHARGE = 19840407;
