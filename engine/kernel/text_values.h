// Small text helpers of the engine: decimal parsing, quoting, comma lists, play time.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// atoi semantics: leading blanks, optional sign, digits; 0 when none. Null gives 0.
int32_t ParseInt(const char* text);

// The characters between the first and the last double quote; the text itself when it
// has fewer than two double quotes.
std::string UnquoteString(const std::string& text);

class StringValue {
public:
    StringValue() = default;
    explicit StringValue(std::string text, uint8_t kind = 0, uint8_t kind2 = 0)
        : m_text(std::move(text)), m_kind(kind), m_kind2(kind2) {}

    std::string GetText() const { return m_text; }
    int32_t AsInt() const { return ParseInt(m_text.c_str()); }
    // 1 for exactly "TRUE", 0 for exactly "FALSE", else AsInt().
    int32_t AsBool() const;
    void SetKind(uint8_t kind, uint8_t kind2) {
        m_kind = kind;
        m_kind2 = kind2;
    }
    uint8_t GetKind() const { return m_kind; }
    uint8_t GetKind2() const { return m_kind2; }

private:
    std::string m_text;
    uint8_t m_kind = 0;
    uint8_t m_kind2 = 0;
};

// Cut at every ',' (no quoting, no trimming); empty parts between commas count, a final
// empty part does not. Both append to the list and answer its new size.
size_t SplitTextList(const char* text, std::vector<std::string>& list);
// Entries of kind 5, second kind byte 0.
size_t SplitValueList(const char* text, std::vector<StringValue>& list);

// "mm:ss" up to and including one hour (so one hour is "60:00"), "hh:mm:ss" above.
std::string FormatPlayTime(uint32_t ms);
