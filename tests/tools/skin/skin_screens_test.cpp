// The screens that exist run against the generated skin, loaded as the main view loads it:
// any picture they ask for and the skin lacks fails the test, by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "engine/widgets/button.h"
#include "engine/widgets/check_box.h"
#include "engine/widgets/bitmap_font_text.h"
#include "engine/widgets/dialog_box.h"
#include "engine/widgets/skinned_rich_text_view.h"
#include "engine/widgets/widget_fixture.h"
#include "platform/textcodec.h"
#include "tools/skin/skin_manifest.h"
#include "support/test_markup.h"

namespace {

class SkinScreens : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // The program folder is the build's; the temporary home is restored by the fixture.
        setenv("KWZP_HOME", KWZP_SKIN_APP_DIR, 1);
        setenv("KWZP_PROGRAM_DIR", KWZP_SKIN_APP_DIR, 1);
        for (int p = 0; p < skin::kPackCount; ++p) {
            const std::string path = std::string("skins\\") + skin::PackFileName(static_cast<skin::Pack>(p));
            ASSERT_TRUE(root->LoadResourcePack(path.c_str())) << path;
        }
        for (const skin::Entry& e : skin::Manifest())
            resources->AddKnownName(AppendResourceCategory(e.name, skin::ExtensionOf(e.kind)).c_str());
    }

    PictureInfo Picture(const char* name, int32_t frame = 0) {
        PictureInfo p;
        root->GetPictureInfo(&p, name, frame);
        return p;
    }

    // The names asked for and not found, readable.
    std::string Missed() {
        std::string out;
        for (const std::string& n : resources->GetMissedNames()) out += plat::GbkToUtf8(n) + " ";
        return out;
    }
};

TEST_F(SkinScreens, ButtonsBoxesDialogsAndDigitsFindTheirPictures) {
    for (const char* name :
         {"btn_StartGame", "btn_Peng_big", "系统信息框_确定", "系统信息框_关闭", "btnFrameClose", "同意"}) {
        auto* b = new Button;
        scene->AddObject(b, root);
        b->Create(Picture(name), nullptr, 0, 0);
        b->Activate();
    }
    for (const char* name : {"复选框", "单选框"}) {
        auto* c = new CheckBox;
        scene->AddObject(c, root);
        c->Create(Picture(name), 1);
    }
    auto* dialog = new DialogBox;
    scene->AddObject(dialog, root);
    dialog->CreateWithSkin(Picture("系统信息框模板", 1), Picture("系统信息框模板", 0), 260, 190);
    dialog->SetTitle("存取银两");
    dialog->Activate();
    auto* digits = new NumberText;
    scene->AddObject(digits, root);
    digits->CreateDigits("digit_Clock_big", 0);
    digits->SetValue(15);
    Settle();
    EXPECT_EQ(Missed(), "");
}

TEST_F(SkinScreens, RichTextWithFacesBadgesAndScrollBars) {
    auto* view = new SkinnedRichTextView;
    scene->AddObject(view, nullptr);
    view->MoveTo(400, 300);
    view->Create(240, 80, RICHTEXT_FLAG_FOLLOW | RICHTEXT_FLAG_SCROLLBARS | RICHTEXT_FLAG_IMMEDIATE);
    view->Activate();
    std::string text = "<m=lm系统通知>欢迎<z=bit_Duan,3>玩家进入比赛 <m=ovf加油> <m=ovfs胜利><m=lm会员徽章>\r\n";
    for (int i = 0; i < 8; ++i) text += "<c=8421440>打牌啦快点开始! engine <m=ovf大哭>\r\n";
    view->AppendText(TestMarkup(text));
    Settle();
    Run(500);
    EXPECT_EQ(Missed(), "");
}

}  // namespace

namespace {

// The check itself: a face the skin lacks, asked for by the markup, is named in the report.
TEST_F(SkinScreens, AFaceTheSkinLacksIsReportedByName) {
    resources->AddKnownName("ovf不存在.imge");
    auto* view = new SkinnedRichTextView;
    scene->AddObject(view, nullptr);
    view->MoveTo(400, 300);
    view->Create(240, 80, RICHTEXT_FLAG_FOLLOW | RICHTEXT_FLAG_IMMEDIATE);
    view->Activate();
    view->AppendText("<m=ovf加油><m=ovf不存在>\r\n");
    Settle();
    EXPECT_EQ(resources->GetMissedNames(), std::vector<std::string>{"ovf不存在.imge"});
}

}  // namespace
