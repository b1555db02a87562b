// Tables of the texts a request's result codes give: one row per code, the text with at most one
// place filled from the reply or the application ("%s": the game's title, "%d": reply word 0).
// Codes whose text needs more than one value are written out by their request.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// What fills a row's place.
enum class ResultFill { None, Title, ReplyWord0 };

struct ResultTextRow {
    uint32_t code;
    const char* text;
    ResultFill fill = ResultFill::None;
};

// What a row may be filled from.
struct ResultTextSource {
    const uint8_t* reply = nullptr;
    uint32_t length = 0;
    std::string title;
};

// The row of the code; null when the table has none.
template <size_t N>
const ResultTextRow* FindResultRow(const ResultTextRow (&table)[N], uint32_t code) {
    for (const ResultTextRow& row : table)
        if (row.code == code) return &row;
    return nullptr;
}

// The row's text with its place filled (a missing reply word counts 0).
std::string ResultRowText(const ResultTextRow& row, const ResultTextSource& source);
