/*
 * Formats log lines and appends them to a file named after the day. QfxLog expands its arguments
 * into a shared buffer and QfxLogWriteLine takes finished text; both then pass through
 * WriteLineLocked, which stamps, cuts and appends. One mutex covers the name, flags and both
 * buffers, so lines from several threads never mix.
 */
#include "net/qfx_log.h"

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/textcodec.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

constexpr size_t kBufferBytes = 4096;
constexpr char kInitialName[] = "QFXLog";

std::mutex g_lock;
std::string g_name = kInitialName;
uint32_t g_flags = QFX_LOG_DEFAULT_FLAGS;
char g_text[kBufferBytes];
char g_line[kBufferBytes];

// The remainders bound each field's width: 5 March 2024 gives "20240305", which with its
// terminator fits date.
std::string FilePathFor(const plat::LocalTime& t) {
    char date[16];
    std::snprintf(date, sizeof date, "%04d%02d%02d", t.year % 10000, t.month % 100, t.day % 100);
    return plat::DataFolderText() + g_name + date + ".log";
}

// Caller holds g_lock.
void WriteLineLocked(const char* text) {
    // One clock reading serves both the stamp and the file name, so a line written at midnight
    // lands in the file of its own date.
    const plat::LocalTime t = plat::LocalNow();
    const bool crlf = g_flags & QFX_LOG_CRLF;
    // Date and time take 22 characters; the text is cut so that the line end still fits, and
    // never inside a two-byte character (a lone lead byte would swallow the line end).
    const size_t room = kBufferBytes - 1 - 22 - (crlf ? 2 : 0);
    const int keep = int(plat::GbkFitLength(text, room));
    const int n =
        std::snprintf(g_line, sizeof g_line, "%04d/%02d/%02d  %02d:%02d:%02d  %.*s%s", t.year % 10000, t.month % 100,
                      t.day % 100, t.hour % 100, t.minute % 100, t.second % 100, keep, text, crlf ? "\r\n" : "");
    if (n < 0 || !(g_flags & QFX_LOG_TO_FILE)) return;
    // snprintf returns the length it wanted, which can exceed what g_line holds.
    const size_t length = size_t(n) < sizeof g_line ? size_t(n) : sizeof g_line - 1;
    const std::string path = FilePathFor(t);
    // The data folder may not exist yet on a first run.
    if (!plat::AppendToFile(path, std::string_view(g_line, length)) && plat::MakeDirectories(plat::DataFolderText()))
        plat::AppendToFile(path, std::string_view(g_line, length));
}

}  // namespace

void QfxLogInit(const char* name, uint32_t flags) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (name) g_name.assign(name, strnlen(name, 259));
    // Flags are replaced whole, not merged: passing QFX_LOG_CRLF alone stops writing to the file.
    if (flags) g_flags = flags;
}

// No file is held open, so lines logged afterwards still go out, under the initial name.
void QfxLogClose() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_name = kInitialName;
    g_flags = QFX_LOG_DEFAULT_FLAGS;
}

void QfxLog(const char* format, ...) {
    if (!format) return;
    std::lock_guard<std::mutex> hold(g_lock);
    va_list args;
    va_start(args, format);
    std::vsnprintf(g_text, sizeof g_text, format, args);
    va_end(args);
    WriteLineLocked(g_text);
}

// The text is not a format string, so percent signs in it are kept as they are.
void QfxLogWriteLine(const char* text) {
    if (!text) return;
    std::lock_guard<std::mutex> hold(g_lock);
    WriteLineLocked(text);
}

std::string QfxLogFilePath() {
    std::lock_guard<std::mutex> hold(g_lock);
    return FilePathFor(plat::LocalNow());
}
