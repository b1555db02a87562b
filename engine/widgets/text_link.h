// The object behind a link of a rich-text view: its target, the view that opens it, and an
// optional preview picture that fades in over the view while the pointer is on the link.
// UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include "engine/core/visual_object.h"

class PictureEntity;

class TextLink : public VisualObject {
public:
    TextLink() = default;
    ~TextLink() override;

    // previewName empty: no preview.
    virtual void Set(const char* target, const char* previewName, uint32_t ownerViewId);
    // Asks the owner view to open the target (nothing for an empty target).
    virtual void Open(int32_t x = 0, int32_t y = 0);
    virtual void ShowPreview(int32_t x = 0, int32_t y = 0);
    virtual void HidePreview(int32_t x = 0, int32_t y = 0);
    virtual void ShowHandCursor(int32_t x = 0, int32_t y = 0);

    const std::string& GetTarget() const { return m_target; }
    uint32_t GetOwnerViewId() const { return m_ownerViewId; }
    PictureEntity* GetPreview() const { return m_preview; }

private:
    std::string m_target;
    PictureEntity* m_preview = nullptr;
    uint32_t m_previewId = 0;
    uint32_t m_ownerViewId = 0;
};
