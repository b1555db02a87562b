// File and path helpers of the engine over platform/files.h. Paths are GBK texts and may be
// written Windows-style ("skins\a.pps"); relative paths are taken against the program folder.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The program folder as GBK text ending with a separator.
std::string GetExeFolder();
// The program folder followed by name.
std::string GetExeRelativePath(const char* name);
// The data folder (platform/files.h DataFolder) followed by name: what the engine writes.
std::string GetDataRelativePath(const char* name);

// The whole file in a new buffer of size + 1 bytes (a 0 after the data); null on failure,
// which is written to the daily log.
std::unique_ptr<uint8_t[]> ReadWholeFile(const char* path, size_t& size);
// Creates or replaces the file; true when all n bytes were written.
bool WriteWholeFile(const char* path, const void* bytes, size_t n);
// Appends text, or replaces the file's content when truncate is true. Silent on failure.
bool AppendTextToFile(const char* path, bool truncate, const std::string& text);

// True for a file or a folder.
bool FileExists(const char* path);
bool ExeFileExists(const char* name);
// Walks the path's folders from the shortest; a missing one is made when create is true
// (else false). False when a folder could not be made (told in the engine message box).
bool CreateDirectoryTree(const char* path, bool create);

// Lower-cases A to Z in place, leaving both bytes of every two-byte GBK character.
void LowerCaseMbcs(char* text);
// ".ext" lower-cased; empty when there is none.
std::string GetFileExtension(const char* path);
// The file name without folder and extension, case kept.
std::string GetFileTitle(const char* path);
// The file name with its extension lower-cased.
std::string GetFileName(const char* path);
