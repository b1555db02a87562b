// The UI event codes the boxes, the splitter and the face page take from their own buttons and timers.
#pragma once
#include <cstdint>

// Message and request boxes.
enum class MessageBoxEvent : uint32_t {
    Timeout = 80000001,
    Ok = 80000002,
    Cancel = 80000003,
    Recharge = 80000013,
};

// "SplitterBar".
enum class SplitterEvent : uint32_t {
    ArrowEnter = 80000002,
    ArrowLeave = 80000003,
    Toggle = 80000004,
};

// The face page, to the system bar: p1 the face's name, p2 its index.
enum class FacePageEvent : uint32_t {
    Click = 80000072,
    RightClick = 80000073,
};

constexpr uint32_t Wire(MessageBoxEvent e) { return static_cast<uint32_t>(e); }
constexpr uint32_t Wire(SplitterEvent e) { return static_cast<uint32_t>(e); }
constexpr uint32_t Wire(FacePageEvent e) { return static_cast<uint32_t>(e); }
