// Starting other programs and opening web pages, never through a shell.
// Texts are GBK like everywhere in the program; the layer converts them to UTF-8 for the system.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// True for an absolute http:// or https:// URL with a host and no control characters or blanks.
bool IsWebUrl(std::string_view url);

// Opens a web page in the desktop's browser: `xdg-open` with the URL as its one argument.
// Anything but an http/https URL is refused (false): local paths and other schemes never open.
// Under KWZP_PLATFORM=headless nothing is started; the URL goes to the opener hook when one is
// set (tests), and the call answers what the hook answers (true without a hook).
bool OpenUrl(std::string_view url);

// Replaces how OpenUrl opens a URL it accepted (tests); an empty function restores the default.
using UrlOpener = std::function<bool(const std::string& url)>;
void SetUrlOpener(UrlOpener opener);

// Starts `program` (a path; without a '/' it is searched in PATH) with the given arguments, each
// passed as one argument (argv[1..]). Does not wait; the child is reaped when it ends. False when
// the program could not be started. *pid receives the child's id when given.
bool StartProgram(const std::string& program, const std::vector<std::string>& args, int* pid = nullptr);

// The running program's own path (GBK) and the arguments it was started with (argv[1..], GBK as
// they came). SetCommandLine is called once by main.
std::string OwnProgramPath();
void SetCommandLine(int argc, const char* const* argv);
const std::vector<std::string>& CommandLineArgs();

}  // namespace plat
