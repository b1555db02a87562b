// The generated skin loaded the way the client loads it: KWZP_HOME at the program folder the
// build wrote it into, every pack registered in the main view's order.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>
#include "engine/graphics/resource_module.h"
#include "tools/skin/skin_manifest.h"

class SkinFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("KWZP_HOME")) m_oldHome = old;
        setenv("KWZP_HOME", KWZP_SKIN_APP_DIR, 1);
        setenv("KWZP_PROGRAM_DIR", KWZP_SKIN_APP_DIR, 1);
        for (int p = 0; p < skin::kPackCount; ++p) {
            const std::string path = std::string("skins\\") + skin::PackFileName(static_cast<skin::Pack>(p));
            bool read = false;
            resources.LoadPackFile(path.c_str(), &read);
            ASSERT_TRUE(read) << "pack not written: " << KWZP_SKIN_APP_DIR << "/" << path;
        }
        for (const skin::Entry& e : skin::Manifest()) resources.AddKnownName(KeyText(e).c_str());
    }
    void TearDown() override {
        if (m_oldHome) {
            setenv("KWZP_HOME", m_oldHome->c_str(), 1);
            setenv("KWZP_PROGRAM_DIR", m_oldHome->c_str(), 1);
        } else {
            unsetenv("KWZP_HOME");
            unsetenv("KWZP_PROGRAM_DIR");
        }
    }

    static std::string KeyText(const skin::Entry& e) {
        return AppendResourceCategory(e.name, skin::ExtensionOf(e.kind));
    }
    // The entry's bytes as the engine finds them by name, or null.
    ResourceEntry* Find(const skin::Entry& e) { return resources.GetData(MakeNameKey(KeyText(e).c_str())); }

    ResourceModule resources;

private:
    std::optional<std::string> m_oldHome;
};
