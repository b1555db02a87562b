/*
 * Shows a list of faces as a paged grid, with a highlight and an enlarged preview for the cell
 * under the pointer, and sends the chosen face to the object named "SubSystem". AddFace fills the
 * list, and Build draws the current page and puts the two page buttons in the cells after the
 * faces. HandleEvent turns pointer places into coordinates relative to the page, and FaceAt maps
 * these to a list index for both hovering and clicking. The page buttons send their events back to
 * the page, which changes m_page and builds again. Create must run before anything can be drawn.
 */
#include "engine/widgets/skin/face_page.h"

#include <algorithm>

#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/widgets/button.h"
#include "engine/widgets/widget_support.h"
#include "engine/widgets/skin/box_events.h"

namespace {
constexpr uint32_t kFollowHighlight = 245931;
constexpr uint32_t kFollowPreview = 1294507;
constexpr const char* kPrevPicture = "ovf向前翻页";
constexpr const char* kNextPicture = "ovf向后翻页";
}  // namespace

void CFacePage::Create(int columns, int rows, int cellSize, int cellPadding) {
    if (columns <= 0 || rows <= 0 || cellSize < 0 || cellPadding < 0) return;
    m_columns = columns;
    m_rows = rows;
    m_cellSize = cellSize;
    m_cellPadding = cellPadding;
    const int S = CellStep();
    m_grid = CreateSurface(columns * S, rows * S, 0xffffff);
    m_highlight = CreateSurface(S, S, SURFACE_KEY_COLOUR);
    if (m_grid) SetSize(columns * S, rows * S);
    if (m_highlight) {
        m_highlight->DrawBorder(0xff0000, 1);
        m_highlight->SetZ((m_grid ? m_grid->GetZ() : GetZ()) + 0.001);
        // Hidden until the pointer reaches a face.
        m_highlight->Deactivate();
    }
    // Both commands are addressed to the page itself and come back through HandleEvent.
    const ObjectEvent prev = MakeObjectEvent(GetId(), EVT_FACE_PAGE_PREV, 0, 0);
    const ObjectEvent next = MakeObjectEvent(GetId(), EVT_FACE_PAGE_NEXT, 0, 0);
    for (auto [slot, picture, command] :
         {std::tuple{&m_prevButton, kPrevPicture, prev}, std::tuple{&m_nextButton, kNextPicture, next}}) {
        auto* button = new Button;
        AddChild(button);
        PictureInfo info;
        GetPictureInfo(&info, picture, 0);
        button->Create(info, &command, 0, 0);
        button->SetZ((m_grid ? m_grid->GetZ() : GetZ()) + 0.2);
        button->ClearFlags(EF_PIXEL_HIT);
        button->Activate();
        AttachComponent(button, CF_FOLLOW_ALL_BUT_SIZE);
        *slot = button;
    }
    if (m_grid) SetInner(m_grid, CF_FOLLOW_ALL);
    SetTopMost();
    // Attached after the page went top-most, so the frame takes the page's layer.
    if (m_highlight) AttachComponent(m_highlight, kFollowHighlight);
    for (uint32_t code : {EVT_MOUSE_MOVE, EVT_MOUSE_ENTER, EVT_MOUSE_LEAVE, EVT_LBUTTON_DOWN, EVT_RBUTTON_DOWN})
        BindEventToSelf(code);
    // A grid without room for a single face has no pages and stays hidden.
    if (FacesPerPage() < 1) {
        m_pageCount = 0;
        Deactivate();
        Refresh();
    }
}

void CFacePage::AddFace(const std::string& name, const std::string& code, int number) {
    // Only the list grows here; the grid and the page count follow at the next Build.
    m_faces.push_back(FaceEntry{name, code, number});
}

void CFacePage::SetGridSize(int columns, int rows) {
    if (columns <= 0 || rows <= 0) return;
    m_columns = columns;
    m_rows = rows;
    const int S = CellStep();
    // The page's new size scales its inner grid too: the grid's own size is set after it, not
    // before (that scaled the grid twice).
    SetSize(columns * S, rows * S);
    if (m_grid) {
        m_grid->Resize(columns * S, rows * S);
        m_grid->SetSize(columns * S, rows * S);
    }
    Refresh();
    if (FacesPerPage() < 1) {
        m_pageCount = 0;
        Deactivate();
        Refresh();
        return;
    }
    // With 10 faces to a page, 25 faces give 25 / 10 + 1 = 3 pages. An empty list still has one
    // page.
    m_pageCount = static_cast<int>(m_faces.size()) / FacesPerPage() + 1;
    // A new grid size changes which faces share a page, so the display starts from the first one.
    m_page = 0;
    Build();
}

void CFacePage::PlaceButton(Button* button, int cell, bool enabled) {
    if (!button) return;
    const int S = CellStep();
    // Cells count row by row: with 3 columns, cell 7 is column 1 of row 2.
    const int i = cell % m_columns, j = cell / m_columns;
    button->MoveTo(GetLeft() + m_cellPadding + i * S + S / 2, GetTop() + m_cellPadding + j * S + S / 2);
    // A button that leads nowhere, on the first or last page, stays in its cell but takes no
    // input.
    button->SetInputEnabled(enabled);
    button->Refresh();
}

void CFacePage::Build() {
    const int P = FacesPerPage();
    if (!m_grid || P < 1) return;
    const int S = CellStep();
    const int W = m_columns * S, H = m_rows * S;
    m_grid->Clear();
    m_grid->SetTextColour(0xe1e1e1, 1.0);
    for (int i = 1; i < m_columns; ++i) m_grid->DrawLine(i * S, 0, i * S, H - 1);
    for (int j = 1; j < m_rows; ++j) m_grid->DrawLine(0, j * S, W - 1, j * S);
    // Counted again because faces may have been added since the last build. The count is at least
    // 1, so the clamp below has a valid range.
    m_pageCount = static_cast<int>(m_faces.size()) / P + 1;
    m_page = std::clamp(m_page, 0, m_pageCount - 1);
    for (int k = 0; k < m_columns * m_rows; ++k) {
        const int i = k % m_columns, j = k / m_columns;
        if (k < P) {
            // With P = 10, cell 3 of page 2 shows face 23.
            const size_t index = static_cast<size_t>(k) + static_cast<size_t>(P) * static_cast<size_t>(m_page);
            // Skips only this cell: the loop must go on past the last face, because the page
            // buttons come in cells P and P + 1.
            if (index >= m_faces.size()) continue;
            PictureInfo small;
            // The grid uses the "ovfs" pictures and the hover preview the "ovf" ones. A face
            // without a small picture leaves its cell blank but can still be chosen.
            GetPictureInfo(&small, ("ovfs" + m_faces[index].name).c_str(), 0);
            if (small.image)
                m_grid->DrawPicture(&small, i * S + m_cellPadding, j * S + m_cellPadding, m_cellSize, m_cellSize, 0.0,
                                    1.0);
        } else if (k == P) {
            PlaceButton(m_prevButton, k, m_page != 0);
        } else if (k == P + 1) {
            PlaceButton(m_nextButton, k, m_page != m_pageCount - 1);
        }
    }
    // Drawn last, so that the frame lies over the ends of the grid lines.
    m_grid->DrawBorder(0, 1);
    m_grid->Refresh();
}

// Gives -1 outside the grid, on the page buttons' cells and on cells past the end of the list.
int CFacePage::FaceAt(int x, int y) const {
    const int S = CellStep();
    // Negative values must be refused before dividing: integer division rounds towards zero, so -5
    // / 40 would count as cell 0.
    if (S <= 0 || x < 0 || y < 0) return -1;
    const int cx = x / S, cy = y / S;
    if (cx >= m_columns || cy >= m_rows) return -1;
    const int k = cy * m_columns + cx;
    const int index = k + m_page * FacesPerPage();
    if (k >= FacesPerPage() || index >= static_cast<int>(m_faces.size())) return -1;
    return index;
}

void CFacePage::OnHover(int x, int y) {
    const int S = CellStep();
    if (S <= 0 || x < 0 || y < 0 || x / S >= m_columns || y / S >= m_rows) return;
    const int cx = x / S, cy = y / S;
    // Counts every cell, even one without a face, so movement within one cell does no work. The
    // page is part of the index, so the same cell counts as new after a page turn.
    const int index = cy * m_columns + cx + m_page * FacesPerPage();
    if (index == m_hoverIndex) return;
    m_hoverIndex = index;
    const double centreX = static_cast<int>(GetLeft() + cx * S + S / 2);
    const double centreY = static_cast<int>(GetTop() + cy * S + S / 2);
    const double gridZ = m_grid ? m_grid->GetZ() : GetZ();
    const int face = FaceAt(x, y);
    // Over a cell without a face, the highlight and the preview panel are hidden and the preview's
    // animation stops.
    if (face < 0) {
        if (m_highlight) {
            m_highlight->MoveTo(centreX, centreY);
            m_highlight->Deactivate();
            m_highlight->Refresh();
        }
        if (m_preview) {
            CancelObjectActions(m_preview->GetId());
            if (m_previewPanel) {
                m_previewPanel->Deactivate();
                m_previewPanel->Refresh();
            }
        }
        return;
    }
    if (m_highlight) {
        m_highlight->MoveTo(centreX, centreY);
        m_highlight->SetZ(gridZ + 0.1);
        m_highlight->Activate();
        m_highlight->Refresh();
    }
    const FaceEntry& entry = m_faces[static_cast<size_t>(face)];
    PictureInfo large;
    GetPictureInfo(&large, ("ovf" + entry.name).c_str(), 0);
    // The panel and its picture are created at the first face hovered over and reused for later
    // ones.
    if (!m_previewPanel) {
        m_previewPanel = CreateSurface(64, 64, 0xffffff);
        if (!m_previewPanel) return;
        m_previewPanel->SetZ(gridZ + 0.25);
        AttachComponent(m_previewPanel, kFollowPreview);
        m_preview = CreatePicture(&large);
        if (m_preview) {
            m_preview->SetZ(gridZ + 0.3);
            m_previewPanel->AttachComponent(m_preview, kFollowPreview);
        }
    } else if (m_preview) {
        m_preview->SetPicture(&large, false);
    }
    m_previewPanel->Clear();
    m_previewPanel->SetFont(12, 400, "宋体");
    m_previewPanel->SetTextColour(0xff0000, 1.0);
    // Escaped so that a code containing markup characters is shown as written.
    m_previewPanel->DrawTextAt(2, 2, EscapeRichText(entry.code));
    m_previewPanel->DrawBorder(0, 1);
    // Away from the cell under the pointer, and just above the page: on the grid the panel and
    // its caption hid up to four cells, page buttons among them on a small page.
    const double px = m_columns < 3 || cx >= 3 ? GetLeft() + S : GetRight() - S;
    // MoveTo takes the centre, so the panel's lower edge ends 2 above the page: a panel 64 high is
    // centred 34 above the top.
    const double py = GetTop() - m_previewPanel->GetHeight() / 2 - 2;
    m_previewPanel->MoveTo(px, py);
    m_previewPanel->Activate();
    m_previewPanel->Refresh();
    if (m_preview) {
        m_preview->SetSize(48, 48);
        m_preview->MoveTo(px, py);
        m_preview->Activate();
        m_preview->Refresh();
        // The previous face's animation is cancelled first; otherwise each newly hovered face
        // would add another to the same picture.
        CancelObjectActions(m_preview->GetId());
        Animate(m_preview, 0, -1, 0, GetMinActionPeriod(), nullptr);
    }
}

void CFacePage::SendFace(int x, int y, uint32_t code) {
    int index = FaceAt(x, y);
    // A click on no face leaves the page open.
    if (index < 0) return;
    if (SceneEntity* bar = FindObjectByName("SubSystem")) {
        // The event carries pointers to this copy and to the local index, so the receiver must
        // copy what it keeps. The copy also stays valid if the list changes during the call.
        const std::string text = m_faces[static_cast<size_t>(index)].code;
        const ObjectEvent ev =
            MakeObjectEvent(0, code, reinterpret_cast<intptr_t>(text.c_str()), reinterpret_cast<intptr_t>(&index));
        bar->HandleEvent(&ev);
    }
    if (m_highlight) {
        m_highlight->Deactivate();
        m_highlight->Refresh();
    }
    // The page closes whole: its page buttons and preview must not stay over the chat.
    Deactivate();
    Refresh();
}

void CFacePage::OnClick(int x, int y) { SendFace(x, y, Wire(FacePageEvent::Click)); }
void CFacePage::OnRightClick(int x, int y) { SendFace(x, y, Wire(FacePageEvent::RightClick)); }

uint32_t CFacePage::HandleEvent(const ObjectEvent* ev) {
    // Without input state the coordinates stay at -1, which OnHover and FaceAt both refuse.
    auto relative = [this, ev](int* x, int* y) {
        *x = *y = -1;
        if (!ev->p2) return;
        const auto* s = reinterpret_cast<const InputState*>(ev->p2);
        *x = static_cast<int>(s->x - GetLeft());
        *y = static_cast<int>(s->y - GetTop());
    };
    int x = 0, y = 0;
    switch (ev->code) {
    case EVT_MOUSE_LEAVE:
        if (m_highlight) {
            m_highlight->Deactivate();
            m_highlight->Refresh();
        }
        return 1;
    case EVT_MOUSE_MOVE:
        relative(&x, &y);
        OnHover(x, y);
        return 1;
    case EVT_LBUTTON_DOWN:
        relative(&x, &y);
        OnClick(x, y);
        return 1;
    case EVT_RBUTTON_DOWN:
        relative(&x, &y);
        OnRightClick(x, y);
        return 1;
    case EVT_FACE_PAGE_PREV:
        m_page = std::max(m_page - 1, 0);
        Build();
        return 1;
    case EVT_FACE_PAGE_NEXT:
        // With a page count of 0 the inner minimum is -1, so the outer maximum has to come last to
        // bring it back to 0.
        m_page = std::max(0, std::min(m_page + 1, m_pageCount - 1));
        Build();
        return 1;
    default:
        return VisualObject::HandleEvent(ev);
    }
}

void CFacePage::Deactivate() {
    // The animation runs as an action of its own, so it is stopped before the page is hidden,
    // whichever way the page closes.
    if (m_preview) CancelObjectActions(m_preview->GetId());
    VisualObject::Deactivate();
}
