// The engine's two log files in the data folder (platform/files.h DataFolder, made when missing),
// owner-only. Each call opens, writes one line and closes, so lines of a crashed run are kept. A
// file that cannot be opened is skipped.
// Messages are cut at 1023 characters. UI thread (no lock).
#pragma once
#include <functional>

// Restarts "GameRun.log" with the line "GameCore Start".
void StartRunLog();
// Appends "%02d/%02d/%02d     %02d:%02d:%02d     <message>\r\n" to "GameRun.log".
void WriteRunLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Appends to the day's "Game%d%02d%02d.log" (local date), six blanks before the message.
void WriteDailyLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Message boxes the engine shows without an owner window (OK button). The host installs
// the real box once the window layer is up; until then (and in tests) the text goes to
// the daily log. Null restores that default.
using EngineMessageBox = std::function<void(const char* text, const char* caption)>;
void SetEngineMessageBox(EngineMessageBox box);
void ShowEngineMessageBox(const char* text, const char* caption);
// "<what> 由于以下错误而失败: <system text of errno>" with the caption "错误".
void ShowLastErrorBox(const char* what);
