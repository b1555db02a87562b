// The rows of the user list: one surface on which every person at the table is drawn under the
// panel's column titles, the pointer's row highlighted. A left press shows the person's player
// card; a right press opens the row menu (details, look-on permission, call, copy name). Which
// onlookers may watch the user's tiles the host tells. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/notifications/visit_data.h"
#include "engine/core/visual_object.h"

class CPopupMenu;
class SurfaceEntity;
class UserListHost;

// Column kinds.
enum UserListColumnKind {
    ULCOL_NAME = 0,
    ULCOL_SCORE = 1,
    ULCOL_SILVER = 2,
    ULCOL_LEVEL = 3,
    ULCOL_WEALTH = 4,
    ULCOL_WATCHED = 5,
    ULCOL_NONE = 6,
    ULCOL_ALIAS = 7,
    ULCOL_GENDER = 8,
};

struct UserListColumn {
    int kind = ULCOL_NONE;
    int width = 0;
    std::string title;
    int extra[3] = {0, 0, 0};
};

struct UserListRow {
    GameUserRecord user{};
    int stripe = 1;  // 1 or 2, alternating from the first row
    int hover = 0;
};

// Row events the block sends itself from its surface and its menu.
constexpr uint32_t ROWEVT_PRESS = 1052;
constexpr uint32_t ROWEVT_RPRESS = 1053;
constexpr uint32_t ROWEVT_COPY_NAME = 1054;
constexpr uint32_t ROWEVT_DETAILS = 1056;
constexpr uint32_t ROWEVT_CALL = 1057;
constexpr uint32_t ROWEVT_LEAVE = 1059;
constexpr uint32_t ROWEVT_DISMISS = 1060;
constexpr uint32_t ROWEVT_MOVE = 1061;
constexpr uint32_t ROWEVT_LOOKON_TOGGLE = 1062;

// Menu items by place.
enum RowMenuItem {
    ROWMENU_PERSON = 0,
    ROWMENU_DETAILS,
    ROWMENU_SILVER,
    ROWMENU_SCORE,
    ROWMENU_LEVEL,
    ROWMENU_LOOKON,
    ROWMENU_CALL,
    ROWMENU_COPY,
};

class CUserListBlock : public VisualObject {
public:
    explicit CUserListBlock(UserListHost* host) : m_host(host) {}

    uint32_t HandleEvent(const ObjectEvent* ev) override { return OnMessage(ev); }

    virtual void Create(int width, int height);
    virtual void BuildMenu();
    virtual void SelectRow(int index);
    // show 0 hides; show 1 opens the menu for the selected row with its top-left beside (x, y).
    virtual void ShowMenu(int show, int x, int y);
    virtual void ClearRows();
    virtual void SetColumns(const std::vector<UserListColumn>* columns) { m_pColumns = columns; }
    virtual int AddRow(const UserListRow& row);
    virtual void RedrawAll();
    virtual void DrawRow(int index);
    virtual void Resize(int width, int height);
    // The row under a scene point, or -1.
    virtual int RowAt(int x, int y);
    virtual std::string GetRowName(int index);
    virtual int GetRowUserId(int index);
    virtual int GetRowCharacterId(int index);
    virtual int GetRowSilver(int index);
    virtual int GetRowScore(int index);
    virtual std::string GetRowLevelName(int index);

    // The row height: the height of "UserListBlock" (0 without it).
    int GetRowHeight();
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    const UserListRow* GetRow(int index) const;
    int GetHover() const { return m_nHover; }
    int GetSelected() const { return m_nSelected; }
    CPopupMenu* GetMenu() const { return m_pMenu; }
    SurfaceEntity* GetSurface() const { return m_pSurface; }

protected:
    virtual uint32_t OnMessage(const ObjectEvent* ev);

private:
    void DrawCells(SurfaceEntity* s, const GameUserRecord& u, int y0);
    void ToggleLookOn();
    void CallSelected();
    void CopySelectedName();
    int RowFromEvent(const ObjectEvent* ev);

    UserListHost* m_host;
    CPopupMenu* m_pMenu = nullptr;
    const std::vector<UserListColumn>* m_pColumns = nullptr;
    std::vector<UserListRow> m_rows;
    int m_nHover = -1;
    int m_nSelected = -1;
    SurfaceEntity* m_pSurface = nullptr;
};
