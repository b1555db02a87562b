#include "platform/profile.h"

#include "platform/files.h"
#include "platform/textcodec.h"

#include <climits>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_set>

namespace plat {
namespace {

constexpr uint64_t kMaxProfileBytes = 16u << 20;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// True when s[i] starts a two-byte GBK character: a lead byte followed by a byte of the trail
// range. Any other byte after a lead byte (a '=' or ']' after a stray UTF-8 byte, say) stands
// on its own.
bool GbkPairAt(std::string_view s, size_t i) {
    if (!IsGbkLeadByte(static_cast<unsigned char>(s[i])) || i + 1 >= s.size()) return false;
    const unsigned char trail = static_cast<unsigned char>(s[i + 1]);
    return trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
}

// ASCII case folding that leaves both bytes of a GBK character alone: a trail byte may
// fall in 'A'..'Z' and must not be folded.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (GbkPairAt(a, i)) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
            ++i;
        } else if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

// The name as EqualsIgnoreCase sees it: ASCII letters folded, two-byte characters kept.
std::string FoldName(std::string_view s) {
    std::string out(s);
    for (size_t i = 0; i < out.size(); ++i) {
        if (GbkPairAt(out, i))
            ++i;
        else
            out[i] = AsciiLower(out[i]);
    }
    return out;
}

// Position of the first single-byte `c` in a GBK text, skipping the trail bytes of characters.
size_t FindGbkChar(std::string_view s, char c) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == c) return i;
        if (GbkPairAt(s, i)) ++i;
    }
    return std::string_view::npos;
}

struct IniLine {
    enum Kind { Blank, Other, Section, Key } kind = Blank;
    size_t start = 0;        // first byte of the line
    size_t contentEnd = 0;   // end of the line without its line break
    size_t end = 0;          // start of the next line
    std::string_view name;   // section name or key, trimmed
    std::string_view value;  // trimmed, still quoted
};

// Calls onLine for each line in one pass, until it answers false. Lines end in CRLF, LF or a
// lone CR; a UTF-8 byte-order mark at the start is not part of the first line. Nothing is
// kept, so a file of blank lines or comments costs no memory.
// Answers false when onLine stopped the scan. `fileStart`: the text starts the file.
template <class OnLine>
bool ScanIni(std::string_view text, OnLine&& onLine, bool fileStart = true) {
    size_t pos = fileStart && text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    while (pos < text.size()) {
        // A run of blank lines is passed on as one blank line, in a tight loop.
        size_t run = pos;
        while (run < text.size() && (IsBlank(text[run]) || text[run] == '\n')) ++run;
        if (run < text.size()) {
            while (run > pos && text[run - 1] != '\n' && text[run - 1] != '\r') --run;
        }
        if (run > pos) {
            IniLine blank;
            blank.start = pos;
            blank.contentEnd = blank.end = run;
            pos = run;
            if (!onLine(blank)) return false;
            continue;
        }
        IniLine line;
        line.start = pos;
        const size_t brk = text.find_first_of("\r\n", pos);
        if (brk == std::string_view::npos) {
            line.contentEnd = line.end = text.size();
        } else {
            line.contentEnd = brk;
            line.end = brk + 1;
            if (text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n') ++line.end;
        }
        pos = line.end;

        const std::string_view content = Trim(text.substr(line.start, line.contentEnd - line.start));
        if (content.empty()) {
            line.kind = IniLine::Blank;
        } else if (content.front() == '[') {
            std::string_view inner = content.substr(1);
            inner = inner.substr(0, FindGbkChar(inner, ']'));
            line.kind = IniLine::Section;
            line.name = Trim(inner);
        } else {
            line.kind = IniLine::Other;
            if (content.front() != ';') {
                const size_t eq = FindGbkChar(content, '=');
                if (eq != std::string_view::npos) {
                    line.name = Trim(content.substr(0, eq));
                    line.value = Trim(content.substr(eq + 1));
                    if (!line.name.empty()) line.kind = IniLine::Key;
                }
            }
        }
        if (!onLine(line)) return false;
    }
    return true;
}

// The start of a line whose end is still to come grows by `more`. Leading blanks and the rest
// of a comment are dropped as they arrive: they can never mean anything.
void GrowPartialLine(std::string& pending, std::string_view more) {
    const size_t first = pending.find_first_not_of(" \t\f\v");
    if (first == std::string::npos) {
        pending.clear();
        const size_t text = more.find_first_not_of(" \t\f\v");
        if (text == std::string_view::npos) return;
        more.remove_prefix(text);
    } else if (pending[first] == ';') {
        return;
    }
    pending.append(more);
}

// ScanIni over a whole file read in blocks: what is kept at a time is one block and the start
// of the line it ends in, so the memory a read needs follows the lines that mean something,
// not the size of the file. False when the file cannot be read.
template <class OnLine>
bool StreamIni(std::string_view file, OnLine&& onLine) {
    std::string pending;  // whole lines not yet scanned, then the start of an unfinished one
    bool firstBlock = true, stopped = false;
    const bool read = ReadFileBlocks(file, kMaxProfileBytes, [&](std::string_view block) {
        if (firstBlock) {
            firstBlock = false;
            if (block.substr(0, 3) == "\xEF\xBB\xBF") block.remove_prefix(3);
        }
        const size_t last = block.find_last_of("\r\n");
        if (last == std::string_view::npos) {
            GrowPartialLine(pending, block);
            return true;
        }
        // A CRLF cut between two blocks reads as an extra blank line, which changes nothing.
        pending.append(block.substr(0, last + 1));
        stopped = !ScanIni(pending, onLine, false);
        pending.clear();
        GrowPartialLine(pending, block.substr(last + 1));
        return !stopped;
    });
    if (read && !stopped && !pending.empty()) ScanIni(pending, onLine, false);
    return read;
}

std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
    return v;
}

// Calls onKey for each key line of the first section named `section` (the first of duplicate
// sections wins), until it answers false.
template <class OnKey>
bool ScanSection(std::string_view file, std::string_view section, OnKey&& onKey) {
    bool inside = false;
    return StreamIni(file, [&](const IniLine& line) {
        if (line.kind == IniLine::Section) {
            if (inside) return false;
            inside = EqualsIgnoreCase(line.name, section);
            return true;
        }
        if (inside && line.kind == IniLine::Key) return onKey(line);
        return true;
    });
}

// The unquoted value, or nullopt when the file, section or key is missing.
std::optional<std::string> Lookup(std::string_view section, std::string_view key, std::string_view file) {
    if (file.empty()) return std::nullopt;
    std::optional<std::string> value;
    key = Trim(key);
    if (!ScanSection(file, Trim(section), [&](const IniLine& line) {
            if (!EqualsIgnoreCase(line.name, key)) return true;
            value = std::string(Unquote(line.value));
            return false;
        }))
        return std::nullopt;
    return value;
}

int LeadingDecimal(std::string_view s) {
    s = Trim(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
        if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    return static_cast<int>(v);
}

bool HasLineBreakOrNul(std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

std::string ReadProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                              std::string_view file) {
    std::optional<std::string> v = Lookup(section, key, file);
    return v ? std::move(*v) : std::string(defaultValue);
}

int ReadProfileInt(std::string_view section, std::string_view key, int defaultValue, std::string_view file) {
    const std::optional<std::string> v = Lookup(section, key, file);
    if (!v || v->empty()) return defaultValue;
    return LeadingDecimal(*v);
}

std::vector<std::pair<std::string, std::string>> ReadProfileSection(std::string_view section, std::string_view file) {
    std::vector<std::pair<std::string, std::string>> out;
    if (file.empty()) return out;
    std::unordered_set<std::string> seen;  // a search per key made large sections quadratic
    if (!ScanSection(file, Trim(section), [&](const IniLine& line) {
            if (seen.insert(FoldName(line.name)).second)  // else a later duplicate
                out.emplace_back(std::string(line.name), std::string(Unquote(line.value)));
            return true;
        }))
        out.clear();
    return out;
}

bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value, std::string_view file) {
    // Names are stored and compared trimmed, as the reader sees them.
    section = Trim(section);
    key = Trim(key);
    if (file.empty() || section.empty() || key.empty()) return false;
    if (HasLineBreakOrNul(section) || HasLineBreakOrNul(key) || HasLineBreakOrNul(value)) return false;
    if (FindGbkChar(section, ']') != std::string_view::npos) return false;
    if (FindGbkChar(key, '=') != std::string_view::npos || key.front() == '[' || key.front() == ';') return false;

    // Read, change and write back as one step, so two threads cannot lose each other's key.
    static std::mutex writeMutex;
    const std::lock_guard<std::mutex> lock(writeMutex);
    std::string text;
    switch (GetPathKind(file)) {
    case PathKind::Directory:
        return false;
    case PathKind::File: {
        std::optional<std::string> old = ReadWholeFile(file, kMaxProfileBytes);
        if (!old) return false;  // never replace a file we could not read
        text = std::move(*old);
        break;
    }
    case PathKind::Missing:
        break;
    }

    // One pass finds the section, the key in it, and the section's last non-blank line.
    bool lastLineBlank = true, anyLine = false;
    bool inside = false, found = false;
    IniLine keyLine, tail;
    bool haveKey = false;
    ScanIni(text, [&](const IniLine& line) {
        lastLineBlank = line.kind == IniLine::Blank;
        anyLine = true;
        if (line.kind == IniLine::Section) {
            if (inside)
                inside = false;
            else if (!found && EqualsIgnoreCase(line.name, section))
                inside = found = true, tail = line;
            return true;
        }
        if (!inside) return true;
        if (line.kind != IniLine::Blank) tail = line;
        if (line.kind == IniLine::Key && !haveKey && EqualsIgnoreCase(line.name, key)) {
            keyLine = line;
            haveKey = true;
        }
        return true;
    });

    const std::string entry = std::string(key) + "=" + std::string(value);
    if (!found) {
        std::string add;
        if (anyLine) {
            if (text.back() != '\n' && text.back() != '\r') add += "\r\n";
            if (!lastLineBlank) add += "\r\n";  // a blank line between sections
        }
        add += '[';
        add += section;
        add += "]\r\n";
        add += entry;
        add += "\r\n";
        text += add;
    } else if (haveKey) {
        // Keep the key as the file spells it; only this line's content changes.
        const std::string replaced = std::string(keyLine.name) + "=" + std::string(value);
        text.replace(keyLine.start, keyLine.contentEnd - keyLine.start, replaced);
    } else if (tail.end == tail.contentEnd) {
        // After the section's last non-blank line, so blank lines stay before the next section.
        text.insert(tail.end, "\r\n" + entry);  // the file ends without a line break
    } else {
        text.insert(tail.end, entry + "\r\n");
    }
    return WriteWholeFile(file, text);
}

uint32_t GetProfileString(const char* section, const char* key, const char* defaultValue, char* out, uint32_t size,
                          const char* file) {
    if (!out || size == 0) return 0;
    std::optional<std::string> v;
    if (section && key && file) v = Lookup(section, key, file);
    std::string_view text;
    if (v) {
        text = *v;
    } else if (defaultValue) {
        text = defaultValue;
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    }
    const size_t n = GbkFitLength(text, size - 1);
    if (n > 0) std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<uint32_t>(n);
}

int GetProfileInt(const char* section, const char* key, int defaultValue, const char* file) {
    if (!section || !key || !file) return defaultValue;
    return ReadProfileInt(section, key, defaultValue, file);
}

bool WriteProfileString(const char* section, const char* key, const char* value, const char* file) {
    if (!section || !key || !value || !file) return false;
    return WriteProfileString(std::string_view(section), std::string_view(key), std::string_view(value),
                              std::string_view(file));
}

}  // namespace plat
