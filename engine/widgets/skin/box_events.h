// The UI event codes the boxes, the splitter and the face page take from their own buttons and timers.
#pragma once
#include <cstdint>

// ---- message and request boxes ----
constexpr uint32_t UIE_MSGBOX_TIMEOUT = 80000001;
constexpr uint32_t UIE_MSGBOX_OK = 80000002;
constexpr uint32_t UIE_MSGBOX_CANCEL = 80000003;
constexpr uint32_t UIE_MSGBOX_RECHARGE = 80000013;

// ---- "SplitterBar" ----
constexpr uint32_t UIE_SPLITTER_ARROW_ENTER = 80000002;
constexpr uint32_t UIE_SPLITTER_ARROW_LEAVE = 80000003;
constexpr uint32_t UIE_SPLITTER_TOGGLE = 80000004;

// ---- the face page, to the system bar: p1 the face's name, p2 its index ----
constexpr uint32_t UIE_BAR_FACE_CLICK = 80000072;
constexpr uint32_t UIE_BAR_FACE_RIGHT_CLICK = 80000073;
