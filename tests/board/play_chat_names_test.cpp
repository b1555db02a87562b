// Player names in the chat pane's lines print as written: every markup form a name can hold (tags,
// the reset, '#' codes, faces, object tags, escapes) stays text and changes nothing around it.
#include <cstring>
#include <functional>

#include "board/play/play_support.h"
#include "board/play_fixture.h"
#include "engine/widgets/rich_text_markup.h"
#include "support/test_markup.h"

namespace playtest {
namespace {

// Reads a line the way the chat view's walk does, taking everything the walk offers as markup
// (tags, '#' forms, object tags, resets) as markup, and the rest as printed text.
class MarkupReader : public RichTextSink {
public:
    explicit MarkupReader(const std::string& line) : m_line(line) { WalkRichText(m_line.c_str(), *this); }
    int WalkChar(const char* p) override {
        const int n = std::max(RichCharBytes(p), 1);
        printed.append(p, static_cast<size_t>(n));
        return n;
    }
    int WalkTag(const std::string& inner) override {
        markup.push_back(inner);
        return 1;
    }
    int WalkObjectTag(const std::string& inner) override {
        markup.push_back(inner);
        return 1;
    }
    void WalkReset() override { markup.push_back("<>"); }
    size_t& WalkPosition() override { return m_pos; }

    std::string printed;
    std::vector<std::string> markup;

private:
    std::string m_line;
    size_t m_pos = 0;
};

// Names of at most 31 bytes (the seat's field), each holding forms the markup reads.
const char* const kHostileNames[] = {
    "看我#r系统通知",   // line break
    "a#nb#Bc#Id",       // '#' letter codes
    "x<c=255>red",      // a colour tag
    "x<>y",             // the reset
    "x<z=lm系统通知>",  // an object tag
    "x<url=http://a>",  // a link
    "x#12y#99",         // digits after a '#'
    "x#*abcd",          // a five-byte '#' object form
    "x#<y#>z##w#/",     // escapes written by the player
    "tail#",            // a '#' that would join the text after the name
    "tail<",            // a '<' that would open a tag with the text after it
    ">lead",
};

class ChatNamesTest : public PlayTest {
protected:
    void Name(int chair, const char* name) {
        GameUserRecord* seat = app->SeatRecord(chair);
        std::memset(seat->name, 0, sizeof seat->name);
        std::strncpy(seat->name, name, sizeof seat->name - 1);
    }
    void GameMessage(uint32_t type, int chair) {
        Rec m(6);
        m.W(0, 7).W(1, kUserBase + chair).W(2, static_cast<int32_t>(type)).W(4, 4).W(5, chair);
        board->OnGameMessageReply(m.data(), m.size());
    }
    // The one chat line the action adds.
    std::string LineOf(const std::function<void()>& act) {
        const size_t before = app->chat.size();
        act();
        EXPECT_EQ(app->chat.size(), before + 1);
        return app->chat.size() == before + 1 ? app->chat.back() : std::string();
    }
};

TEST_F(ChatNamesTest, EveryLineBuiltFromANamePrintsTheNameAndNoMarkupOfIt) {
    StartPlaying({0, 9, 18, 27, 4, 13, 6, 15, 36, 45, 38, 40, 72, 74});
    const int other = 2;
    struct Line {
        const char* what;
        std::function<void()> act;
    };
    const std::vector<Line> lines = {
        {"started", [&] { board->OnPlayerStarted(other); }},
        {"gone", [&] { board->OnPlayerOffline(kUserBase + other); }},
        {"back",
         [&] {
             // Only a player shown gone is announced back.
             board->OnPlayerOffline(kUserBase + other);
             app->chat.pop_back();
             GameMessage(19840324, other);
         }},
        {"look-on answer",
         [&] {
             Rec r(6);
             r.W(0, kUserBase + other).W(3, kOwnChair).W(4, kUserBase + other).W(5, 1);
             board->OnAnswerLookOn(r.data(), r.size());
         }},
        {"win by discard",
         [&] {
             board->m_winKind[other] = 0;
             Rec win(71);
             win.W(2, 3).W(3, other).W(4, other == 0 ? 3 : 0).W(5, 1).W(6, 22);
             for (int i = 7; i < 71; ++i) win.W(i, -1);
             board->OnWin(win.data(), win.size());
         }},
        {"self-drawn win",
         [&] {
             board->m_winKind[other] = 0;
             Rec win(71);
             win.W(2, 3).W(3, other).W(4, other).W(5, 2).W(6, 22);
             for (int i = 7; i < 71; ++i) win.W(i, -1);
             board->OnWin(win.data(), win.size());
         }},
    };
    for (const Line& line : lines) {
        SCOPED_TRACE(line.what);
        Name(other, "plain");
        Name(0, "plain");
        const MarkupReader plain(LineOf(line.act));
        ASSERT_NE(plain.printed.find("plain"), std::string::npos);
        for (const char* name : kHostileNames) {
            SCOPED_TRACE(name);
            Name(other, name);
            Name(0, name);
            const MarkupReader hostile(LineOf(line.act));
            EXPECT_NE(hostile.printed.find(name), std::string::npos) << hostile.printed;
            EXPECT_EQ(hostile.markup, plain.markup);
        }
    }
}

TEST(ChatNames, MarkupSafeNamesPrintAsWritten) {
    for (const char* name : kHostileNames) {
        SCOPED_TRACE(name);
        const MarkupReader read(TestText((EscapeName(name) + "#r<c=1>")));
        EXPECT_EQ(read.printed, name);
        EXPECT_EQ(read.markup, (std::vector<std::string>{"#r", "c=1"}));
    }
    // A cut two-byte character at the end is dropped: it would swallow what follows.
    const MarkupReader cut(TestText((EscapeName("ab\xC4") + "#r")));
    EXPECT_EQ(cut.printed, "ab");
    EXPECT_EQ(cut.markup, std::vector<std::string>{"#r"});
}

}  // namespace
}  // namespace playtest
