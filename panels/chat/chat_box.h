// The chat pane "ChatBox" of the side panel: the chat view on a skinned background, and the face
// page that opens above the input bar. The system bar creates, sizes and feeds it. Two layers:
// CChatBox (tiled middle piece) and CMahjongChatBox (with a bottom piece). UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/visual_object.h"

class CChatView;
class CFacePage;

class CChatBox : public VisualObject {
public:
    CChatBox() = default;

    void OnCreate() override;
    uint32_t HandleEvent(const ObjectEvent* ev) override { return OnEvent(ev); }

    virtual uint32_t OnEvent(const ObjectEvent* ev);
    virtual void Layout();
    virtual void ToggleFacePage();
    virtual void LoadFaceIndex();
    virtual void PlaceFacePage();
    virtual void Clear();
    virtual void AppendText(const Markup& text);
    virtual void AppendLinkedText(const Markup& text);

    CChatView* GetView() const { return m_view; }
    CFacePage* GetFacePage() const { return m_facePage; }

protected:
    // The skin into the view's background: the top piece, the middle piece tiled down to
    // `bottom`; nothing loops on an empty piece.
    void DrawSkin(int32_t w, int32_t h, int32_t bottom);
    void FitView();
    // The skin's face index ("表情索引.text"), empty when it has none.
    std::string FaceIndexText();

    CChatView* m_view = nullptr;
    CFacePage* m_facePage = nullptr;
};

class CMahjongChatBox : public CChatBox {
public:
    void Layout() override;
};

// The entries of a face index text: "name=number" separated by '|' (entries without '=' skipped).
struct FaceIndexEntry {
    std::string name;
    int number = 0;
};
std::vector<FaceIndexEntry> ParseFaceIndex(const std::string& text);
