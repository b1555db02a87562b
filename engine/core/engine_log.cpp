/*
 * Formats printf-style messages into stamped lines and writes them to text files in the program
 * folder. The public functions supply the message and file name; WriteLine adds the local time and
 * hands the line to AppendTextToFile. Only the first letter of the mode counts: w sets the flag
 * that StartRunLog uses to restart its file.
 */
#include "engine/core/engine_log.h"
#include <cstdarg>
#include <cstdio>
#include <string>
#include "engine/core/engine_files.h"
#include "platform/clock.h"

namespace {

std::string FormatMessage(const char* format, va_list args)
{
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}

void WriteLine(const char* fileName, const char* mode, const char* gap, const std::string& message)
{
    plat::LocalTime t = plat::LocalNow();
    // Leaves room for a 1023-character message plus 31 characters of stamp (four-digit year),
    // widest gap and line end.
    char line[1200];
    std::snprintf(line, sizeof line, "%02d/%02d/%02d     %02d:%02d:%02d%s%s\r\n", t.year, t.month, t.day,
                  t.hour, t.minute, t.second, gap, message.c_str());
    AppendTextToFile(GetExeRelativePath(fileName).c_str(), mode[0] == 'w', line);
}

} // namespace

void StartRunLog()
{
    WriteLine("GameRun.log", "w+", "     ", "GameCore Start");
}

void WriteRunLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string message = FormatMessage(format, args);
    va_end(args);
    WriteLine("GameRun.log", "a+", "     ", message);
}

void WriteDailyLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string message = FormatMessage(format, args);
    va_end(args);
    plat::LocalTime t = plat::LocalNow();
    char name[64];
    std::snprintf(name, sizeof name, "Game%d%02d%02d.log", t.year, t.month, t.day);
    WriteLine(name, "a+", "      ", message);
}
