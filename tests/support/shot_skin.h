// The screenshot programs' skin: every pack under the generated skin folder, loaded into the
// resource module the engine starts with. Nothing happens for a missing folder.
#pragma once
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/graphics/resource_module.h"
#include "platform/textcodec.h"

namespace shot {

inline void LoadSkin(ResourceModule* res, const std::string& skin) {
    std::error_code ec;
    if (skin.empty() || !std::filesystem::is_directory(skin, ec)) return;
    res->AddDirectory(skin.c_str());
    for (const auto& e : std::filesystem::recursive_directory_iterator(skin, ec))
        // The program's paths are GBK; the skin's pack names are UTF-8 on disk.
        if (e.path().extension() == ".ovr") res->LoadPackFile(plat::Utf8ToGbk(e.path().string()).c_str());
}

}  // namespace shot
