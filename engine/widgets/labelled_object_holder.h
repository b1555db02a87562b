// A list row: an object holder whose picture has several looks (frames 0 and 1 for closed rows
// by the parity of the state, 3 hover, 4 open or just clicked), a transparent label over it
// for one centred line of text, a copy of the caller's row data and an optional panel that
// opens below the row (made by the CreatePanel hook; none in the base). UI thread only.
#pragma once
#include <cstdint>
#include <vector>
#include "engine/widgets/object_holder.h"
#include "engine/widgets/widget_settings.h"

class SurfaceEntity;

// A press on a row: {owner, ListEvent::RowSelected, p1 = the row, 0}.
enum class ListEvent : uint32_t { RowSelected = 80000101 };
constexpr uint32_t Wire(ListEvent e) { return static_cast<uint32_t>(e); }

class LabeledObjectHolder : public ObjectHolder {
public:
    LabeledObjectHolder() = default;

    void MoveTo(double x, double y) override;
    int32_t GetHeightInt() override;
    void ShowHolder(int32_t flag) override;

    virtual void Create(uint32_t owner, PictureInfo picture, int32_t width, int32_t height);
    // Keeps a copy of size bytes (the previous copy is dropped).
    virtual void SetUserData(const void* bytes, size_t size);
    virtual void OnMouseEnter();
    virtual void OnMouseLeave();
    virtual void OnClick();
    virtual void SetState(int32_t n);
    // size 0: the label size setting (12 by default); colour 0xff00ff keeps the label's colour.
    virtual void DrawLabel(const Markup& text, uint32_t colour, int32_t size);
    virtual void SetExpanded(bool on);
    virtual SceneEntity* GetPanel() { return m_panel; }
    virtual int32_t GetState() { return m_state; }
    virtual void CreatePanel() {}
    virtual void OnExpanded() {}
    // The resize of the object holder (the view's text area changed): only the width is used.
    virtual void SetWidth(int32_t width, int32_t height);
    void OnResize(int32_t width, int32_t height) override { SetWidth(width, height); }

    const std::vector<uint8_t>& GetUserData() const { return m_userData; }
    bool IsExpanded() const { return m_expanded != 0; }
    SurfaceEntity* GetLabel() const { return m_label; }
    uint32_t GetOwnerId() const { return m_owner; }

protected:
    uint32_t OnEvent(const ObjectEvent* ev) override;
    void ShowLook(uint16_t frame);

    std::vector<uint8_t> m_userData;
    bool m_hasUserData = false;
    SurfaceEntity* m_label = nullptr;
    SceneEntity* m_panel = nullptr;
    int32_t m_state = 0;
    int32_t m_expanded = 0;
    uint32_t m_owner = 0;
};
