/*
 * Formats messages into time-stamped lines and appends them to files in the data folder through
 * AppendTextToFile. Message boxes go to an installable function and fall back to the daily log
 * while none is set, so text shown early in a run is still recorded.
 */
#include "engine/kernel/engine_log.h"
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include "engine/kernel/engine_files.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {

std::string FormatMessage(const char* format, va_list args) {
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}

void WriteLine(const char* fileName, const char* mode, const char* gap, const std::string& message) {
    plat::LocalTime t = plat::LocalNow();
    // Room for a full 1023-byte message plus the time stamp and blanks, so the line end is not cut
    // off.
    char line[1200];
    std::snprintf(line, sizeof line, "%02d/%02d/%02d     %02d:%02d:%02d%s%s\r\n", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, gap, message.c_str());
    const std::string path = GetDataRelativePath(fileName);
    // Just the first letter of the mode counts: 'w' restarts the file, anything else appends.
    const bool truncate = mode[0] == 'w';
    // The data folder may not exist yet on a first run.
    if (!AppendTextToFile(path.c_str(), truncate, line) && plat::MakeDirectories(plat::DataFolderText()))
        AppendTextToFile(path.c_str(), truncate, line);
}

}  // namespace

void StartRunLog() { WriteLine("GameRun.log", "w+", "     ", "GameCore Start"); }

void WriteRunLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = FormatMessage(format, args);
    va_end(args);
    WriteLine("GameRun.log", "a+", "     ", message);
}

void WriteDailyLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = FormatMessage(format, args);
    va_end(args);
    plat::LocalTime t = plat::LocalNow();
    char name[64];
    std::snprintf(name, sizeof name, "Game%d%02d%02d.log", t.year, t.month, t.day);
    WriteLine(name, "a+", "      ", message);
}

namespace {
EngineMessageBox& MessageBoxSink() {
    // Built on first use, so a box can be installed even while other static objects are being
    // constructed.
    static EngineMessageBox box;
    return box;
}
}  // namespace

void SetEngineMessageBox(EngineMessageBox box) { MessageBoxSink() = std::move(box); }

// The box function gets empty strings in place of null. In the fallback the text is an argument,
// not the format, so a percent sign in it stays as it is.
void ShowEngineMessageBox(const char* text, const char* caption) {
    if (MessageBoxSink())
        MessageBoxSink()(text ? text : "", caption ? caption : "");
    else
        WriteDailyLog("%s: %s", caption ? caption : "", text ? text : "");
}

void ShowLastErrorBox(const char* what) {
    // Read before anything else, because later library calls may change errno. Callers should
    // likewise call this straight after the failure.
    int error = errno;
    char system[256];
    // The C library's texts are ASCII in the C locale, so they are valid GBK as well.
    std::snprintf(system, sizeof system, "%d %s", error, std::strerror(error));
    char text[1024];
    std::snprintf(text, sizeof text, "%s 由于以下错误而失败: %s", what ? what : "", system);
    ShowEngineMessageBox(text, "错误");
}
