/*
 * Works on GBK bytes, taking every byte as half a font height wide. FitTextToBox derives an even
 * height from the box and margins, shares the spare width among margins and character gaps, and
 * tries two rows for text made of pairs alone. When the height comes out too small,
 * ShortenWithDots cuts the caller's buffer and the whole choice runs again, so the text may have
 * changed on return.
 */
#include "engine/graphics/text_fit.h"

#include <algorithm>
#include <cstring>

namespace {

// Whether position `at` of the text starts a character (walking from the start; a byte of
// 0x80 or more starts a pair).
bool IsCharStart(const unsigned char* t, size_t n, size_t at) {
    // A trail byte can itself be 0x80 or more, so looking at one byte does not tell which half it
    // is. From the middle of a pair the walk ends at `at` + 1 and the answer is false.
    size_t i = 0;
    while (i < at && i < n) i += t[i] >= 0x80 && i + 1 < n ? 2 : 1;
    return i == at;
}

struct Counts {
    int32_t doubles = 0;
    int32_t singles = 0;
};

// Characters of each kind, the first character's kind lowered by one (it carries no spacing).
Counts CountChars(const unsigned char* t, size_t n) {
    Counts c;
    bool firstDouble = false;
    for (size_t i = 0; i < n;) {
        const bool pair = t[i] >= 0x80 && i + 1 < n;
        if (i == 0) firstDouble = pair;
        if (pair) {
            ++c.doubles;
            i += 2;
        } else {
            ++c.singles;
            ++i;
        }
    }
    if (n > 0) {
        if (firstDouble)
            --c.doubles;
        else
            --c.singles;
    }
    return c;
}

bool HasSingleByte(const unsigned char* t, size_t n) {
    for (size_t i = 0; i < n;) {
        if (t[i] >= 0x80 && i + 1 < n) {
            i += 2;
        } else {
            return true;
        }
    }
    return false;
}

}  // namespace

void ShortenWithDots(char* text) {
    auto* t = reinterpret_cast<unsigned char*>(text);
    const size_t n = std::strlen(text);
    if (n < 5) return;
    // Four bytes go when that ends on a character boundary, else three; either way no pair is split.
    const size_t cut = IsCharStart(t, n, n - 4) ? n - 4 : n - 3;
    // The new terminator lands at n - 2 or n - 1, inside the old text, so the buffer needs no
    // spare room.
    t[cut] = '.';
    t[cut + 1] = '.';
    t[cut + 2] = 0;
}

TextFitPoint FitTextToBox(int32_t W, int32_t H, char* text, TextFitTarget* target, uint32_t marginX, uint32_t marginY,
                          uint32_t fixedHeight) {
    TextFitPoint at;
    if (!text || !target) return at;
    FontState& s = target->state;
    const int32_t MX = static_cast<int32_t>(marginX);
    const int32_t MY = static_cast<int32_t>(marginY);
    const int32_t F = static_cast<int32_t>(fixedHeight);
    auto* t = reinterpret_cast<unsigned char*>(text);
    int32_t mx = 0, my = 0;
    bool cut = false;
    for (;;) {
        int32_t n = static_cast<int32_t>(std::strlen(text));
        if (n == 0) return at;
        if (MX) mx = MX;
        if (MY) my = MY;
        // Without a margin, size / 2 is kept free on each side: n * size / 2 + size = W. For W =
        // 100 and n = 8 that gives 20, with 80 for the text and 10 at each side.
        int32_t size = MX ? 2 * (W - 2 * mx) / n : 2 * W / (n + 2);
        const int32_t cap = MY ? H - 2 * my : static_cast<int32_t>(H / 1.5);
        size = std::min(size, cap);
        if (!MX) mx = size / 2;
        if (!MY) my = size / 4;
        // Kept even so that half a height, the width of one byte, is a whole number of pixels.
        s.height = (F ? F : size) & ~1;
        const int32_t minimum = std::max(12, std::min(W, H) / 5);
        if (F) {
            // A fixed height cannot shrink, so the text does: dots from 5 bytes up, then the first
            // character alone, then empty.
            while (W - 2 * mx - s.height * n / 2 < 0) {
                cut = true;
                if (n < 3) {
                    text[0] = 0;
                    return at;
                }
                if (n <= 4)
                    t[t[0] >= 0x80 ? 2 : 1] = 0;
                else
                    ShortenWithDots(text);
                n = static_cast<int32_t>(std::strlen(text));
            }
        }
        const Counts c = CountChars(t, size_t(n));
        const int32_t d = c.doubles, sgl = c.singles;
        const bool single = HasSingleByte(t, size_t(n));
        // A pair weighs two gaps, a single byte one, and the two margins add 2. "abcd" at height
        // 10 in W = 100 leaves 80 spare: x = 80 / 5 = 16 and pitch = 48 / 3 = 16.
        at.x = std::max(mx, (W - s.height * n / 2) / (sgl + 2 * d + 2));
        at.y = (H - s.height) / 2;
        if ((n > 2 || (n == 2 && single)) && sgl + 2 * d != 0)
            s.pitch = (W - 2 * at.x - s.height * n / 2) / (sgl + 2 * d);
        else
            s.pitch = 0;
        s.rowspace = 0;
        // Centres again, since the division for the pitch may leave pixels over.
        at.x = (W - s.pitch * (sgl + 2 * d) - s.height * n / 2) / 2;
        s.leftMargin = at.x;
        // Two equal rows need an even number of pairs. They are used only if their height is not
        // below that of one row: 4 pairs in 80 x 80 go from 16 to 26.
        if (!F && !cut && !single && n % 4 == 0) {
            int32_t size2 = !MX ? 2 * W / (n / 2 + 2) : 4 * (W - 2 * mx) / n;
            const int32_t cap2 = !MY ? H / 3 : (H - 2 * my) / 2;
            size2 = std::min(size2, cap2);
            if (!MX) mx = size2 / 2;
            if (!MY) my = size2 / 2;
            if (s.height <= size2) {
                s.height = size2 & ~1;
                // g / 2 is the gap weight of one row: 4 pairs give d = 3 and g / 2 = 2, one gap
                // between two pairs. With one pair per row it is 0, hence the test before
                // dividing.
                const int32_t g = 2 * d - 2;
                at.x = std::max(mx, (W - s.height * n / 4) / (g / 2 + 2));
                at.y = std::max(MY, (H - 2 * s.height) / 3);
                s.pitch = (n < 5 || g / 2 == 0) ? 0 : (W - 2 * at.x - s.height * n / 4) / (g / 2);
                s.rowspace = H - 2 * at.y - 2 * s.height;
                at.x = (W - s.pitch * (g / 2) - s.height * n / 4) / 2;
                s.leftMargin = at.x;
            }
        }
        // Each retry loses 1 or 2 bytes and texts under 5 bytes are accepted as they are, so the
        // loop ends.
        if (s.height < minimum && n >= 5 && !F) {
            ShortenWithDots(text);
            cut = true;
            continue;
        }
        return at;
    }
}
