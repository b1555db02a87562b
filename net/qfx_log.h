// The network library's daily log: lines "yyyy/mm/dd  hh:mm:ss  text" appended to
// <data folder><name><yyyymmdd>.log (the program folder is only read). Thread-safe. Never write keys or passwords to it.
// Logging never fails visibly: a line that cannot be written is lost.
#pragma once
#include <cstdint>
#include <string>

constexpr uint32_t QFX_LOG_CRLF = 0x8;         // end every line with "\r\n"
constexpr uint32_t QFX_LOG_TO_FILE = 0x80000;  // without it nothing is written
constexpr uint32_t QFX_LOG_DEFAULT_FLAGS = 0x00080008;

// A given name replaces the log name ("QFXLog" at first); non-zero flags replace the flags.
void QfxLogInit(const char* name, uint32_t flags);
// Restores the initial name and flags (application exit).
void QfxLogClose();
// printf-style; the text is cut to fit the 4096-byte line.
void QfxLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes one finished text as a line.
void QfxLogWriteLine(const char* text);
// The file today's lines go to (GBK path text).
std::string QfxLogFilePath();
