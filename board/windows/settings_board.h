// The game settings board: fast drawing, game sounds, background music, quiet play, refusing
// requests to look at the own tiles, and the voice of the spoken calls. OK stores the choices in the
// application's settings, tells the game board and writes the ini file; cancel and close put every
// control back to the stored choices. A child of the game board, hidden until the board shows it.
// UI thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <utility>

#include "app/core/app_settings.h"
#include "app/core/ui_events.h"
#include "engine/core/visual_object.h"
#include "engine/widgets/check_box.h"

class SurfaceEntity;
class Button;

// What the board stores its options through.
class SettingsBoardHost {
public:
    virtual ~SettingsBoardHost() = default;
    // The stored options (the application's GAMESET words).
    virtual GameSettings& Options() = 0;
    // Writes all of them to the game's ini file.
    virtual bool SaveOptions() = 0;
    // The next spoken call picks its voice again.
    virtual void ResetVoiceDialect() = 0;
};

// A check box that a press only checks, as a radio button.
class CKwzpSettingsOption : public CheckBox {
public:
    void Toggle() override { SelectOnly(); }
};

class CKwzpSettingsBoard : public VisualObject {
public:
    // Commands of the board's buttons.
    static constexpr uint32_t SETBOARD_CMD_OK = 19840378;
    static constexpr uint32_t SETBOARD_CMD_CANCEL = 19840379;
    // A left press on an option's label.
    static constexpr uint32_t UIE_SET_FAST_DRAW = 80000104;
    static constexpr uint32_t UIE_SET_SOUND = 80000105;
    static constexpr uint32_t UIE_SET_MUSIC = 80000106;
    static constexpr uint32_t UIE_SET_QUIET = 80000107;
    static constexpr uint32_t UIE_SET_REFUSE_CARD_VIEW = 80000108;
    static constexpr uint32_t UIE_SET_DIALECT_VOICE = 80000109;
    static constexpr uint32_t UIE_SET_MANDARIN_VOICE = 80000110;
    static constexpr uint32_t UIE_SET_NOTHING = 80000111;

    explicit CKwzpSettingsBoard(std::unique_ptr<SettingsBoardHost> host = nullptr) : m_host(std::move(host)) {}

    void OnCreate() override;
    uint32_t HandleEvent(const ObjectEvent* ev) override;
    virtual void Apply();

    enum Box { BOX_FAST_DRAW, BOX_MUSIC, BOX_SOUND, BOX_QUIET, BOX_REFUSE, BOX_DIALECT, BOX_MANDARIN, BOX_COUNT };
    CheckBox* GetBox(int box) const { return box >= 0 && box < BOX_COUNT ? m_boxes[box] : nullptr; }
    // The label whose press posts the option's event.
    SurfaceEntity* GetLabel(int box) const { return box >= 0 && box < BOX_COUNT ? m_labels[box] : nullptr; }
    Button* GetOkButton() const { return m_ok; }
    Button* GetCancelButton() const { return m_cancel; }
    Button* GetCloseButton() const { return m_close; }
    SurfaceEntity* GetFace() const { return m_face; }
    SurfaceEntity* GetVoicePicture() const { return m_voice; }
    SurfaceEntity* GetVoiceCaption() const { return m_voiceCaption; }

private:
    void BuildBoxes();
    void BuildVoice();
    void BuildButtons();
    CheckBox* MakeBox(CheckBox* box, const char* picture, int32_t checked, double x, double y);
    SurfaceEntity* MakeLabel(SurfaceEntity* parent, int width, int height, double x, double y, const Markup& text,
                             int textX, uint32_t event);
    Button* MakeButton(const char* picture, uint32_t command);
    // Puts every control back to the stored options.
    void Restore();
    bool Checked(int box) const;
    void SetBox(int box, bool on);
    void Flip(int box);
    // Checks the chosen radio and clears the other.
    void ChooseVoice(int chosen, int other);

    std::unique_ptr<SettingsBoardHost> m_host;
    SurfaceEntity* m_face = nullptr;
    SurfaceEntity* m_voice = nullptr;
    SurfaceEntity* m_voiceCaption = nullptr;
    CheckBox* m_boxes[BOX_COUNT] = {};
    SurfaceEntity* m_labels[BOX_COUNT] = {};
    Button* m_ok = nullptr;
    Button* m_cancel = nullptr;
    Button* m_close = nullptr;
};
