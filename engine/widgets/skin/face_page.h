// The face page: a grid of small chat faces that opens above the face button. Hovering a cell
// frames it and shows the face large in a corner; a click hands the face's code to "SubSystem"
// and closes the page. The last two cells of each page hold the page buttons. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/visual_object.h"

class Button;
class PictureEntity;
class SurfaceEntity;

constexpr uint32_t EVT_FACE_PAGE_PREV = 19840384;
constexpr uint32_t EVT_FACE_PAGE_NEXT = 19840385;

struct FaceEntry {
    std::string name;  // picture names are built from it
    std::string code;  // what a click inserts
    int number = 0;
};

class CFacePage : public VisualObject {
public:
    CFacePage() = default;

    uint32_t HandleEvent(const ObjectEvent* ev) override;
    void Deactivate() override;

    virtual void Create(int columns, int rows, int cellSize, int cellPadding);
    virtual void AddFace(const std::string& name, const std::string& code, int number);
    virtual void Build();
    virtual void SetGridSize(int columns, int rows);
    // Pointer positions relative to the page's top-left corner.
    virtual void OnHover(int x, int y);
    virtual void OnClick(int x, int y);
    virtual void OnRightClick(int x, int y);

    int GetPage() const { return m_page; }
    int GetPageCount() const { return m_pageCount; }
    int GetHoverIndex() const { return m_hoverIndex; }
    int FacesPerPage() const { return m_columns * m_rows - 2; }
    int CellStep() const { return m_cellSize + 2 * m_cellPadding; }
    const std::vector<FaceEntry>& GetFaces() const { return m_faces; }
    SurfaceEntity* GetGrid() const { return m_grid; }
    SurfaceEntity* GetHighlight() const { return m_highlight; }
    SurfaceEntity* GetPreviewPanel() const { return m_previewPanel; }
    PictureEntity* GetPreview() const { return m_preview; }
    Button* GetPrevButton() const { return m_prevButton; }
    Button* GetNextButton() const { return m_nextButton; }

private:
    // The face under (x, y) on this page, or -1 (an empty or page-button cell, or outside).
    int FaceAt(int x, int y) const;
    void SendFace(int x, int y, uint32_t code);
    void PlaceButton(Button* button, int cell, bool enabled);

    SurfaceEntity* m_grid = nullptr;
    SurfaceEntity* m_highlight = nullptr;
    PictureEntity* m_preview = nullptr;
    SurfaceEntity* m_previewPanel = nullptr;
    Button* m_prevButton = nullptr;
    Button* m_nextButton = nullptr;
    int m_page = 0;
    int m_pageCount = 0;
    int m_columns = 0;
    int m_rows = 0;
    int m_hoverIndex = -1;
    int m_cellSize = 32;
    int m_cellPadding = 0;
    std::vector<FaceEntry> m_faces;
};
