/*
 * Joins engine paths to the program or data folder, moves whole files through the platform layer
 * and takes path names apart. The name functions all go through LastComponent and ExtensionStart,
 * so title and extension split at the same dot. Text is handled as GBK bytes, which is why some
 * loops step over two bytes at once.
 */
#include "engine/kernel/engine_files.h"
#include <cstring>
#include "engine/kernel/engine_log.h"
#include "platform/files.h"

std::string GetExeFolder() {
    std::string folder = plat::ProgramFolderText();
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder;
}

std::string GetExeRelativePath(const char* name) { return GetExeFolder() + (name ? name : ""); }

// Nothing is put between the two parts, so the folder text has to bring its own separator.
std::string GetDataRelativePath(const char* name) { return plat::DataFolderText() + (name ? name : ""); }

std::unique_ptr<uint8_t[]> ReadWholeFile(const char* path, size_t& size) {
    // Cleared first, so every failure leaves 0. A null or empty path fails without a log line; an
    // empty file succeeds with size 0 and a buffer holding just the final 0.
    size = 0;
    if (!path || !*path) return nullptr;
    std::optional<std::string> data = plat::ReadWholeFile(path);
    if (!data) {
        WriteDailyLog("文件%s 打开失败!", path);
        return nullptr;
    }
    std::unique_ptr<uint8_t[]> buf(new uint8_t[data->size() + 1]);
    std::memcpy(buf.get(), data->data(), data->size());
    buf[data->size()] = 0;
    size = data->size();
    return buf;
}

bool WriteWholeFile(const char* path, const void* bytes, size_t n) {
    // Null bytes are accepted when n is 0, which writes an empty file.
    if (!path || !*path || (n && !bytes)) return false;
    return plat::WriteWholeFile(path, std::string_view(static_cast<const char*>(bytes), n));
}

// The log writer calls this, so reporting a failure to the log from here would recurse.
bool AppendTextToFile(const char* path, bool truncate, const std::string& text) {
    if (!path || !*path) return false;
    return truncate ? plat::WriteWholeFile(path, text) : plat::AppendToFile(path, text);
}

bool FileExists(const char* path) { return path && *path && plat::GetPathKind(path) != plat::PathKind::Missing; }

bool ExeFileExists(const char* name) { return FileExists(GetExeRelativePath(name).c_str()); }

bool CreateDirectoryTree(const char* path, bool create) {
    if (!path || !*path) return false;
    std::string p(path);
    for (char& c : p)
        if (c == '/') c = '\\';
    // Searches from the start after each erase, so a run of any length shrinks to one separator.
    for (size_t i; (i = p.find("\\\\")) != std::string::npos;) p.erase(i, 1);
    // Every prefix ending before a separator (not the empty root one), then the whole path.
    std::vector<std::string> prefixes;
    for (size_t i = 0; i < p.size(); ++i)
        if (p[i] == '\\' && i > 0) prefixes.push_back(p.substr(0, i));
    // A path ending in a separator already had its full length added by the loop: "a\b\" gives "a"
    // and "a\b".
    if (p.back() != '\\') prefixes.push_back(p);
    for (const std::string& prefix : prefixes) {
        if (FileExists(prefix.c_str())) continue;
        // Without create the walk is a plain existence test that stops at the first missing
        // folder.
        if (!create) return false;
        if (!plat::MakeDirectories(prefix)) {
            std::string text = "Build   Directory" + prefix + "   Fail!";
            ShowEngineMessageBox(text.c_str(), "");
            return false;
        }
    }
    return true;
}

void LowerCaseMbcs(char* text) {
    if (!text) return;
    for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; ++p) {
        // A trail byte may have the value of a capital letter, and changing it would make another
        // character. A lead byte with nothing after it ends the walk before the terminator is
        // passed.
        if (*p >= 0x80) {
            if (!p[1]) break;
            ++p;
        } else if (*p >= 'A' && *p <= 'Z') {
            *p = static_cast<unsigned char>(*p - 'A' + 'a');
        }
    }
}

namespace {
// The last component of a path, either separator counted; a GBK trail byte equal to '\\'
// is not taken for a separator.
std::string LastComponent(const char* path) {
    if (!path) return {};
    const unsigned char* p = reinterpret_cast<const unsigned char*>(path);
    size_t start = 0;
    for (size_t i = 0; p[i]; ++i) {
        if (p[i] >= 0x80) {
            if (!p[i + 1]) break;
            ++i;
        } else if (p[i] == '\\' || p[i] == '/' || p[i] == ':') {
            // A path that ends in a separator therefore yields an empty name.
            start = i + 1;
        }
    }
    return std::string(path + start);
}

size_t ExtensionStart(const std::string& name) {
    // GBK trail bytes start at 0x40, above '.', so a plain byte search cannot hit half a
    // character. "a.b.PPS" splits into "a.b" and ".pps"; without a dot the name's length is
    // returned and the extension is empty.
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name.size() : dot;
}
}  // namespace

std::string GetFileExtension(const char* path) {
    std::string name = LastComponent(path);
    std::string ext = name.substr(ExtensionStart(name));
    LowerCaseMbcs(ext.data());
    return ext;
}

std::string GetFileTitle(const char* path) {
    std::string name = LastComponent(path);
    return name.substr(0, ExtensionStart(name));
}

std::string GetFileName(const char* path) { return GetFileTitle(path) + GetFileExtension(path); }
