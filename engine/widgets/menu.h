// The pop-up list of text items: a top-most framed surface on which MenuItems (text buttons
// of one size) are stacked from the top. It hides itself when it loses the keyboard focus;
// a click on an item sends the item's command. UI thread only.
#pragma once
#include <cstdint>
#include <vector>
#include "engine/core/visual_object.h"
#include "engine/widgets/text_button.h"

class SurfaceEntity;

class MenuItem : public TextButton {
public:
    MenuItem() = default;

    // 0 normal, 1 hover (bold, tinted blue, framed), 2 pressed (inverted), 3 disabled.
    void DrawState(int32_t look) override;
    // Caption size and colour as the menu sets them.
    void SetItemFont(int32_t size) { m_itemFontSize = size; }

private:
    void DrawCaptionCentred(int32_t weight, double opacity);

    int32_t m_itemFontSize = 12;
};

class Menu : public VisualObject {
public:
    Menu() = default;

    virtual void Create(int32_t itemWidth, int32_t itemHeight, int32_t fontSize, uint32_t background);
    virtual MenuItem* AddItem(const Markup& caption, const ObjectEvent& command, uint32_t textColour);
    // Every item whose click binding targets (target, code) is enabled or disabled.
    virtual void EnableItems(uint32_t target, uint32_t code, bool enable);
    virtual void Layout();
    virtual MenuItem* GetItem(int32_t i);
    virtual MenuItem* FindItem(const Markup& caption);

    int32_t GetBorder() const { return m_border; }
    SurfaceEntity* GetSurface() const { return m_surface; }
    // The items still in the scene, in the order they were added.
    std::vector<MenuItem*> GetItems();

private:
    int32_t m_itemWidth = 0;
    int32_t m_itemHeight = 0;
    int32_t m_fontSize = 12;
    int32_t m_border = 2;
    // Items are known by id, so one removed by someone else is simply dropped.
    std::vector<uint32_t> m_items;
    SurfaceEntity* m_surface = nullptr;
    uint32_t m_background = 0xffffff;
};
