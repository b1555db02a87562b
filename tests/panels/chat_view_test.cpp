// The chat view's own markup rules (sizes in twips, bold growth, links from the following text,
// faces, face names), what a clicked link may open, and the chat box's skin and face page.
#include "side_panel_fixture.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/rich_edit.h"
#include "engine/widgets/rich_text_markup.h"
#include "engine/widgets/scroll_bar.h"
#include "engine/widgets/skin/face_page.h"
#include "support/test_markup.h"

namespace {

TEST_F(SidePanelTest, TagRulesOfTheChatView) {
    MakeBar();
    struct Case {
        const char* markup;
        std::vector<std::pair<std::string, uint32_t>> colours;  // run text -> colour
    } cases[] = {
        {"<c=255>红<>黑", {{"红", 255}, {"黑", 0}}},  {"#r红", {{"红", 0x0000FF}}},
        {"<color=FF0000>红", {{"红", 0x0000FF}}},     {"<face=宋体;c=255>红", {{"红", 255}}},
        {"##<c=12#b>x", {{"#", 0}, {"x", 0xFF0000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        View()->Clear();
        bar->GetChatBox()->AppendText(TestMarkup(c.markup));
        const std::vector<PaneRun> runs = Runs();
        ASSERT_EQ(runs.size(), c.colours.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.colours[i].first);
            EXPECT_EQ(runs[i].colour, c.colours[i].second);
        }
    }
    // Sizes in twips, bold one pixel larger for every tag inside the run.
    View()->Clear();
    bar->GetChatBox()->AppendText("<e=b,s=240>一<c=0>二<>三");
    std::vector<PaneRun> runs = Runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].size, 17);
    EXPECT_EQ(runs[1].size, 18);
    EXPECT_EQ(runs[2].size, 12);
    EXPECT_EQ(runs[2].style, 0u);
    // Keys count only as whole keys: a face named "bold" is no bold, "src=" no colour.
    View()->Clear();
    bar->GetChatBox()->AppendText("<face=bold>x<src=255>y");
    runs = Runs();
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs[0].style, 0u);
    EXPECT_EQ(Shown(), "x<src=255>y");
    const RichTextTag t = ReadRichTextTag("face=bold", 30, false);
    EXPECT_EQ(t.styleBits, 0u);
    EXPECT_EQ(ReadRichTextTag("c=1,e=b", 30, false).styleBits, 0x80u);
}

TEST_F(SidePanelTest, FaceNamesAreCutAndATrailingLeadByteStopsTheWalk) {
    MakeBar();
    const std::string longFace(40, 'F');
    bar->GetChatBox()->AppendText(TestMarkup("<face=" + longFace + ">x"));
    TextElement* e = View()->GetHead();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::string(e->font), std::string(31, 'F'));
    View()->Clear();
    const char text[] = {'a', '\xC4', 0, 'X', 'Y', 0};
    bar->GetChatBox()->AppendText(TestMarkup(text));
    EXPECT_EQ(Shown(), "a");
    View()->Clear();
    bar->GetChatBox()->AppendText("#加油#抱歉");  // the second face has no picture
    EXPECT_EQ(Shown(), "{#加油}#抱歉");
}

TEST_F(SidePanelTest, LinkRulesOfTheProgramsOwnLines) {
    MakeBar();
    View()->Clear();
    bar->GetChatBox()->AppendText("看<e=l>http://a.example<>完");
    EXPECT_EQ(Shown(), "看http://a.example完");
    EXPECT_EQ(LinkCount(), int(std::string("http://a.example").size()));
    // Without the closing "<>" the following text is ordinary text.
    View()->Clear();
    bar->GetChatBox()->AppendText("<e=l>http://a.example");
    EXPECT_EQ(Shown(), "http://a.example");
    EXPECT_EQ(LinkCount(), 0);
    // "url=l" makes the following text the link and adds no second one from its own value.
    View()->Clear();
    bar->GetChatBox()->AppendText("<url=l>ab<>c");
    EXPECT_EQ(Shown(), "abc");
    EXPECT_EQ(LinkCount(), 2);
    View()->Clear();
    bar->GetChatBox()->AppendText("<url_text=http://b.example,点这里>");
    EXPECT_EQ(Shown(), "点这里");
    bar->GetChatBox()->AppendText("<url_text=only>");
    EXPECT_EQ(Shown(), "点这里<url_text=only>");
}

TEST_F(SidePanelTest, LinksOpenOnlyWebPagesUnsignedAndTheScreenshotFolder) {
    MakeBar();
    struct Case {
        std::string target, opened;
    } cases[] = {
        {"http://a.example/x", "browser http://a.example/x"},
        {"https://b.example", "browser https://b.example"},
        {"file:///etc/passwd", ""},
        {"C:\\Windows", ""},
        {"/etc", ""},
        {"javascript:alert(1)", ""},
        {host.folder, "folder " + host.folder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        host.log.clear();
        View()->OpenLink(c.target.c_str());
        if (c.opened.empty())
            EXPECT_TRUE(host.log.empty());
        else
            EXPECT_EQ(host.log, std::vector<std::string>{c.opened});
    }
}

// The notice comes from the web: it may format its text but starts no link.
TEST_F(SidePanelTest, NoticeTextStartsNoLinkAndLeavesTheSizeCapAt300) {
    MakeBar();
    bar->ShowNoticeText(LinkFreeMarkup("<c=255>公告<url_text=http://n.example,x>"));
    EXPECT_EQ(Shown(), "公告");
    EXPECT_EQ(LinkCount(), 0);
    EXPECT_EQ(View()->GetMaxFontSize(), 300);
    // Every append starts from the reset format: an unclosed colour does not carry over.
    View()->Clear();
    bar->GetChatBox()->AppendText("<c=255>红");
    bar->GetChatBox()->AppendText("黑");
    EXPECT_EQ(Runs().back().colour, 0u);
}

// Every form the pane reads as a link: as written each gives a link in the pane, and after the
// notice's link removal none does.
TEST_F(SidePanelTest, NoFormOfLinkSurvivesTheNoticesLinkRemoval) {
    MakeBar();
    const std::string forms[] = {
        "<notify>公告<e=l>http://n.example/<>",
        "<c=255,e=l>x<>",
        "<E=L>x<>",
        "<e=b;e=l>x<>",
        "<s=240 e=l>x<>",
        "<url=l>x<>",
        "<url=http://n.example/>",
        "<c=255;url=http://n.example/>",
        "<url_text=http://n.example/,x>",
        "<URL_TEXT=http://n.example/,x>",
        "#r<e=l>x<>",
        "#/<e=l>x<>",
        "<notify>#<<e=l>x<>",
        "<face=lucida>x<>",
    };
    for (const std::string& form : forms) {
        SCOPED_TRACE(form);
        View()->Clear();
        bar->ShowNoticeText(TestMarkup(form));
        const int asWritten = LinkCount();
        View()->Clear();
        bar->ShowNoticeText(LinkFreeMarkup(form));
        EXPECT_EQ(LinkCount(), 0) << TestText(LinkFreeMarkup(form));
        // Keys in capitals, and "e=l" inside a face's name, are not the pane's keys; the removal takes
        // them out all the same.
        const bool notThePanes =
            form == "<E=L>x<>" || form == "<URL_TEXT=http://n.example/,x>" || form == "<face=lucida>x<>";
        if (!notThePanes) {
            EXPECT_GT(asWritten, 0);
        }
    }
}

TEST_F(SidePanelTest, EmptySkinPiecesNeverLoop) {
    AddPicture("SystemChatBox2", 250, 0, 1);
    AddPicture("SystemChatBox3", 250, 0, 1);
    MakeBar();
    ASSERT_NE(bar->GetChatBox(), nullptr);
    EXPECT_GT(bar->GetChatBox()->GetHeight(), 0);
}

TEST_F(SidePanelTest, FaceIndexEntriesWithoutEqualsAreSkipped) {
    const std::vector<FaceIndexEntry> e = ParseFaceIndex("加油=0|坏的|大哭=1");
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].name, "加油");
    EXPECT_EQ(e[1].name, "大哭");
    EXPECT_EQ(e[1].number, 1);
    EXPECT_TRUE(ParseFaceIndex("").empty());
    EXPECT_EQ(ParseFaceIndex("a=1|").size(), 1u);
}

// ---- the face page -------------------------------------------------------------------------------

class FacePageTest : public SidePanelTest {
protected:
    CFacePage* Page(int faces, int columns = 10, int rows = 8) {
        auto* page = new CFacePage;
        root->AddChild(page);
        page->Activate();
        page->MoveTo(400, 300);
        page->Create(columns, rows, 32, 2);
        for (int i = 0; i < faces; ++i) page->AddFace("加油", "#加油", i);
        page->Build();
        return page;
    }
    void Event(CFacePage* page, uint32_t code) {
        const ObjectEvent ev = MakeObjectEvent(page->GetId(), code, 0, 0);
        page->HandleEvent(&ev);
    }
};

TEST_F(FacePageTest, PagesAndPageButtons) {
    struct Case {
        int faces, pages;
    } cases[] = {{0, 1}, {77, 1}, {78, 2}, {79, 2}, {200, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faces);
        CFacePage* page = Page(c.faces);
        EXPECT_EQ(page->GetPageCount(), c.pages);
        EXPECT_EQ(page->FacesPerPage(), 78);
        EXPECT_FALSE(page->GetPrevButton()->IsInputEnabled());
        EXPECT_EQ(page->GetNextButton()->IsInputEnabled(), c.pages > 1);
        for (int i = 0; i < 5; ++i) Event(page, EVT_FACE_PAGE_NEXT);
        EXPECT_EQ(page->GetPage(), c.pages - 1);
        EXPECT_FALSE(page->GetNextButton()->IsInputEnabled());
        for (int i = 0; i < 5; ++i) Event(page, EVT_FACE_PAGE_PREV);
        EXPECT_EQ(page->GetPage(), 0);
    }
    // Too small for any face: the page hides itself.
    CFacePage* tiny = Page(3, 1, 2);
    EXPECT_EQ(tiny->GetPageCount(), 0);
    EXPECT_FALSE(tiny->IsActive());
    CFacePage* zero = new CFacePage;
    root->AddChild(zero);
    zero->Create(0, 8, 32, 2);  // nothing made, nothing breaks
    zero->Build();
    zero->OnClick(1, 1);
    // Cells of no size: every step through the grid ends.
    CFacePage* flat = new CFacePage;
    root->AddChild(flat);
    flat->Create(10, 8, 0, 0);
    flat->AddFace("加油", "#加油", 0);
    flat->Build();
    flat->OnHover(5, 5);
    flat->OnClick(5, 5);
    EXPECT_EQ(flat->GetHoverIndex(), -1);
}

TEST_F(FacePageTest, ANewGridSizeGivesThePageAndItsGridThatSizeOnce) {
    struct Case {
        int columns, rows;
    } cases[] = {{4, 2}, {10, 8}, {12, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
        CFacePage* page = Page(20);
        page->SetGridSize(c.columns, c.rows);
        const double w = c.columns * 36, h = c.rows * 36;
        EXPECT_EQ(page->GetWidth(), w);
        EXPECT_EQ(page->GetHeight(), h);
        EXPECT_EQ(page->GetGrid()->GetWidth(), w);
        EXPECT_EQ(page->GetGrid()->GetHeight(), h);
        EXPECT_EQ(page->GetGrid()->GetSurfaceWidth(), c.columns * 36);
        EXPECT_EQ(page->GetGrid()->GetSurfaceHeight(), c.rows * 36);
        // The grid stays on the page, and a hover lands in the cell under it.
        EXPECT_EQ(page->GetGrid()->GetLeft(), page->GetLeft());
        EXPECT_EQ(page->GetGrid()->GetTop(), page->GetTop());
        page->OnHover(36 + 5, 5);
        EXPECT_EQ(page->GetHoverIndex(), 1);
        EXPECT_EQ(page->GetHighlight()->GetWidth(), 36);
    }
}

TEST_F(FacePageTest, ThePreviewCoversNoCell) {
    struct Case {
        int columns, rows, hoverX;
    } cases[] = {{10, 8, 5}, {10, 8, 8 * 36 + 5}, {6, 2, 5}, {6, 2, 5 * 36 + 5}, {2, 4, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows) + " at " + std::to_string(c.hoverX));
        CFacePage* page = Page(100, c.columns, c.rows);
        page->OnHover(c.hoverX, 5);
        SurfaceEntity* panel = page->GetPreviewPanel();
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->IsActive());
        EXPECT_LE(panel->GetBottom(), page->GetTop());
        // On the side away from the pointer.
        const bool pointerLeft = c.hoverX < page->GetWidth() / 2;
        if (c.columns >= 3) {
            EXPECT_EQ(panel->GetX() > page->GetX(), pointerLeft);
        }
        EXPECT_EQ(page->GetPreview()->GetX(), panel->GetX());
    }
}

TEST_F(FacePageTest, HoverFramesAFaceAndClicksReachTheBar) {
    host.offline = true;
    MakeBar();
    CFacePage* page = Page(2);
    page->OnHover(40, 5);  // the second cell
    EXPECT_EQ(page->GetHoverIndex(), 1);
    EXPECT_TRUE(page->GetHighlight()->IsActive());
    ASSERT_NE(page->GetPreviewPanel(), nullptr);
    page->OnHover(41, 6);  // the same cell: nothing changes
    EXPECT_EQ(page->GetHoverIndex(), 1);
    page->OnHover(5 * 36 + 3, 5);  // an empty cell
    EXPECT_FALSE(page->GetHighlight()->IsActive());
    EXPECT_FALSE(page->GetPreviewPanel()->IsActive());

    // Left click with an empty edit: sent as a line at once (offline it shows).
    page->OnClick(3, 3);
    EXPECT_EQ(host.sent, std::vector<std::string>{"#加油"});
    EXPECT_EQ(Shown(), " 我说: {#加油}\n");
    // Right click: into the edit.
    page->OnRightClick(3, 3);
    EXPECT_EQ(bar->GetInputBar()->GetEdit()->GetTextString(), "#加油");
    // Left click with text in the edit: appended to it.
    page->OnClick(3, 3);
    EXPECT_EQ(bar->GetInputBar()->GetEdit()->GetTextString(), "#加油#加油");
    EXPECT_EQ(host.sent.size(), 1u);
    page->OnClick(9 * 36 + 3, 7 * 36 + 3);  // the next-page cell is no face
    EXPECT_EQ(host.sent.size(), 1u);
}

// The skin's eight faces fill a small grid: the full 10 x 8 grid stays for a full index.
TEST_F(SidePanelTest, TheFacePageIsSizedToTheFacesItHas) {
    std::string index;
    for (int i = 0; i < 8; ++i) index += "加油=" + std::to_string(i) + "|";
    auto* text = static_cast<uint8_t*>(std::malloc(index.size()));
    std::memcpy(text, index.data(), index.size());
    resources->AddMemory("表情索引.text", text, uint32_t(index.size()));
    MakeBar();
    const ObjectEvent faces = MakeObjectEvent(bar->GetId(), CMD_BAR_FACES, 0, 0);
    bar->HandleEvent(&faces);
    CFacePage* page = bar->GetChatBox()->GetFacePage();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetFaces().size(), 8u);
    // At most a few empty face cells, and no empty page behind the faces.
    EXPECT_GE(page->FacesPerPage(), 8);
    EXPECT_LE(page->FacesPerPage(), 8 + 3);
    EXPECT_EQ(page->GetPageCount(), 1);
    EXPECT_GE(page->GetHeight(), 64) << "room for the preview";
    // Still placed above the input bar, 50 pixels from the panel's right edge.
    EXPECT_NEAR(page->GetRight(), 800 - 50, 1);
    EXPECT_NEAR(page->GetBottom(), 590 - 60, 1);
}

// Sending a face closes the whole page: its page buttons and preview no longer cover the chat's
// newest lines, and the face button opens it again at the first press.
TEST_F(SidePanelTest, SendingAFaceClosesThePageWithItsButtons) {
    std::string index;
    for (int i = 0; i < 30; ++i) index += "加油=" + std::to_string(i) + "|";
    auto* text = static_cast<uint8_t*>(std::malloc(index.size()));
    std::memcpy(text, index.data(), index.size());
    resources->AddMemory("表情索引.text", text, uint32_t(index.size()));
    host.offline = true;
    MakeBar();
    auto* button = dynamic_cast<Button*>(scene->FindObjectByName("系统栏表情按钮"));
    ASSERT_NE(button, nullptr);
    const ObjectEvent faces = MakeObjectEvent(bar->GetId(), CMD_BAR_FACES, 0, 0);
    bar->HandleEvent(&faces);
    CFacePage* page = bar->GetChatBox()->GetFacePage();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->GetPrevButton(), nullptr);
    ASSERT_NE(page->GetNextButton(), nullptr);
    page->OnHover(3, 3);
    ASSERT_NE(page->GetPreviewPanel(), nullptr);
    EXPECT_TRUE(page->GetPreviewPanel()->IsActive());
    EXPECT_TRUE(page->GetPrevButton()->IsActive());

    page->OnClick(3, 3);
    EXPECT_EQ(host.sent, std::vector<std::string>{"#加油"});
    for (SceneEntity* part : std::initializer_list<SceneEntity*>{page, page->GetGrid(), page->GetPrevButton(),
                                                                 page->GetNextButton(), page->GetPreviewPanel()})
        EXPECT_FALSE(part->IsActive());

    bar->HandleEvent(&faces);
    EXPECT_TRUE(page->IsActive());
    EXPECT_TRUE(page->GetGrid()->IsActive());
    EXPECT_TRUE(page->GetNextButton()->IsActive());
    EXPECT_TRUE(button->IsChecked());
}

TEST_F(SidePanelTest, FaceButtonTogglesThePageAboveTheInputBar) {
    MakeBar();
    auto* button = dynamic_cast<Button*>(scene->FindObjectByName("系统栏表情按钮"));
    ASSERT_NE(button, nullptr);
    const ObjectEvent faces = MakeObjectEvent(bar->GetId(), CMD_BAR_FACES, 0, 0);
    bar->HandleEvent(&faces);
    CFacePage* page = bar->GetChatBox()->GetFacePage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->IsActive());
    EXPECT_TRUE(button->IsChecked());
    EXPECT_EQ(page->GetFaces().size(), 0u);  // no face index in this skin
    // Right edge 50 pixels left of the panel's, bottom on the input bar's top.
    EXPECT_NEAR(page->GetRight(), 800 - 50, 1);
    EXPECT_NEAR(page->GetBottom(), 590 - 60, 1);
    bar->HandleEvent(&faces);
    EXPECT_FALSE(page->IsActive());
    EXPECT_FALSE(button->IsChecked());
    bar->HandleEvent(&faces);
    EXPECT_TRUE(page->IsActive());
    // Focus lost with the pointer elsewhere: hidden and released.
    InputState state;
    state.x = 10;
    state.y = 10;
    const ObjectEvent lost = MakeObjectEvent(bar->GetChatBox()->GetId(), Wire(UiEvent::ChatFacesLostFocus), 0,
                                             reinterpret_cast<intptr_t>(&state));
    bar->GetChatBox()->HandleEvent(&lost);
    EXPECT_FALSE(page->IsActive());
    EXPECT_FALSE(button->IsChecked());
}

// A folded panel lies past the window's right edge (800x600: from 787 on): the page it opens
// stays inside the window with its page arrows; and the face button's tip, shown while the pointer
// rests on the button, goes as the page opens under it.
TEST_F(SidePanelTest, FacePageOpensInsideTheWindowWithoutTheButtonsTip) {
    {
        MakeBar(EntityRect{787, 25, 1037, 596});
        auto* button = dynamic_cast<Button*>(scene->FindObjectByName("系统栏表情按钮"));
        ASSERT_NE(button, nullptr);
        // The pointer comes to rest on the button: its tip (and no other) shows.
        std::vector<Label*> labels;
        scene->ForEachObject([&](SceneEntity* e) {
            if (auto* l = dynamic_cast<Label*>(e)) labels.push_back(l);
        });
        for (Label* l : labels) {
            const ObjectEvent enter = MakeObjectEvent(l->GetId(), EVT_ACTIVATE,
                                                      reinterpret_cast<intptr_t>(static_cast<SceneEntity*>(button)), 0);
            l->HandleEvent(&enter);
        }
        Run(500);
        Label* tip = nullptr;
        for (Label* l : labels)
            if (l->IsActive()) tip = l;
        ASSERT_NE(tip, nullptr);
        ASSERT_TRUE(tip->IsActive());
        const ObjectEvent faces = MakeObjectEvent(bar->GetId(), CMD_BAR_FACES, 0, 0);
        bar->HandleEvent(&faces);
        CFacePage* page = bar->GetChatBox()->GetFacePage();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->IsActive());
        EXPECT_GE(page->GetLeft(), 0);
        EXPECT_LE(page->GetRight(), 800);
        for (Button* arrow : {page->GetPrevButton(), page->GetNextButton()})
            if (arrow) {
                EXPECT_LE(arrow->GetRight(), 800);
            }
        EXPECT_FALSE(tip->IsActive());
    }
}

}  // namespace

// The chat pane's background is exactly the box after the first real layout: the view's size
// changes carry its background along, so sizing the background before them stretched it over the
// board.
TEST_F(SidePanelTest, TheChatBackgroundMatchesTheBoxAfterOneLayout) {
    MakeBar(EntityRect{995, 25, 1280, 800});
    CChatBox* box = bar->GetChatBox();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(View(), nullptr);
    SurfaceEntity* bg = View()->GetBackgroundSurface();
    ASSERT_NE(bg, nullptr);
    ASSERT_GT(box->GetWidth(), 0);
    EXPECT_NEAR(bg->GetWidth(), box->GetWidth(), 1.0);
    EXPECT_NEAR(bg->GetHeight(), box->GetHeight(), 1.0);
    EXPECT_NEAR(bg->GetX(), box->GetX(), 1.0);
    EXPECT_NEAR(bg->GetY(), box->GetY(), 1.0);
}

// The pane stays where the side panel put it whatever it holds: a chat that overflows shows its
// scroll bar inside the box, and neither the text area nor the skin grows past the box (they
// grew at every turn of the bar, over the seat plates and the user list).
TEST_F(SidePanelTest, TheChatPaneKeepsItsPlaceWhenItOverflows) {
    constexpr int32_t kBarWidth = 14;
    AddPicture("ScrollBar_VertBack", kBarWidth, 40, 1);
    AddPicture("ScrollBar_VertBtn", kBarWidth, 20, 1);
    MakeBar(EntityRect{995, 25, 1280, 800});
    CChatBox* box = bar->GetChatBox();
    ASSERT_NE(box, nullptr);
    CChatView* view = View();
    SurfaceEntity* bg = view->GetBackgroundSurface();
    ASSERT_NE(bg, nullptr);
    const double boxLeft = box->GetX() - box->GetWidth() / 2, boxRight = box->GetX() + box->GetWidth() / 2;
    const double boxTop = box->GetY() - box->GetHeight() / 2, boxBottom = box->GetY() + box->GetHeight() / 2;
    const int32_t w = static_cast<int32_t>(box->GetWidth()), h = static_cast<int32_t>(box->GetHeight());
    auto expectInPlace = [&](bool overflowing) {
        EXPECT_NEAR(bg->GetX(), box->GetX(), 1.0);
        EXPECT_NEAR(bg->GetY(), box->GetY(), 1.0);
        EXPECT_NEAR(bg->GetWidth(), box->GetWidth(), 1.0);
        EXPECT_NEAR(bg->GetHeight(), box->GetHeight(), 1.0);
        const EntityRect text = view->GetTextRect();
        EXPECT_GE(text.left, boxLeft);
        EXPECT_LE(text.right, boxRight);
        EXPECT_GE(text.top, boxTop);
        EXPECT_LE(text.bottom, boxBottom);
        EXPECT_EQ(view->GetTextWidth(), w - 12 - (overflowing ? kBarWidth : 0));
        EXPECT_EQ(view->GetTextHeight(), h - 7);
        ScrollBar* scroll = view->GetVertScrollBar();
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->IsActive() != 0, overflowing);
        if (overflowing) {
            EXPECT_GE(scroll->GetX() - scroll->GetWidth() / 2, text.right);
            EXPECT_LE(scroll->GetX() + scroll->GetWidth() / 2, boxRight);
        }
    };
    expectInPlace(false);
    // The lines of a session left to the server's time-outs: badges both as pictures and as
    // animations, faces, and more lines than the pane holds.
    const char* lines[] = {
        " <m=lm系统通知> #r游戏托管已启动,单击鼠标解除!\r\n",
        " <z=lm系统通知> #b游戏托管已解除!\r\n",
        "<c=255>【第1局】<>基础银：<c=255>256<>两\r\n",
        "电脑2 自摸胡!#加油\r\n",
    };
    for (int turn = 0; turn < 3; ++turn) {
        SCOPED_TRACE(turn);
        for (int i = 0; i < 40; ++i) {
            box->AppendText(TestMarkup(lines[i % 4]));
            Settle(1);
        }
        Settle();
        expectInPlace(true);
        bar->OnLayout();
        Settle();
        expectInPlace(true);
        box->Clear();
        box->AppendText(TestMarkup(lines[0]));
        Settle();
        expectInPlace(false);
    }
}

// The newest line keeps the lines' gap under it, inside the pane and above the bar below, however
// many lines came before (the pane scrolled to its end or not yet full).
TEST_F(SidePanelTest, TheNewestChatLineShowsWholeAboveTheBar) {
    MakeBar(EntityRect{550, 30, 800, 400});
    CChatView* v = View();
    const EntityRect pane = v->GetTextRect();
    EXPECT_LE(pane.bottom, bar->GetInputBar()->GetTop());
    bool scrolled = false;
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        bar->GetChatBox()->AppendText(TestMarkup("gjpqy 行 " + std::to_string(i) + "\r\n"));
        const TextElement* t = v->GetTail();
        ASSERT_NE(t, nullptr);
        EXPECT_LE(t->y + t->height - v->GetScrollY() + 5, v->GetTextHeight());
        scrolled = scrolled || v->GetScrollY() > 0;
    }
    EXPECT_TRUE(scrolled);
}
