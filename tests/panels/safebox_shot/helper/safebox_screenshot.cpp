// Opens the game window with one of the safe box's dialogs over a plain table colour and writes
// the window as a PNG: kwzp_safebox_screenshot <box|deposit|keypad|menu|menu_locked> <width> <height> <out.png>
// [skin folder]. The services are stand-ins with fixed figures. Exit code 0 on success.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/aurelon_wnd.h"
#include "engine/core/layout_object.h"
#include "engine/core/surface_entity.h"
#include "engine/graphics/resource_module.h"
#include "engine/widgets/widget_support.h"
#include "engine/widgets/skin/input_edit.h"
#include "panels/safebox/deposit_amounts.h"
#include "panels/safebox/deposit_dialogs.h"
#include "panels/safebox/input_bar_silver_ops.h"
#include "panels/safebox/num_keypad_dlg.h"
#include "panels/safebox/safe_box_dlg.h"
#include "panels/safebox/safe_box_services.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/msgloop.h"
#include "platform/textcodec.h"
#include "png_writer.h"
#include "support/fixed_safe_box.h"
#include "support/shot_view_host.h"

// Opens one silver dialog or menu in a window and saves what the window shows. main writes a
// deposit history, starts the engine on a TableRoot, loads the optional skin, brings up the
// requested view through CInputBarSilver and pumps messages before the PNG is written. The history
// has to be on disk before the deposit dialog opens, and the skin is loaded before any dialog is
// built. The process ends by _Exit without tearing the engine down, and leak detection is switched
// off.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace {

using ShotServices = shot::FixedSafeBox;

class TableRoot : public LayoutObject {
public:
    void OnLayout() override {
        // The backdrop is made once; later layouts keep it, and a failed creation is tried again
        // on the next one.
        if (!m_back) {
            // The screenshot test looks for the green value 0x6E in the corner, so this colour and
            // that check change together.
            m_back = CreateSurface(GetViewWidth(), GetViewHeight(), 0x3C6E2A);
            if (!m_back) return;
            m_back->MoveTo(GetViewWidth() / 2.0, GetViewHeight() / 2.0);
            m_back->SetZ(1.0);
            m_back->Clear();
            m_back->Activate();
            m_back->Refresh();
        }
    }

private:
    SurfaceEntity* m_back = nullptr;
};

// After the engine started; program paths are GBK, so a pack with a Chinese name is named in GBK.
void LoadSkin(LayoutObject* root, const std::string& skin) {
    std::error_code ec;
    // A missing or unreadable skin folder is no error: the shot is taken without it. The error
    // code overload returns false where the other would throw.
    if (skin.empty() || !std::filesystem::is_directory(skin, ec)) return;
    root->AddResourceDirectory(plat::Utf8ToGbk(skin).c_str());
    for (const auto& e : std::filesystem::recursive_directory_iterator(skin, ec)) {
        if (e.path().extension() != ".ovr") continue;
        // The path is tried as the file system spells it; the GBK spelling follows only if that
        // fails.
        if (!root->LoadResourcePack(e.path().c_str()))
            root->LoadResourcePack(plat::Utf8ToGbk(e.path().string()).c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Four arguments are required after the program's name; the skin folder is an optional fifth.
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: kwzp_safebox_screenshot <box|deposit|keypad|menu|menu_locked> <w> <h> <out.png> [skin]\n");
        return 2;
    }
    const std::string kind = argv[1];
    const int W = std::atoi(argv[2]), H = std::atoi(argv[3]);
    const std::string skin = argc > 5 ? argv[5] : "";
    const std::string folder = std::filesystem::path(argv[4]).parent_path().string() + "/";
    // Removes the file of an earlier run, so that its amounts do not end up in the picture.
    std::filesystem::remove(folder + "history.ini");
    ShotServices services(folder);
    // These four amounts fill the drop-down that the deposit view opens.
    SaveDepositHistory(services.GetDepositHistoryFile(), "Save", {500, 1000, 20000, 88888});

    plat::SelectDisplay(plat::DisplayKind::Sdl);
    CAurelonWnd wnd;
    if (!wnd.Create("开心麻将", plat::WINDOW_VISIBLE, plat::Rect{0, 0, W, H})) {
        std::fprintf(stderr, "no window: %s\n", plat::DisplayError().c_str());
        return 3;
    }
    auto* root = new TableRoot;
    wnd.StartEngine(root, new ResourceModule);
    LoadSkin(root, skin);
    // Called by hand so that the table colour exists before the first dialog is created.
    root->OnLayout();
    auto* bar = new VisualObject;
    root->AddChild(bar);
    bar->SetName("InputBar");
    bar->Activate();
    CInputBarSilver ops(bar, &services);
    if (kind == "menu" || kind == "menu_locked") {
        // The deposit menu as the button opens it; locked: transfers not allowed.
        services.canTransfer = kind == "menu";
        ops.LoadQuickAmounts();
        ops.CreateDepositMenu(100, 20);
        ops.ShowDepositMenu(1);
    } else if (!(ops.OpenSafeBox(), ops.GetSafeBox())) {
        // The safe box did not come up. Any kind other than the two menus passes through here, so
        // an unknown word shows the plain box.
        return 4;
    }
    // Not opened for the menu kinds; below, only the deposit branch uses it.
    CSafeBoxDlg* box = ops.GetSafeBox();
    if (kind == "deposit") {
        const ObjectEvent open = MakeObjectEvent(box->GetId(), Wire(SafeBoxEvent::OpenDeposit), 0, 0);
        box->HandleEvent(&open);
        CSaveDepositDlg* d = box->GetDepositDialog();
        if (!d || !d->GetAmountField()) return 5;
        d->GetAmountField()->AppendText("88888888");  // the field's most: eight wide digits
        d->GetAmountField()->ToggleList();
    } else if (kind == "keypad") {
        ops.ShowNumKeyPad(1, 4711, 0);
        CNumKeyPadDlg* pad = ops.GetKeyPad();
        if (!pad) return 5;
        // These are key positions, not digits: the keys are shuffled, and the display shows five
        // stars whatever they carry.
        for (int key : {3, 1, 4, 1, 5}) {
            const ObjectEvent digit = MakeObjectEvent(pad->GetId(), Wire(SafeBoxEvent::KeypadDigit), key, 0);
            pad->HandleEvent(&digit);
        }
    }
    // Lets the window paint before its pixels are read.
    shot::PumpMessages(1500);
    if (const int failed = testutil::WriteWindowPng(wnd.GetWindow(), argv[4])) return failed;
    // _Exit flushes no streams and runs no destructors, so buffered output has to be written out
    // first.
    std::fflush(nullptr);
    std::_Exit(0);
}
