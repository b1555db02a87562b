// The resource module's report of names asked for and not found.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include "engine/graphics/resource_module.h"

namespace {

// Checks that failed lookups are noted whether they come through HasResource, GetData or GetBytes.
// The tests register data and readable names, ask by key, then compare the whole list, which keeps
// the order of first misses until it is cleared. Block copies the text without its ending zero, so
// the size must be passed beside it.
uint8_t* Block(const char* text) {
    auto* b = static_cast<uint8_t*>(std::malloc(std::strlen(text)));
    std::memcpy(b, text, std::strlen(text));
    return b;
}

TEST(ResourceMisses, EachMissedNameOnceInTheOrderAskedKnownNamesByText) {
    ResourceModule res;
    res.AddMemory("here.txt", Block("x"), 1);
    res.AddKnownName("gone.imge");
    res.AddKnownName("also_gone.sound");

    EXPECT_TRUE(res.HasResource(MakeNameKey("here.text")));
    EXPECT_FALSE(res.HasResource(MakeNameKey("gone.imge")));
    EXPECT_EQ(res.GetData(MakeNameKey("also_gone.sound")), nullptr);
    // The second miss of this name, through another method, must add no second entry.
    EXPECT_EQ(res.GetBytes(MakeNameKey("gone.imge")), nullptr);
    EXPECT_FALSE(res.HasResource(MakeNameKey("unknown.imge")));
    EXPECT_NE(res.GetBytes(MakeNameKey("here.text")), nullptr);

    // A key carries hashes and no text, so a name never registered is reported by its three hash
    // parts.
    const NameKey unknown = MakeNameKey("unknown.imge");
    char hashes[40];
    std::snprintf(hashes, sizeof hashes, "#%08x:%08x:%08x", unknown.rs, unknown.js, unknown.x31);
    EXPECT_EQ(res.GetMissedNames(), (std::vector<std::string>{"gone.imge", "also_gone.sound", hashes}));

    res.ClearMissedNames();
    EXPECT_TRUE(res.GetMissedNames().empty());
}

TEST(ResourceMisses, ANameRegisteredAfterItsMissStaysReportedUntilCleared) {
    ResourceModule res;
    res.AddKnownName("late.text");
    EXPECT_FALSE(res.HasResource(MakeNameKey("late.text")));
    res.AddMemory("late.txt", Block("y"), 1);
    EXPECT_TRUE(res.HasResource(MakeNameKey("late.text")));
    // The later successful lookup does not take the earlier miss off the list.
    EXPECT_EQ(res.GetMissedNames(), std::vector<std::string>{"late.text"});
}

}  // namespace
