// The engine's two log files in the program folder. Each call opens, writes one line and
// closes, so lines of a crashed run are kept. A file that cannot be opened is skipped.
// Messages are cut at 1023 characters. UI thread (no lock).
#pragma once

// Restarts "GameRun.log" with the line "GameCore Start".
void StartRunLog();
// Appends "%02d/%02d/%02d     %02d:%02d:%02d     <message>\r\n" to "GameRun.log".
void WriteRunLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Appends to the day's "Game%d%02d%02d.log" (local date), six blanks before the message.
void WriteDailyLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
