// The board's windows and small controls: the volume sliders and their positions, the clock's
// padded seconds, the round result window filled from the game data's record, and the settings
// board opened by the main view's event.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "app/core/kwzp_app.h"
#include "board/recording_board.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/button.h"
#include "board/windows/result_board.h"
#include "board/windows/settings_board.h"
#include "engine/widgets/skin/clock_digits.h"
#include "engine/widgets/skin/slider.h"

namespace boardtest {
namespace {

// Drives a board directly, without real input, and checks what its windows and small controls then
// show. The fixtures register sized pictures for the board's parts, and the tests then call the
// board's helpers or hand events to HandleEvent. Results are read back from the widgets, from the
// board's members and, with the recording board, from a log of the handler calls it received.
// State flows from the application's settings or the game data's stored result record into the
// widgets, so a test must fill that source before it opens the window that reads it.
class BoardWindowsTest : public RecordingBoardTest {
protected:
    void BeforeBoard() override {
        RecordingBoardTest::BeforeBoard();
        // The height of 100 matters to the drag test, where a point 10 above the slider's bottom
        // has to read as position 10.
        AddPicture("slider_bk", 12, 100);
        AddPicture("slider_bar", 22, 12);
        AddPicture("slider_fill", 12, 100);
        AddPicture("bit_Result_BK", 640, 420);
        AddPicture("list_itemBK", 64, 28);
        AddPicture("btn_ResultOK", 80, 30);
        AddPicture("bit_gamesetboard", 420, 240);
        AddPicture("复选框", 16, 16);
        AddPicture("digit_Clock_big", 14, 20);
    }
};

TEST_F(BoardWindowsTest, VolumeSlidersStartAtHalfAndReportTheirPositions) {
    ASSERT_NE(rec->m_volumePanel, nullptr);
    auto* music = dynamic_cast<CMahjongSlider*>(rec->m_musicSlider);
    auto* effect = dynamic_cast<CMahjongSlider*>(rec->m_effectSlider);
    ASSERT_NE(music, nullptr);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(rec->Sound().GetVolumeSliderPos(music), 50);
    music->SetPos(80);
    EXPECT_EQ(rec->Sound().GetVolumeSliderPos(music), 80);
    // Still 50 after the music slider went to 80: the two positions are independent.
    EXPECT_EQ(rec->Sound().GetVolumeSliderPos(effect), 50);
    // Anything that is not a slider answers -1.
    EXPECT_EQ(rec->Sound().GetVolumeSliderPos(rec->m_volumePanel), -1);
    EXPECT_EQ(rec->Sound().GetVolumeSliderPos(nullptr), -1);
    // A change made by the user reaches the board as the slider's change event.
    rec->log.clear();
    // The event carries only the address of this state, so it has to stay alive until HandleEvent
    // returns.
    InputState at;
    at.x = static_cast<int32_t>(effect->GetX());
    // Positions count upward from the bottom edge, so 10 above it gives 10, not 90.
    at.y = static_cast<int32_t>(effect->GetBottom() - 10);
    const ObjectEvent drag =
        MakeObjectEvent(effect->GetId(), UIE_SLIDER_THUMB_DRAG, 0, reinterpret_cast<intptr_t>(&at));
    effect->HandleEvent(&drag);
    EXPECT_EQ(rec->Sound().GetVolumeSliderPos(effect), 10);
    // The log was emptied just before the drag, so a match can only come from this event.
    EXPECT_NE(std::find(rec->log.begin(), rec->log.end(),
                        "OnButtonCommand(" + std::to_string(Wire(BoardEvent::EffectSlider)) + ")"),
              rec->log.end());
}

// Opening the volume panel shows the volumes the settings hold (and that are heard), whatever
// the sliders showed before; closing it leaves them.
TEST_F(BoardWindowsTest, OpeningTheVolumePanelShowsTheSettingsVolumes) {
    auto* kwzp = dynamic_cast<CKwzpApp*>(rec->GetGameApp());
    ASSERT_NE(kwzp, nullptr);
    ASSERT_NE(rec->m_btnVolume, nullptr);
    // Both ends of the range are covered, and music and effects differ in the last two cases, so
    // sliders filled from each other's setting would be noticed.
    const struct { int music, effects; } cases[] = {{0, 0}, {30, 70}, {100, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.music);
        kwzp->Settings().bkVolume = c.music;
        kwzp->Settings().soundVolume = c.effects;
        // The click handler toggles the button, so it is put in the unchecked state first to make
        // the next call an opening one.
        rec->m_btnVolume->SetChecked(false);
        rec->Sound().OnVolumeClicked();
        ASSERT_TRUE(rec->m_btnVolume->IsChecked());
        EXPECT_EQ(rec->Sound().GetVolumeSliderPos(rec->m_musicSlider), c.music);
        EXPECT_EQ(rec->Sound().GetVolumeSliderPos(rec->m_effectSlider), c.effects);
        // 55 is in none of the cases: if closing read the settings again, the music slider would
        // show 55 instead of c.music.
        kwzp->Settings().bkVolume = 55;
        rec->Sound().OnVolumeClicked();  // closing does not move them
        EXPECT_EQ(rec->Sound().GetVolumeSliderPos(rec->m_musicSlider), c.music);
    }
}

TEST_F(BoardWindowsTest, ClockSecondsHaveALeadingZero) {
    auto* digits = dynamic_cast<CMahjongNumberDisplay*>(rec->Clock().ClockDigits());
    ASSERT_NE(digits, nullptr);
    rec->Clock().SetClockSeconds(5);
    // Only the text is padded; the clock's value stays the plain number 5.
    EXPECT_EQ(digits->BuildText(), "05");
    EXPECT_EQ(rec->Clock().GetClockSeconds(), 5);
    rec->Clock().SetClockSeconds(15);
    // One tick takes off one second, 15 to 14.
    rec->Clock().TickClock();
    EXPECT_EQ(digits->BuildText(), "14");
}

TEST_F(BoardWindowsTest, RoundResultShowsTheStoredRecord) {
    // The window is made when first shown, hidden, and found by its name.
    EXPECT_EQ(rec->m_resultBoard, nullptr);
    EXPECT_EQ(board->FindObjectByName("GameResult"), nullptr);
    auto* window = dynamic_cast<CKwzpResultBoard*>(rec->ResultWindow());
    ASSERT_NE(window, nullptr);
    // A second request returns the same window, so the pointer kept here is also the one
    // ShowResult activates below.
    EXPECT_EQ(rec->ResultWindow(), window);
    EXPECT_FALSE(window->IsActive());
    EXPECT_EQ(board->FindObjectByName("GameResult"), window);
    // Placed at the board's centre though the board was laid out before it existed.
    const EntityRect r = rec->GetLayoutRect();
    // The window's X and Y name its centre, not its top left corner.
    EXPECT_DOUBLE_EQ(window->GetX(), r.left + (r.right - r.left) / 2);
    EXPECT_DOUBLE_EQ(window->GetY(), r.top + (r.bottom - r.top) / 2);

    // Room for the fixed part and exactly one fan record; everything not set below stays zero.
    std::vector<uint8_t> record(kwzp_record::RESULT_BASE_BYTES + kwzp_record::FAN_RECORD_BYTES, 0);
    // Offsets are in bytes, so a word's index is multiplied by 4. Nothing checks the range: the
    // offset plus 4 must stay within the record.
    auto word = [&record](size_t byte, int32_t v) { plat::StoreLe32(record.data() + byte, static_cast<uint32_t>(v)); };
    word(4 * 129 + 4 * 3, 1);
    word(4 * 134, 3);
    word(4 * 143, 2);
    // Word 48 + 3 belongs to chair 3, whose row must then read "900两".
    word(4 * 48 + 4 * 3, 900);
    word(4 * 145, 1);
    word(kwzp_record::RESULT_BASE_BYTES, 3);
    word(kwzp_record::RESULT_BASE_BYTES + 4 * 4, 2);
    // The names form one string split by '|', copied with its terminating zero. The fan row below
    // must pick the second name, "乙".
    std::memcpy(record.data() + kwzp_record::RS_FAN_NAMES_BYTE, "甲|乙", std::strlen("甲|乙") + 1);
    ASSERT_EQ(app->GetGameData()->StoreResultRecord(record.data(), record.size()), 1);

    rec->ShowResult();
    EXPECT_TRUE(window->IsActive());
    EXPECT_EQ(window->GetShownSeat(), 3);
    EXPECT_EQ(window->GetPlayerRow(3)->Texts()[1], "自摸");
    EXPECT_EQ(window->GetPlayerRow(3)->Texts()[3], "900两");
    // Stops the test on a wrong count, since the next check indexes the first row.
    ASSERT_EQ(window->GetFanRows().size(), 1u);
    EXPECT_EQ(window->GetFanRows()[0]->Texts(), (std::vector<std::string>{"乙", "2番"}));
    // The own chair (1) is drawn in red.
    EXPECT_EQ(window->GetPlayerRow(1)->GetTextColor(), 0xFF0000u);
    // OK hides the window and reaches the board's own handler.
    rec->log.clear();
    // The button's own command is handed to its window, which stands in for a click on OK.
    const ObjectEvent command = window->GetOkButton()->GetCommand();
    window->HandleEvent(&command);
    EXPECT_FALSE(window->IsActive());
    EXPECT_NE(std::find(rec->log.begin(), rec->log.end(), "PrepareNextRound"), rec->log.end());
}

TEST_F(BoardWindowsTest, TheResultHidesTheSeatBoardsItWouldCut) {
    auto* window = rec->ResultWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_GT(window->GetWidth(), 100);
    // Half the size is taken off the centre to get the top left corner from which the cases are
    // measured.
    const double left = window->GetX() - window->GetWidth() / 2, top = window->GetY() - window->GetHeight() / 2;
    struct Case {
        const char* name;
        double x, y;
        bool shown;
    } cases[] = {
        {"across the window's left edge", left, top + 100, false},
        {"under the window", left + 100, top + 100, false},
        {"clear of the window", left - 200, top - 200, true},
    };
    // One effect for each entry of cases, in seats 0 to 2. They are activated first, so an
    // inactive one afterwards was hidden by ShowResult.
    for (int seat = 0; seat < 3; ++seat) {
        auto* effect = rec->CreateEntity();
        effect->SetSize(120, 80);
        effect->MoveTo(cases[seat].x, cases[seat].y);
        effect->Activate();
        rec->m_seatEffects[seat] = effect;
    }
    // An all-zero record without fan records is enough here, as only the window's place and size
    // matter.
    std::vector<uint8_t> record(kwzp_record::RESULT_BASE_BYTES, 0);
    ASSERT_EQ(app->GetGameData()->StoreResultRecord(record.data(), record.size()), 1);
    rec->ShowResult();
    ASSERT_TRUE(window->IsActive());
    for (int seat = 0; seat < 3; ++seat)
        EXPECT_EQ(rec->m_seatEffects[seat]->IsActive(), cases[seat].shown) << cases[seat].name;
}

class PlainBoardWindowsTest : public BoardTest {
protected:
    void BeforeBoard() override {
        AddPicture("bit_gamesetboard", 420, 240);
        AddPicture("bit_Result_BK", 640, 420);
        AddPicture("系统信息框_确定", 70, 26);
        AddPicture("复选框", 16, 16);
    }
};

TEST_F(PlainBoardWindowsTest, SettingsEventTogglesTheSettingsBoard) {
    // The board is made when first opened.
    EXPECT_EQ(board->m_settingsBoard, nullptr);
    const ObjectEvent toggle = MakeObjectEvent(board->GetId(), 80000083, 0, 0);
    board->HandleEvent(&toggle);
    auto* settings = dynamic_cast<CKwzpSettingsBoard*>(board->m_settingsBoard);
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->IsActive());
    EXPECT_DOUBLE_EQ(settings->GetZ(), 80000.0);
    // Cancel puts the boxes back to the application's stored options.
    ASSERT_EQ(app->Settings().quickCatch, 0);
    const ObjectEvent fast = MakeObjectEvent(settings->GetId(), CKwzpSettingsBoard::UIE_SET_FAST_DRAW, 0, 0);
    settings->HandleEvent(&fast);
    EXPECT_EQ(settings->GetBox(CKwzpSettingsBoard::BOX_FAST_DRAW)->IsChecked(), 1);
    const ObjectEvent cancel = MakeObjectEvent(settings->GetId(), CKwzpSettingsBoard::SETBOARD_CMD_CANCEL, 0, 0);
    settings->HandleEvent(&cancel);
    EXPECT_FALSE(settings->IsActive());
    EXPECT_EQ(settings->GetBox(CKwzpSettingsBoard::BOX_FAST_DRAW)->IsChecked(), 0);
    // Changed while the board is hidden: the next cancel must tick the box, which shows that the
    // options are read at the cancel and not remembered from the opening.
    app->Settings().quickCatch = 1;
    settings->HandleEvent(&cancel);
    EXPECT_EQ(settings->GetBox(CKwzpSettingsBoard::BOX_FAST_DRAW)->IsChecked(), 1);
    // The cancel left the board hidden, so the first toggle opens it and the second closes it.
    board->HandleEvent(&toggle);
    board->HandleEvent(&toggle);
    EXPECT_FALSE(settings->IsActive());
}

}  // namespace
}  // namespace boardtest
