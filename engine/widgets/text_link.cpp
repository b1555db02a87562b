/*
 * Sends a link's target to the view that owns it and shows a preview picture over that view. Set
 * comes first: it stores the owner's id, which Open and ShowPreview need, and creates the preview
 * inactive. The one preview is then reused, faded in by ShowPreview and switched off at once by
 * HidePreview.
 */
#include "engine/widgets/text_link.h"

#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/rich_text_view.h"
#include "engine/widgets/widget_support.h"

TextLink::~TextLink() {
    // Found again by id: the scene may have taken the preview out already.
    if (m_previewId && IsAttached())
        if (SceneEntity* preview = FindObject(m_previewId)) RemoveObject(preview, true);
}

void TextLink::Set(const char* target, const char* previewName, uint32_t ownerViewId) {
    m_target = target ? target : "";
    m_ownerViewId = ownerViewId;
    // A later Set changes the target and the owner but keeps the preview already made.
    if (previewName && *previewName && !m_preview) {
        PictureInfo info;
        GetPictureInfo(&info, previewName, 0);
        if (info.image) {
            m_preview = CreatePicture(&info);
            if (m_preview) {
                m_preview->Deactivate();
                m_previewId = m_preview->GetId();
            }
        }
    }
}

void TextLink::Open(int32_t, int32_t) {
    if (m_target.empty()) return;
    // Sent at once: the target text lives in this link, which may be removed before a later tick.
    ObjectEvent ev =
        MakeObjectEvent(m_ownerViewId, UIE_RICHTEXT_OPEN_LINK, reinterpret_cast<intptr_t>(m_target.c_str()), 0);
    SendEvent(&ev);
}

void TextLink::ShowPreview(int32_t, int32_t) {
    if (!m_preview) return;
    auto* view = dynamic_cast<RichTextView*>(FindObject(m_ownerViewId));
    if (!view) return;
    // Just over one level above the link, so the preview is not hidden behind it.
    m_preview->SetZ(GetZ() + 1e-7 + 1.0);
    // Made transparent before it is activated, so it does not flash up at full strength before the
    // fade.
    m_preview->SetAlpha(0.0);
    m_preview->Activate();
    if (SurfaceEntity* canvas = view->GetCanvas()) m_preview->MoveTo(canvas->GetX(), canvas->GetY());
    m_preview->Refresh();
    // Stops a fade left from an earlier show; otherwise two fades would drive the same alpha.
    CancelObjectActions(m_preview->GetId());
    FadeTo(m_preview, 0.1, 1.0, GetMinActionPeriod(), nullptr);
}

void TextLink::HidePreview(int32_t, int32_t) {
    if (!m_preview) return;
    m_preview->Deactivate();
    m_preview->Refresh();
}

void TextLink::ShowHandCursor(int32_t, int32_t) { widgets::ShowHandCursor(this); }
