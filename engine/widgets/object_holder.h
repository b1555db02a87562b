// A scene object that a rich-text view hosts as one element of its text: a still picture, an
// animation or a picture button (frames 0 normal, 1 hover, 2 pressed, 3 disabled). It knows how
// it reads in copied text; a button asks its view to open its value. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include "engine/core/visual_object.h"
#include "engine/graphics/image_descriptor.h"

class PictureEntity;

class ObjectHolder : public VisualObject {
public:
    ObjectHolder() = default;

    uint32_t HandleEvent(const ObjectEvent* ev) override { return OnEvent(ev); }

    // Width or height 0 takes the picture's own. Each answers the holder's id.
    virtual uint32_t HostPicture(PictureInfo info, int32_t width, int32_t height);
    virtual uint32_t HostAnimation(const char* name, int32_t width, int32_t height);
    virtual uint32_t HostButton(const char* name, uint32_t targetViewId, int32_t width, int32_t height);
    // The view's text area changed size; subclasses adapt.
    virtual void OnResize(int32_t, int32_t) {}
    virtual void SetValue(const char* text) { m_value = text ? text : ""; }
    // Activate and refresh (the argument is not used), and deactivate and refresh.
    virtual void ShowHolder(int32_t);
    virtual void Hide();
    virtual void SetClipRect(EntityRect r);
    virtual void SetDescription(const char* text) { m_description = text ? text : ""; }
    virtual const char* GetDescription() { return m_description.c_str(); }
    virtual uint32_t GetInnerId();
    // The size in whole pixels.
    virtual int32_t GetWidthInt() { return static_cast<int32_t>(GetWidth()); }
    virtual int32_t GetHeightInt() { return static_cast<int32_t>(GetHeight()); }

    const std::string& GetValue() const { return m_value; }
    uint32_t GetTargetViewId() const { return m_targetViewId; }
    PictureEntity* GetHostedPicture() const { return m_picture; }

protected:
    virtual uint32_t OnEvent(const ObjectEvent* ev);
    // Makes the inner picture from the record at (width, height) (0: the picture's own).
    void MakePicture(const PictureInfo& info, int32_t width, int32_t height);
    void SetFrame(uint16_t frame);

    std::string m_description = "[未知物体]";
    std::string m_value;
    uint32_t m_targetViewId = 0;
    PictureEntity* m_picture = nullptr;
};
