// Names and texts from the server or the hall print in the main view's boxes and title as they
// are written: the surfaces draw every character of them and no tag of theirs takes effect (a
// tag that took effect would draw none of its characters).
#include <cstring>
#include <functional>

#include "engine/widgets/skin/request_boxes.h"
#include "app/core/ui_events.h"
#include "support/outside_text.h"
#include "view_fixture.h"

namespace {

class OutsideTextTest : public MainViewTest {
protected:
    // An exit request of the known user with this reason.
    void ExitRequest(const std::string& reason) {
        uint8_t payload[84] = {};
        const int32_t id = host.knownUser;
        std::memcpy(payload, &id, 4);
        std::memcpy(payload + 20, reason.data(), std::min<size_t>(reason.size(), 64));
        view->ShowExitRequest(payload, sizeof payload);
    }
};

TEST_F(OutsideTextTest, EveryBoxDrawsOutsideTextAsWritten) {
    struct Place {
        const char* name;
        std::string text;  // what the outside gives
        std::function<void(const std::string&)> show;
    };
    const Place places[] = {
        {"exit request: the asker's name", outside::kName,
         [this](const std::string& s) {
             host.userName = s;
             ExitRequest("reason");
         }},
        {"exit request: the reason", outside::kText, [this](const std::string& s) { ExitRequest(s); }},
        {"leaving refused: the server's reason", outside::kText,
         [this](const std::string& s) {
             host.leave = RequestOutcome::No;
             host.leaveReason = s;
             Send(Wire(UiEvent::ViewLeaveAndClose));
         }},
        {"look-on request: the asker's name", outside::kName,
         [this](const std::string& s) {
             auto* box = new CLookOnRequestBox;
             view->AddChild(box);
             box->ShowRequest(s, nullptr, nullptr, nullptr);
         }},
    };
    MakeView();
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        glyphs.calls.clear();
        p.show(p.text);
        Settle();
        EXPECT_NE(glyphs.Text().find(outside::NoBlanks(p.text)), std::string::npos) << glyphs.Text();
    }
}

TEST_F(OutsideTextTest, TheTitleBarDrawsTheHallsTitleAsWritten) {
    host.title = outside::kName;
    MakeView();
    Settle();
    EXPECT_NE(glyphs.Text().find(outside::kName), std::string::npos) << glyphs.Text();
}

}  // namespace
