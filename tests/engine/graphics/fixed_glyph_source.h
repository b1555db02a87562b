// A glyph source without fonts: every character is a solid cell of one coverage value, and
// every request is recorded, so layout can be checked pixel by pixel and call by call.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/fonts.h"

class FixedGlyphSource : public plat::GlyphSource {
public:
    struct Call {
        int32_t face, height;
        uint32_t style, code;
        int32_t cellWidth;
    };

    explicit FixedGlyphSource(uint8_t coverage = 255) : m_coverage(coverage) {}

    // "宋体" is face 1, everything else face 0.
    int32_t FindFace(const char* name) override { return name && std::strcmp(name, "宋体") == 0 ? 1 : 0; }

    const plat::GlyphCoverage* GetGlyph(int32_t face, int32_t height, uint32_t style, uint32_t code,
                                        int32_t cellWidth) override {
        calls.push_back({face, height, style, code, cellWidth});
        if (height <= 0 || cellWidth <= 0) return nullptr;
        m_glyph.width = cellWidth;
        m_glyph.height = height;
        m_glyph.coverage.assign(size_t(cellWidth) * height, m_coverage);
        return &m_glyph;
    }

    // The drawn characters as text (pairs as two bytes).
    std::string Text() const {
        std::string s;
        for (const Call& c : calls) {
            if (c.code > 0xFF) s += char(c.code >> 8);
            s += char(c.code & 0xFF);
        }
        return s;
    }

    std::vector<Call> calls;

private:
    uint8_t m_coverage;
    plat::GlyphCoverage m_glyph;
};
