// The two-state picture: frame 0 unchecked, frame 1 checked. A left press flips the state and
// posts (for a later tick) one of two events the owner chose. UI thread only.
#pragma once
#include <cstdint>
#include "engine/core/visual_object.h"
#include "engine/graphics/image_descriptor.h"

class PictureEntity;

class CheckBox : public VisualObject {
public:
    CheckBox() = default;

    uint32_t GetType() override;
    uint32_t HandleEvent(const ObjectEvent* ev) override { return OnEvent(ev); }

    // Once, after the box is in the scene; shows the state without posting. Answers it.
    virtual int32_t Create(const PictureInfo& picture, int32_t checked);
    virtual int32_t IsChecked() { return m_checked; }
    // Posts the state's event even when the state does not change.
    virtual void SetChecked(int32_t on);
    virtual void SetCheckedEvent(const ObjectEvent& ev) { m_checkedEvent = ev; }
    virtual void SetUncheckedEvent(const ObjectEvent& ev) { m_uncheckedEvent = ev; }
    virtual void Toggle();
    // For boxes of a radio group (a subclass's Toggle calls it): checks an unchecked box and
    // leaves a checked one as it is.
    virtual void SelectOnly();

    PictureEntity* GetPictureEntity() const { return m_picture; }

protected:
    virtual uint32_t OnEvent(const ObjectEvent* ev);
    void ShowFrame(int32_t n);

private:
    int32_t m_checked = 0;
    ObjectEvent m_checkedEvent;
    ObjectEvent m_uncheckedEvent;
    PictureEntity* m_picture = nullptr;
};
