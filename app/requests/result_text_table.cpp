/*
 * Fills a row's text by search and replace rather than printf, so percent signs in the title stay
 * literal.
 */
#include "app/requests/result_text_table.h"

#include "app/requests/request_record.h"

std::string ResultRowText(const ResultTextRow& row, const ResultTextSource& source) {
    std::string text = row.text;
    const char* place = row.fill == ResultFill::Title ? "%s" : row.fill == ResultFill::ReplyWord0 ? "%d" : nullptr;
    if (!place) return text;
    const size_t at = text.find(place);
    if (at == std::string::npos) return text;
    const std::string value =
        row.fill == ResultFill::Title ? source.title : std::to_string(ReplyWord(source.reply, source.length, 0));
    // Both places are two characters long; only the first one is replaced.
    return text.replace(at, 2, value);
}
