/*
 * Replays each stored markup input through the fuzz entry point and then through one complete
 * view, checking that the view's element chain and its element count agree.
 */
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "rich_text_fixture.h"
#include "support/corpus.h"
#include "support/test_markup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
int KwzpFuzzRichMarkup(const uint8_t* data, size_t size);

TEST_F(RichTextTest, EveryStoredMarkupInputRunsCleanly) {
    RichTextView* v = MakeView(200, 80,
                               RICHTEXT_FLAG_FOLLOW | RICHTEXT_FLAG_LINKS | RICHTEXT_FLAG_URL_LOAD |
                                   RICHTEXT_FLAG_SELECTABLE | RICHTEXT_FLAG_SCROLLBARS);
    corpus::ForEachInput(std::filesystem::path(KWZP_TEST_DATA_DIR) / "engine/rich_markup",
                         [v](const std::string&, const std::vector<uint8_t>& bytes) {
                             EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
                             // The whole view takes the same text, also after an earlier one.
                             std::string text(bytes.begin(), bytes.end());
                             // The text ends at the first zero byte; without one, find returns
                             // npos and substr keeps the whole input.
                             text = text.substr(0, text.find('\0'));
                             v->AppendText(TestMarkup(text));
                             EXPECT_EQ(CountElements(v), v->GetElementCount());
                             v->SelectAll();
                             v->SelectionText();
                         });
    // Clearing after the accumulated text must leave an empty chain, whose head is null.
    v->Clear();
    EXPECT_EQ(v->GetHead(), nullptr);
}
