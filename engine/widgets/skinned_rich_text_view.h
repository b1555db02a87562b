// A rich-text view used as a list of rows: each row is a LabeledObjectHolder hosted as one
// element, numbered by its place; one row at a time is open and kept in sight. Its scroll bar
// is built from fixed skin picture names. UI thread only.
#pragma once
#include <cstdint>
#include "engine/widgets/labelled_object_holder.h"
#include "engine/widgets/rich_text_view.h"

class SkinnedRichTextView : public RichTextView {
public:
    SkinnedRichTextView() = default;

    void CreateScrollBars() override;
    void Clear() override;
    uint32_t HandleEvent(const ObjectEvent* ev) override;

    virtual LabeledObjectHolder* AddRow(LabeledObjectHolder* row, const void* data, size_t size, PictureInfo picture,
                                        int32_t width, int32_t height);
    virtual void SelectRow(LabeledObjectHolder* row);
    void RemoveElement(int32_t index);
    LabeledObjectHolder* GetSelectedRow() const { return m_selectedRow; }

private:
    LabeledObjectHolder* RowOf(const TextElement* e);

    LabeledObjectHolder* m_selectedRow = nullptr;
};
