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

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// ASCII case folding that leaves both bytes of a GBK character alone: a trail byte may
// fall in 'A'..'Z' and must not be folded.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (IsGbkLeadByte(static_cast<unsigned char>(a[i]))) {
            if (a[i] != b[i]) return false;
            if (i + 1 < a.size()) {
                ++i;
                if (a[i] != b[i]) return false;
            }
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
        if (IsGbkLeadByte(static_cast<unsigned char>(out[i])))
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
        if (IsGbkLeadByte(static_cast<unsigned char>(s[i]))) ++i;
    }
    return std::string_view::npos;
}

struct IniLine {
    enum Kind { Other, Section, Key } kind = Other;
    size_t start = 0;       // first byte of the line
    size_t contentEnd = 0;  // end of the line without its line break
    size_t end = 0;         // start of the next line
    std::string_view name;  // section name or key, trimmed
    std::string_view value; // trimmed, still quoted
    bool Blank(std::string_view text) const {
        return Trim(text.substr(start, contentEnd - start)).empty();
    }
};

std::vector<IniLine> ParseIni(std::string_view text) {
    std::vector<IniLine> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        IniLine line;
        line.start = pos;
        size_t nl = text.find('\n', pos);
        line.end = nl == std::string_view::npos ? text.size() : nl + 1;
        line.contentEnd = nl == std::string_view::npos ? text.size() : nl;
        if (line.contentEnd > pos && text[line.contentEnd - 1] == '\r') --line.contentEnd;
        pos = line.end;

        const std::string_view content = Trim(text.substr(line.start, line.contentEnd - line.start));
        if (!content.empty() && content.front() == '[') {
            std::string_view inner = content.substr(1);
            inner = inner.substr(0, FindGbkChar(inner, ']'));
            line.kind = IniLine::Section;
            line.name = Trim(inner);
        } else if (!content.empty() && content.front() != ';') {
            const size_t eq = FindGbkChar(content, '=');
            if (eq != std::string_view::npos) {
                line.name = Trim(content.substr(0, eq));
                line.value = Trim(content.substr(eq + 1));
                if (!line.name.empty()) line.kind = IniLine::Key;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
    return v;
}

// Index range [first, last) of the lines inside the first matching section, the header excluded;
// nullopt when there is none. `header` receives the header's index.
std::optional<std::pair<size_t, size_t>> FindSection(const std::vector<IniLine>& lines,
                                                     std::string_view section, size_t* header) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != IniLine::Section || !EqualsIgnoreCase(lines[i].name, section)) continue;
        size_t j = i + 1;
        while (j < lines.size() && lines[j].kind != IniLine::Section) ++j;
        if (header) *header = i;
        return std::make_pair(i + 1, j);
    }
    return std::nullopt;
}

const IniLine* FindKey(const std::vector<IniLine>& lines, std::pair<size_t, size_t> range,
                       std::string_view key) {
    for (size_t i = range.first; i < range.second; ++i)
        if (lines[i].kind == IniLine::Key && EqualsIgnoreCase(lines[i].name, key)) return &lines[i];
    return nullptr;
}

// The unquoted value, or nullopt when the file, section or key is missing.
std::optional<std::string> Lookup(std::string_view section, std::string_view key,
                                  std::string_view file) {
    if (file.empty()) return std::nullopt;
    const std::optional<std::string> text = ReadWholeFile(file, kMaxProfileBytes);
    if (!text) return std::nullopt;
    const std::vector<IniLine> lines = ParseIni(*text);
    const auto range = FindSection(lines, Trim(section), nullptr);
    if (!range) return std::nullopt;
    const IniLine* line = FindKey(lines, *range, Trim(key));
    if (!line) return std::nullopt;
    return std::string(Unquote(line->value));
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

} // namespace

std::string ReadProfileString(std::string_view section, std::string_view key,
                              std::string_view defaultValue, std::string_view file) {
    std::optional<std::string> v = Lookup(section, key, file);
    return v ? std::move(*v) : std::string(defaultValue);
}

int ReadProfileInt(std::string_view section, std::string_view key, int defaultValue,
                   std::string_view file) {
    const std::optional<std::string> v = Lookup(section, key, file);
    if (!v || v->empty()) return defaultValue;
    return LeadingDecimal(*v);
}

std::vector<std::pair<std::string, std::string>> ReadProfileSection(std::string_view section,
                                                                    std::string_view file) {
    std::vector<std::pair<std::string, std::string>> out;
    if (file.empty()) return out;
    const std::optional<std::string> text = ReadWholeFile(file, kMaxProfileBytes);
    if (!text) return out;
    const std::vector<IniLine> lines = ParseIni(*text);
    const auto range = FindSection(lines, Trim(section), nullptr);
    if (!range) return out;
    std::unordered_set<std::string> seen;   // a search per key made large sections quadratic
    for (size_t i = range->first; i < range->second; ++i) {
        if (lines[i].kind != IniLine::Key) continue;
        if (!seen.insert(FoldName(lines[i].name)).second) continue;  // a later duplicate
        out.emplace_back(std::string(lines[i].name), std::string(Unquote(lines[i].value)));
    }
    return out;
}

bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                        std::string_view file) {
    // Names are stored and compared trimmed, as the reader sees them.
    section = Trim(section);
    key = Trim(key);
    if (file.empty() || section.empty() || key.empty()) return false;
    if (HasLineBreakOrNul(section) || HasLineBreakOrNul(key) || HasLineBreakOrNul(value))
        return false;
    if (FindGbkChar(section, ']') != std::string_view::npos) return false;
    if (FindGbkChar(key, '=') != std::string_view::npos || key.front() == '[' || key.front() == ';')
        return false;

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

    const std::vector<IniLine> lines = ParseIni(text);
    const std::string entry = std::string(key) + "=" + std::string(value);
    size_t header = 0;
    const auto range = FindSection(lines, section, &header);
    if (!range) {
        std::string add;
        if (!text.empty()) {
            if (text.back() != '\n') add += "\r\n";
            if (!lines.back().Blank(text)) add += "\r\n";  // a blank line between sections
        }
        add += "[" + std::string(section) + "]\r\n" + entry + "\r\n";
        text += add;
    } else if (const IniLine* line = FindKey(lines, *range, key)) {
        // Keep the key as the file spells it; only this line's content changes.
        const std::string replaced = std::string(line->name) + "=" + std::string(value);
        text.replace(line->start, line->contentEnd - line->start, replaced);
    } else {
        // After the section's last non-blank line, so blank lines stay before the next section.
        size_t last = header;
        for (size_t i = range->first; i < range->second; ++i)
            if (!lines[i].Blank(text)) last = i;
        const IniLine& after = lines[last];
        if (after.end == after.contentEnd)  // the file ends without a line break
            text.insert(after.end, "\r\n" + entry);
        else
            text.insert(after.end, entry + "\r\n");
    }
    return WriteWholeFile(file, text);
}

uint32_t GetProfileString(const char* section, const char* key, const char* defaultValue,
                          char* out, uint32_t size, const char* file) {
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

bool WriteProfileString(const char* section, const char* key, const char* value,
                        const char* file) {
    if (!section || !key || !value || !file) return false;
    return WriteProfileString(std::string_view(section), std::string_view(key),
                              std::string_view(value), std::string_view(file));
}

} // namespace plat
