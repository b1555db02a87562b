// The side panels' popup menu: a top-most stack of text items of one size, each drawing its own
// background, caption, optional icon and optional separator, that hides itself when it loses the
// keyboard focus. The owner places it, gives it the focus and activates it; a click on an item sends
// the item's event. Captions are drawn as given: owners pass texts free of markup. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/graphics/image_descriptor.h"
#include "engine/widgets/text_button.h"

class SurfaceEntity;

class CPopupMenuList : public TextButton {
public:
    CPopupMenuList() = default;

    // 0 normal, 1 hover, 2 pressed, 3 disabled.
    void DrawState(int32_t look) override;
    void SetTextColour(uint32_t colour) override;

    void SetIcon(const PictureInfo& icon) { m_icon = icon; }
    void SetSeparator(int on);
    // Only a width above 0 is taken; answers the current one.
    int SetIconColumn(int width);
    void SetBold(int on) { m_bBold = on; }
    void SetColours(uint32_t back, uint32_t hover, uint32_t pressed);
    void SetLineColours(uint32_t upper, uint32_t lower);
    void SetLineInset(int x) { m_nLineInset = x; }
    // The icon's height when it is above 0 and below 24, else 24.
    int GetIconSize() const;

    int GetIconColumn() const { return m_nIconColumn; }
    int IsBold() const { return m_bBold; }
    int HasSeparator() const { return m_bSeparator; }
    uint32_t GetBack() const { return m_crBack; }
    uint32_t GetHover() const { return m_crHover; }
    uint32_t GetPressed() const { return m_crPressed; }
    const PictureInfo& GetIcon() const { return m_icon; }

private:
    void DrawCaption(SurfaceEntity* s);

    int m_nLineInset = 4;
    uint32_t m_crText = 0;
    uint32_t m_crBack = 0xf0f0f0;
    uint32_t m_crHover = 0xcbdadc;
    uint32_t m_crPressed = 0;
    uint32_t m_crLineUpper = 0xa0a0a0;
    uint32_t m_crLineLower = 0xffffff;
    int m_bSeparator = 0;
    PictureInfo m_icon{};
    int m_nIconColumn = 40;
    int m_bBold = 0;
};

class CPopupMenu : public VisualObject {
public:
    CPopupMenu() = default;

    // Once, after the menu is in the scene.
    virtual void Create(int itemWidth, int itemHeight, int fontSize, uint32_t colourKey);
    virtual CPopupMenuList* AddItem(const Markup& caption, const ObjectEvent& event, uint32_t colour, int bold);
    // The last item draws a separator under it.
    virtual void AddSeparator();
    virtual void EnableItemByEvent(uint32_t target, uint32_t code, bool enable);
    virtual void Layout();
    virtual CPopupMenuList* GetItem(int index);
    virtual CPopupMenuList* FindItem(const Markup& caption);
    virtual void SetItemColours(uint32_t back, uint32_t hover, uint32_t pressed);
    virtual void SetBorderColour(uint32_t colour);
    virtual void SetItemLineColours(uint32_t upper, uint32_t lower);
    virtual void SetSeparatorInset(int x);
    // Centres captions of half-width-per-byte glyphs by moving the icon column.
    virtual void CentreItemTexts();

    std::vector<CPopupMenuList*> GetItems();
    int GetItemWidth() const { return m_nItemWidth; }
    int GetItemHeight() const { return m_nItemHeight; }
    int GetMargin() const { return m_nMargin; }
    SurfaceEntity* GetSurface() const { return m_pSurface; }

private:
    int m_nItemWidth = 0;
    int m_nItemHeight = 0;
    int m_nFontSize = 12;
    int m_nMargin = 2;
    // Known by id, so an item removed by someone else is simply dropped.
    std::vector<uint32_t> m_items;
    SurfaceEntity* m_pSurface = nullptr;
    uint32_t m_colourKey = 0xf0f0f0;
};
