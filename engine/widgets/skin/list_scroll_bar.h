// The side panels' scroll bar: the engine's scroll bar whose EVT_SCROLL_CHANGED also names its
// orientation (p2: 1 vertical, 0 horizontal), so that one owner can drive two bars. The owner sets
// (position, page, total) with SetRange and scrolls its own content when told. UI thread only.
#pragma once
#include <cstdint>
#include <string>

#include "engine/kernel/game_core.h"
#include "engine/widgets/scroll_bar.h"

// Engine string settings naming the scroll bar pictures (track, thumb, grip, first, second arrow).
constexpr int32_t CFG_SCROLLBAR_HORZ_BACK = 27;

class CSkinScrollBar : public ScrollBar {
public:
    CSkinScrollBar() = default;

    void SetGrip(PictureInfo picture) { SetGripPicture(picture); }
    void SetTrackSkin(PictureInfo picture) { SetTrackPicture(picture); }
    void SetThumbSkin(PictureInfo picture) { SetThumbPicture(picture); }
    int32_t GetTotalBarLength() { return GetTotalLength(); }
    void SetPageStep(double step) { SetStep(step); }
    // Keeps the numbers; with a total lays the thumb out. A page as long as the content or longer
    // puts the thumb at the start of the track.
    virtual void SetRange(double position, double page, double total, double step);
    void SetScroll(double position, double page, double total, double step) override;
    void NotifyOwner() override;
    // total - page and position, truncated.
    int32_t GetRangeLength() const { return static_cast<int32_t>(GetTotal() - GetPage()); }
    int32_t GetPosition() const { return static_cast<int32_t>(ScrollBar::GetPosition()); }
    int32_t GetOrientation() const { return IsVertical() ? 1 : 0; }
    void SetTrackPicture(PictureInfo picture) override;
    void SetThumbPicture(PictureInfo picture) override;
    // The skins along the bar: both halves of the picture kept, its two middle lines stretched
    // over the rest; without a skin a one-pixel black border.
    void Redraw() override;

protected:
    uint32_t OnEvent(const ObjectEvent* ev) override;

private:
    void DrawSkin(SurfaceEntity* s, const PictureInfo& skin);
    PictureInfo m_track{};
    PictureInfo m_thumb{};

    void OnDrag(const InputState* s);
    void OnTrackPress(const InputState* s);
};

// The picture name of scroll bar setting `key` (22..31): the setting, or its default.
std::string ScrollBarPictureName(SceneObject* from, int32_t key);
// A side-panel scroll bar as a child of owner, which gets its events: created as thick as its track
// picture and 100 long, skinned from the settings first .. first + 4.
CSkinScrollBar* CreatePanelScrollBar(SceneObject* owner, int32_t firstSetting, int vertical);
