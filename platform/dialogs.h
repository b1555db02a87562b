// Modal message boxes and a file chooser. On the desktop a box is a top window of its own (title = caption, the
// text, one to three buttons) run in a nested message loop on the calling thread, with its owner
// disabled meanwhile. Headless (and whenever scripted answers are switched on) nothing is shown:
// the box answers from a script and records what it was asked, for tests. Texts are GBK.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window.h"

namespace plat {

// Type bits, as the client's callers pass them: buttons in the low nibble, the icon above.
constexpr uint32_t MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5;
constexpr uint32_t MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40;
// Answers.
constexpr int IDOK = 1, IDCANCEL = 2, IDRETRY = 4, IDYES = 6, IDNO = 7;

// Shows the box and waits for the user; answers the button chosen (Escape and closing the box
// answer Cancel, or No, or OK when OK is the only button). Any thread; owner may be 0.
int MessageBox(WindowId owner, const std::string& gbkText, const std::string& gbkCaption, uint32_t type);

// What a scripted box was asked.
struct AskedMessageBox {
    WindowId owner = 0;
    std::string text;
    std::string caption;
    uint32_t type = 0;
};
// Scripted answers: on by default with the headless display. Answers are used in order; with none
// left a box answers its first button (OK, Yes or Retry).
void SetMessageBoxScripted(bool scripted);
void ScriptMessageBoxAnswers(const std::vector<int>& answers);
// The boxes asked since the last call, oldest first.
std::vector<AskedMessageBox> TakeAskedMessageBoxes();
// A modal chooser of one file of a folder (a Windows-style GBK path): the files whose names end
// with `extension` (".lmrep"; any case), sorted by name with runs of digits by their value. A click selects, a double click, Enter or
// "打开" opens, Escape, closing or "取消" cancels. Answers folder + "\\" + name, or an empty text
// when the user cancelled or the folder holds no such file. Scripted: answers the next scripted
// name joined to the folder (an empty name or none left: cancelled) and records the folder.
std::string ChooseFile(WindowId owner, const std::string& gbkCaption, const std::string& folder,
                       const std::string& extension);
void ScriptFileChoices(const std::vector<std::string>& names);
std::vector<std::string> TakeAskedFileFolders();

// The window of the box or chooser being shown (0 when none): for closing it from elsewhere and
// for tests.
WindowId ActiveMessageBox();

}  // namespace plat
