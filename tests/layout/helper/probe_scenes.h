// The layout probe's screens: what each one sets up before the engine starts and what it opens on
// the running window. Every screen starts from the sample table mid-round (melds on every seat, the
// claim row up) with the side panel, unless it says otherwise.
#pragma once

#include <string>

class CAurelonWnd;
class CKwzpBoard;
class CKwzpMainView;
class CKwzpSystemBar;

namespace boardtest {
class BoardApp;
}

namespace probe {

struct Scene {
    boardtest::BoardApp* app = nullptr;
    CKwzpMainView* view = nullptr;
    CKwzpBoard* board = nullptr;
    CKwzpSystemBar* bar = nullptr;
    std::string work;            // a folder the screen may write to
    CAurelonWnd* wnd = nullptr;  // the window, for clicks through its input
};

// True for a screen name this file knows.
bool KnownScreen(const std::string& screen);
// Before the window exists: the match mode, the replay file. False when it cannot be prepared.
bool PrepareScreen(const std::string& screen, Scene* s);
// Whether the table is restored from the sample snapshot on this screen.
bool RestoresTable(const std::string& screen);
// On the started engine: opens what the screen shows. Answers 0, or a non-zero exit code.
int OpenScreen(const std::string& screen, Scene* s);

}  // namespace probe
