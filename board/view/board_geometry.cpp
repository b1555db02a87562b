#include "board/view/board_geometry.h"

#include "board/mahjong_board.h"

EntityRect BoardGeometry::GetBoardRect() const { return m_board.GetLayoutRect(); }

void BoardGeometry::SetMetrics(int, int) {
    // This game's name colours of the chat lines.
    m_board.SetConfigInt(50013, 0x408000);
    m_board.SetConfigInt(50014, 0xF67130);
    m_board.SetConfigInt(50015, 0x404040);
    const EntityRect r = GetBoardRect();
    m_tier = TierForView(m_board.GetViewWidth(), r.right - r.left, r.bottom - r.top);
    const int32_t* m = TierMetrics(m_tier);
    for (int i = 0; i < kMetricCount; ++i) m_metrics[i] = m[i];
}
