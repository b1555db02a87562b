// The advert bar's score history page: one row per occupied chair, the total column, then one column
// per round of the visit, newest first, at most 30.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "engine/core/surface_entity.h"
#include "engine/graphics/image_descriptor.h"
#include "platform/markup_text.h"
#include "panels/advert/advert_bar.h"
#include "panels/advert/advert_bar_host.h"
#include "engine/widgets/skin/list_scroll_bar.h"
#include "panels/lists/user_list_host.h"

namespace {

std::string Number(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

}  // namespace

int ScoreRoundColumns(int roundCount) {
    if (roundCount < 1) return 2;
    return roundCount >= kScoreRounds ? kScoreRounds + 1 : roundCount + 1;
}

int ScoreSlotOfColumn(int roundCount, int column) {
    const int shown = roundCount < kScoreRounds ? roundCount : kScoreRounds;
    if (column < 1 || column > shown || roundCount < 1) return -1;
    return (roundCount - column) % kScoreRounds;
}

int ScoreRoundOfColumn(int roundCount, int firstRound, int column) {
    if (ScoreSlotOfColumn(roundCount, column) < 0) return 0;
    // Both counts come from the server: the sum is taken wide and held at the largest number.
    const int64_t round = int64_t{firstRound < 1 ? 1 : firstRound} + roundCount - column;
    return static_cast<int>(std::min<int64_t>(round, INT32_MAX));
}

namespace {

// The page has a row place for each chair of the table, at least 4 and at most 8; occupied chairs
// fill them from the top.
int ScorePageChairs(AdvertBarHost* host) { return std::clamp(host ? host->GetChairCount() : 4, 4, 8); }

}  // namespace

ScorePageContent CAdvertBar::GetScorePageContent() {
    ScorePageContent page;
    if (!m_host) return page;
    const int k = m_host->GetRoundCount();
    const int firstRound = m_host->GetFirstRound();
    const int shown = std::min(k, kScoreRounds);
    page.silver = m_host->IsSilverRoom();
    for (int j = 1; j <= shown; ++j) page.roundNumbers.push_back(ScoreRoundOfColumn(k, firstRound, j));
    for (int i = 0; i < ScorePageChairs(m_host); ++i) {
        if (!m_host->IsChairOccupied(i)) continue;
        ScorePageRow row;
        row.chair = i;
        row.name = m_host->GetUserNameAtChair(i);
        row.total = m_host->GetScoreTotal(i);
        for (int j = 1; j <= shown; ++j) row.rounds.push_back(m_host->GetRoundScore(i, ScoreSlotOfColumn(k, j)));
        page.rows.push_back(std::move(row));
    }
    return page;
}

void CAdvertBar::DrawScorePage() {
    const int k = m_host ? m_host->GetRoundCount() : 0;
    const ScorePageContent page = GetScorePageContent();
    const int columns = ScoreRoundColumns(k);
    const int h8 = Metric(50008, 22), r = Metric(50009, 26), c = Metric(50010, 70);
    const int n = ScorePageChairs(m_host);
    int width = c * columns + kScoreNameColumn;
    if (width < static_cast<int>(GetWidth())) width = static_cast<int>(GetWidth());
    const int height = n * r + h8;
    if (m_pPage) {
        SurfaceEntity* s = m_pPage;
        // Drawn into the top-left of a surface made once for the most rounds shown: grown by a
        // column a round, the old picture was rescaled every time just before being cleared.
        const int fullWidth = std::max(c * (kScoreRounds + 1) + kScoreNameColumn, width);
        if (s->GetSurfaceWidth() < fullWidth || s->GetSurfaceHeight() < height)
            s->Resize(std::max(fullWidth, s->GetSurfaceWidth()), std::max(height, s->GetSurfaceHeight()));
        s->SetSize(width, height);
        s->GetPicture()->SetSize(width, height);
        s->SetBackground(m_host ? m_host->GetColourBack() : 0xE5F1E1);
        s->FillRect(0, 0, width, height);
        PictureInfo title;
        GetPictureInfo(&title, "bitHistoryTitle", 0);
        if (title.image) s->DrawPicture(&title, 0, 0, width, h8, 0.0, 1.0);

        s->SetTextColour(m_host ? m_host->GetColourGrid() : 0xD9E6D8, 1.0);
        const int gridTop = GridThroughHeader() ? 0 : h8;
        s->DrawLine(kScoreNameColumn, gridTop, kScoreNameColumn, height);
        for (int i = 0; i < columns; ++i)
            s->DrawLine(kScoreNameColumn + i * c, gridTop, kScoreNameColumn + i * c, height);
        s->DrawLine(0, h8, width, h8);
        for (int i = 1; i <= n; ++i) s->DrawLine(0, h8 + i * r, width, h8 + i * r);

        s->SetTextColour(m_host ? m_host->GetColourHeader() : 0x355808, 1.0);
        s->SetFont(12, HeaderWeight(), "宋体");
        s->DrawTextAt(9, 5, "用户名");
        PictureInfo line;
        GetPictureInfo(&line, "jf_line", 0);
        if (line.image) {
            int y0 = (h8 - line.height) / 2 + 1;
            if (y0 < 0) y0 = 0;
            s->DrawPicture(&line, kScoreNameColumn, y0, line.width, line.height, 0.0, 1.0);
            for (int i = 0; i < columns; ++i)
                s->DrawPicture(&line, kScoreNameColumn + i * c, y0, line.width, line.height, 0.0, 1.0);
        }
        s->DrawTextCentred(kScoreNameColumn + c / 2, r / 2 - 1, page.silver ? Markup("总银子") : Markup("总积分"));
        for (size_t j = 0; j < page.roundNumbers.size(); ++j) {
            s->DrawTextCentred(kScoreNameColumn + int(j + 1) * c + c / 2, r / 2 - 1,
                               FormatMarkup("第%d局", page.roundNumbers[j]));
        }

        s->SetFont(12, 400, "宋体");
        s->SetTextColour(m_host ? m_host->GetColourText() : 0, 1.0);
        for (size_t row = 0; row < page.rows.size(); ++row) {
            const ScorePageRow& p = page.rows[row];
            const int y = h8 + int(row) * r;
            // A name wider than its column ends in dots there: it must not cover the total.
            s->DrawTextInWidth(9, y + 7, EscapeName(p.name), kScoreNameColumn - 9 - 4);
            s->DrawTextCentred(kScoreNameColumn + c / 2, y + r / 2, EscapeRichText(Number(p.total)));
            for (size_t j = 0; j < p.rounds.size(); ++j)
                s->DrawTextCentred(kScoreNameColumn + int(j + 1) * c + c / 2, y + r / 2,
                                   EscapeRichText(Number(p.rounds[j])));
        }
        s->Refresh();
    }
    if (m_pScroll && m_pPage) {
        m_pScroll->SetRange(0, GetWidth(), m_pPage->GetWidth(), -1.0);
        m_pScroll->NotifyOwner();
    }
}
