// The wait dialog against the generated skin: skin.ini's CommDlgBK names a bitmap the dialog finds
// in the skin folder and draws, instead of its plain fallback face.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/windows/wait_dialog.h"
#include "platform/msgloop.h"

namespace {

std::vector<uint32_t> DrawWaitDialog(const std::string& skinIni) {
    MemoryWaitWindowHost host;
    CWaitDlg dialog(&host);
    EXPECT_TRUE(dialog.Create(skinIni));
    dialog.ShowText("", 0);
    dialog.Redraw();
    std::vector<uint32_t> frame = host.Frame();
    dialog.Destroy();
    return frame;
}

TEST(SkinWaitDialog, DrawsTheBackgroundTheSkinNames) {
    plat::EnsureMessageQueue();
    const std::string skinIni = std::string(KWZP_SKIN_APP_DIR) + "/skins/skin.ini";
    const std::vector<uint32_t> skinned = DrawWaitDialog(skinIni);
    const std::vector<uint32_t> plain = DrawWaitDialog(std::string(KWZP_SKIN_APP_DIR) + "/skins/no-such-skin.ini");
    ASSERT_EQ(skinned.size(), size_t(kWaitDialogWidth) * kWaitDialogHeight);
    ASSERT_EQ(plain.size(), skinned.size());
    size_t differing = 0;
    for (size_t i = 0; i < skinned.size(); ++i) differing += skinned[i] != plain[i];
    // The bar is drawn in both; the face around it must come from the skin's bitmap.
    EXPECT_GT(differing, skinned.size() / 2);
}

}  // namespace
