// "SplitterBar": the strip between the game board and the side panel, with an arrow that folds the
// side panel away or unfolds it. It keeps only the folded flag; its owner turns the flag into widths.
#pragma once
#include <cstdint>

#include "engine/core/visual_object.h"

class SurfaceEntity;

// What the splitter asks of the view that owns it (its parent in the scene).
class SidePanelHost {
public:
    virtual ~SidePanelHost() = default;
    virtual void SetSidePanelWidth(int width) = 0;
    virtual int CalcSidePanelWidth() = 0;
    virtual void LayoutAgain() = 0;
};

class CSplitterBar : public VisualObject {
public:
    // host: the view whose side panel the splitter folds (may be null).
    explicit CSplitterBar(SidePanelHost* host = nullptr) : m_host(host) {}

    void OnCreate() override;
    uint32_t HandleEvent(const ObjectEvent* ev) override { return OnMessage(ev); }

    // After the owner sized and placed the splitter.
    virtual void Layout();
    virtual void Draw();
    // Stores the flag only: neither the arrow nor any width changes until the next layout.
    virtual int SetCollapsed(int collapsed);
    virtual int IsCollapsed() { return m_bCollapsed; }
    virtual int IsExpanded() { return m_bCollapsed ? 0 : 1; }

    SurfaceEntity* GetArrow() const { return m_pArrow; }
    SurfaceEntity* GetStrip() const { return m_pStrip; }
    int GetArrowFrame() const { return m_arrowFrame; }

protected:
    virtual uint32_t OnMessage(const ObjectEvent* ev);
    void DrawArrow(int frame);
    void Toggle();

private:
    SidePanelHost* m_host;
    int m_bCollapsed = 0;
    SurfaceEntity* m_pArrow = nullptr;
    SurfaceEntity* m_pStrip = nullptr;
    int m_arrowFrame = 0;
};
