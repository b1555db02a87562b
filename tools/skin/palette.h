// The skin's one palette: ivory tiles on a green felt, gold trim, dark green boards.
// Inks are dark enough to read at 4.5:1 on the ivory face and on the pale gold they are ringed
// with; the dark board and the deep gold are what light inks are ringed with.
#pragma once
#include <cstdint>

namespace skin::colour {
constexpr uint32_t kIvory = 0xFFF8F1DE;
constexpr uint32_t kIvoryShade = 0xFFE4D8B8;
constexpr uint32_t kIvoryEdge = 0xFFC9BA92;
constexpr uint32_t kBack = 0xFF2F8F5B;
constexpr uint32_t kBackDark = 0xFF1C6440;
constexpr uint32_t kBackLight = 0xFF4FB07A;
constexpr uint32_t kFelt = 0xFF1D6B47;
constexpr uint32_t kFeltDark = 0xFF155237;
constexpr uint32_t kGold = 0xFFE8B850;
constexpr uint32_t kGoldDark = 0xFFA87A22;
constexpr uint32_t kGoldLight = 0xFFFFE39A;
// The halo of pale gold words and figures: kGoldDark shaded until kGoldLight reads on it with room
// to spare (6:1): round a small glyph the halo is most of what lies beside the strokes.
constexpr uint32_t kGoldDeep = 0xFF6A4C14;
constexpr uint32_t kBoard = 0xFF153B2B;
constexpr uint32_t kBoardLight = 0xFF2A634A;
constexpr uint32_t kRed = 0xFFB42D26;
constexpr uint32_t kRedDark = 0xFF811C17;
constexpr uint32_t kBlue = 0xFF1E4C8E;
constexpr uint32_t kPipGreen = 0xFF196E30;
constexpr uint32_t kInk = 0xFF1C1C28;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kShadow = 0x80000000;
constexpr uint32_t kGrey = 0xFF9A9A9A;
constexpr uint32_t kPurple = 0xFF7A3B8F;
constexpr uint32_t kPaper = 0xFFEFF5EC;
}  // namespace skin::colour
