/*
 * Reads single words and texts out of raw records for the system bar. A null record gives 0 or an
 * empty text, so handlers may read before checking it.
 */
#include "panels/sidebar/system_bar_records.h"

#include <cstring>

#include "platform/bytes.h"

namespace barrec {

int32_t Word(const uint8_t* record, size_t length, size_t at) {
    if (!record) return 0;
    plat::ByteReader reader(record, length);
    return reader.I32At(at);
}

std::string Text(const uint8_t* record, size_t length, size_t at) {
    if (!record || at >= length) return {};
    const char* text = reinterpret_cast<const char*>(record + at);
    return std::string(text, strnlen(text, length - at));
}

}  // namespace barrec
