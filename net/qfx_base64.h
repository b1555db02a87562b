// Base64 of RFC 4648 (alphabet A-Z a-z 0-9 + /, "=" padding to a multiple of 4 characters).
// Output carries no line breaks, so the text can go straight into a header line.
// Every operation answers 1 on success and 0 on failure; it never throws.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class QfxBase64 {
public:
    // Encoding cannot fail on valid input; 0 only when memory runs out.
    static int Encode(const std::vector<uint8_t>& bytes, std::string& text);
    static int Encode(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& out);
    static int Encode(const void* data, size_t length, std::string& text);

    // White space (tab, line feed, carriage return, space) is skipped. A "=" ends the data and
    // keeps what was decoded. An invalid byte or a group cut short at the end empties the output
    // and answers 0.
    static int Decode(const std::string& text, std::vector<uint8_t>& bytes);
    static int Decode(const std::vector<uint8_t>& in, std::vector<uint8_t>& bytes);
    static int Decode(const void* data, size_t length, std::vector<uint8_t>& bytes);
};
