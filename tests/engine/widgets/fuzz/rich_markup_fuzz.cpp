// Fuzz entry for the rich-text markup: the walk, the tag readers and the escaping of outside
// text. Built as a libFuzzer target with clang (KWZP_FUZZ=ON) and run over
// tests/data/engine/rich_markup by the unit tests in every build.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/widgets/rich_text_markup.h"
#include "tests/support/test_markup.h"  // the fuzz build knows only the project root

namespace {

// The base view's hooks without a scene: characters are collected, tags read.
class CollectingSink : public RichTextSink {
public:
    int WalkChar(const char* p) override {
        const int n = RichCharBytes(p);
        if (n == 1 && static_cast<unsigned char>(*p) >= 0x81) return 1;  // a cut pair is dropped
        text.append(p, static_cast<size_t>(n));
        return n;
    }
    int WalkTag(const std::string& inner) override {
        ++hooks;
        RichTextTag t = ReadRichTextTag(inner, 1000, true);
        if (t.hasFace && t.face.size() >= RICHTEXT_FACE_BYTES) std::abort();
        if (t.hasSize && (t.size < 1 || t.size > 1000)) std::abort();
        return t.recognised || t.hasUrlLoad ? 1 : 0;
    }
    int WalkObjectTag(const std::string& inner) override {
        ++hooks;
        RichObjectTag t = ReadRichObjectTag(inner);
        if (t.kind != RichObjectKind::None && t.fields.empty()) std::abort();
        return t.kind != RichObjectKind::None ? 1 : 0;
    }
    void WalkReset() override { ++hooks; }
    size_t& WalkPosition() override { return pos; }

    std::string text;
    size_t pos = 0;
    int hooks = 0;
};

}  // namespace

// Walks data as markup; then walks the escaped data, which must print exactly the data's
// characters (carriage returns skipped, a cut lead byte dropped) and reach no hook.
// Answers the number of characters the markup walk printed.
int KwzpFuzzRichMarkup(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    input = input.substr(0, input.find('\0'));
    CollectingSink markup;
    WalkRichText(input.c_str(), markup);

    CollectingSink plain;
    const std::string escaped = TestText(EscapeRichText(input));
    WalkRichText(escaped.c_str(), plain);
    std::string expected;
    for (const char* p = input.c_str(); *p;) {
        const int n = RichCharBytes(p);
        if (n == 1 && static_cast<unsigned char>(*p) >= 0x81) break;
        if (*p != '\r') expected.append(p, static_cast<size_t>(n));
        p += n;
    }
    if (plain.hooks != 0 || plain.text != expected) std::abort();
    if (CutRichText(input, input.size() / 2).size() > input.size() / 2) std::abort();
    return static_cast<int>(markup.text.size());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KwzpFuzzRichMarkup(data, size);
    return 0;
}
