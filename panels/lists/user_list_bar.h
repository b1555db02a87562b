// "UserListBar": the side panel's table of the people at the user's table (table mode): a strip of
// column titles over the rows block, with a horizontal and a vertical scroll bar. The side panel
// creates it, adds its columns, builds it and lays it out; it refills on UI events 80000055
// (refill) and 80000056 (look-on permissions emptied after a round). UI thread only.
//
// The side panel creates it like this:
//     auto* list = new CMahjongUserListBar(host);   // host: e.g. an AppUserListHost
//     bar->AddChild(list);                          // OnCreate names it "UserListBar"
//     list->SetZ(bar->GetZ() + 0.01);
//     AddStandardColumns(list, host->IsSilverRoom());
//     list->Build();
//     list->SetPanelRect(left, top, width, height); // again on every layout of the side panel
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/visual_object.h"
#include "app/core/ui_events.h"
#include "engine/widgets/skin/list_scroll_bar.h"
#include "panels/lists/user_list_block.h"

class CSkinScrollBar;
class SurfaceEntity;
class UserListHost;

class CUserListBar : public VisualObject {
public:
    explicit CUserListBar(UserListHost* host) : m_host(host) {}

    void OnCreate() override;
    uint32_t HandleEvent(const ObjectEvent* ev) override { return OnMessage(ev); }

    virtual void Build();
    virtual void Layout();
    virtual int AddColumnSpec(const UserListColumn& column);
    virtual int AddColumn(int kind, int width, const char* title, int a = 0, int b = 0, int c = 0);
    virtual void Refill();
    virtual void DrawHeader();
    virtual CUserListBlock* GetBlock() { return m_pBlock; }
    virtual int GetInitialRowCount();
    virtual void ScrollLeft();
    virtual void ScrollRight();
    virtual void ScrollUp();
    virtual void ScrollDown();
    virtual void OnScrollPosition(const double* numbers, int vertical);

    // Sizes and places the panel (left, top, width, height in scene pixels), then Layout.
    void SetPanelRect(int left, int top, int width, int height);

    const std::vector<UserListColumn>& GetColumns() const { return m_columns; }
    int GetTotalWidth() const { return m_nTotalWidth; }
    SurfaceEntity* GetHeader() const { return m_pHeader; }
    SurfaceEntity* GetHeaderEnd() const { return m_pHeaderEnd; }
    SurfaceEntity* GetCorner() const { return m_pCorner; }
    CSkinScrollBar* GetHScroll() const { return m_pHScroll; }
    CSkinScrollBar* GetVScroll() const { return m_pVScroll; }

protected:
    virtual uint32_t OnMessage(const ObjectEvent* ev);
    virtual int HeaderWeight() { return 400; }
    int HeaderHeight();
    int RowHeight();
    int VBarWidth();
    int HBarHeight();
    // Clips and places the rows block below the title strip (the current scroll offsets kept).
    void PlaceBlock();

    UserListHost* m_host;
    SurfaceEntity* m_pHeader = nullptr;
    SurfaceEntity* m_pHeaderEnd = nullptr;
    SurfaceEntity* m_pCorner = nullptr;
    CSkinScrollBar* m_pHScroll = nullptr;
    CSkinScrollBar* m_pVScroll = nullptr;
    CUserListBlock* m_pBlock = nullptr;
    std::vector<UserListColumn> m_columns;
    int m_nColumnCount = 0;
    int m_nTotalWidth = 0;
};

// The mahjong layer's panel: titles in weight 600.
class CMahjongUserListBar : public CUserListBar {
public:
    using CUserListBar::CUserListBar;

protected:
    int HeaderWeight() override { return 600; }
};

// The side panel's columns: silver rooms lead with silver and show the wealth title.
void AddStandardColumns(CUserListBar* list, bool silverRoom);
