/*
 * Registers loose files, folders, memory blocks and packs with a ResourceModule and checks which
 * bytes each key then gives. Sources are written below a temporary home directory, added to the
 * module, and looked up by a key made from title and category. Most tests call the fixture's own
 * module directly; those about messages and error reports load a separate one into a GameCore,
 * because reports travel through the core. Registration order matters: a later loose file or
 * memory block replaces an entry, a later pack does not.
 */
#include "engine/graphics/resource_module.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/kernel/game_core.h"
#include "engine/graphics/pack_builder.h"
#include "support/temp_home.h"

namespace {

// Reads up to the first zero byte, so it suits only terminated data. A null pointer becomes a
// visible marker, which makes a missing resource show up in a failed comparison instead of
// crashing the test.
std::string Text(const uint8_t* bytes) { return bytes ? reinterpret_cast<const char*>(bytes) : "<null>"; }

// Receives error reports and takes their text, as a host's error sink would.
class ErrorSink : public EngineModule {
public:
    uint32_t GetId() override { return MODULE_ERROR_SINK; }
    const char* GetName() override { return "ErrorSink"; }
    // The first parameter is a malloc'ed string that now belongs to the receiver: copy the text,
    // then free it. Each report is kept as "message:text" so that tests can check both at once.
    int32_t OnMessage(uint32_t message, intptr_t p1, intptr_t) override {
        reports.push_back(std::to_string(message) + ":" + reinterpret_cast<char*>(p1));
        std::free(reinterpret_cast<char*>(p1));
        return AURELON_RETURN_OK;
    }
    std::vector<std::string> reports;
};

class Resources : public testutil::TempHomeTest {
protected:
    std::string Path(const std::string& relative) const { return (Home() / relative).string(); }
    // Builds the pack in memory, writes it below the temporary home and returns the full path for
    // loading. Items keep their order, which decides between records of the same name.
    std::string WritePack(const std::string& relative, const std::vector<testpack::Item>& items) {
        const auto pack = testpack::Build(items);
        Put(relative, std::string(pack.begin(), pack.end()));
        return Path(relative);
    }
    ResourceModule module;
};

TEST_F(Resources, KeysAreTitlePlusCategory) {
    struct Case {
        const char* file;
        const char* keyText;
        const char* typeExt;
        uint32_t category;
    };
    // The title keeps its case while the extension is lowered: Click.Mp3 becomes Click.sound with
    // type .mp3. Image extensions share .imge. Text files have .text in the key but the hash of
    // .txt as category, an extension without a mapping is used as it is, and no extension gives
    // category 0.
    const Case cases[] = {
        {"a/Button.PNG", "Button.imge", ".png", HashNameRs(".imge")},
        {"a/button.png", "button.imge", ".png", HashNameRs(".imge")},
        {"a/readme.txt", "readme.text", ".txt", HashNameRs(".txt")},
        {"a/notes.xyz", "notes.xyz", ".xyz", HashNameRs(".xyz")},
        {"a/noext", "noext", "", 0},
        {"a/Click.Mp3", "Click.sound", ".mp3", HashNameRs(".sound")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Put(c.file, std::string("content of ") + c.file);
        const NameKey key = module.AddFile(Path(c.file).c_str(), nullptr);
        EXPECT_TRUE(key == MakeNameKey(c.keyText));
        const ResourceEntry* e = module.GetData(key);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->type, HashNameRs(c.typeExt));
        EXPECT_EQ(e->category, c.category);
        EXPECT_EQ(e->flags, RESOURCE_FLAG_VALID | RESOURCE_FLAG_OWN_FILE);
        EXPECT_EQ(Text(e->data), std::string("content of ") + c.file);
    }
    EXPECT_EQ(module.GetEntryCount(), 6u);  // Button and button are two resources
    // A given name replaces the whole title, so its dot does not start an extension; the ending
    // still comes from the file, giving Other.name.text.
    const NameKey named = module.AddFile(Path("a/readme.txt").c_str(), "Other.name");
    EXPECT_TRUE(named == MakeNameKey("Other.name.text"));
    EXPECT_TRUE(module.AddFile(Path("a/missing.png").c_str(), nullptr) == NameKey{});
}

TEST_F(Resources, EmptyFileGivesOneZeroByte) {
    Put("empty.txt", "");
    const NameKey key = module.AddFile(Path("empty.txt").c_str(), nullptr);
    const ResourceEntry* e = module.GetData(key);
    ASSERT_NE(e, nullptr);
    // The size stays 0, yet the data pointer is set and ends in a zero byte, so an empty file can
    // be told from one that could not be read.
    EXPECT_EQ(e->size, 0u);
    ASSERT_NE(e->data, nullptr);
    EXPECT_EQ(e->data[0], 0);
}

TEST_F(Resources, NewestRegistrationWinsExceptForPacks) {
    const std::string pack1 = WritePack("p1.ovr", {{"Button.imge", ".png", testpack::Bytes("from pack 1")},
                                                   {"Button.imge", ".png", testpack::Bytes("later record")},
                                                   {"Only.imge", ".png", testpack::Bytes("only in pack")}});
    const std::string pack2 = WritePack("p2.ovr", {{"Button.imge", ".png", testpack::Bytes("from pack 2")}});
    const NameKey button = MakeNameKey("Button.imge");

    // Two records carry the same name. Both are counted, but the first one stays, as the next
    // check shows.
    EXPECT_EQ(module.LoadPackFile(pack1.c_str()), 3);  // every record walked is counted
    EXPECT_EQ(Text(module.GetBytes(button)), "from pack 1");
    const ResourceEntry* packed = module.GetData(button);
    EXPECT_EQ(packed->flags, RESOURCE_FLAG_VALID | RESOURCE_FLAG_PACKED);
    EXPECT_EQ(packed->category, HashNameRs(".imge"));

    EXPECT_EQ(module.LoadPackFile(pack2.c_str()), 1);
    EXPECT_EQ(Text(module.GetBytes(button)), "from pack 1");  // a pack never replaces

    Put("loose/Button.png", "loose file");
    module.AddFile(Path("loose/Button.png").c_str(), nullptr);
    EXPECT_EQ(Text(module.GetBytes(button)), "loose file");  // a loose file does

    // Loading the pack again still counts its record, although the loose file keeps the key.
    EXPECT_EQ(module.LoadPackFile(pack2.c_str()), 1);
    EXPECT_EQ(Text(module.GetBytes(button)), "loose file");
    EXPECT_EQ(Text(module.GetBytes(MakeNameKey("Only.imge"))), "only in pack");

    uint8_t* block = static_cast<uint8_t*>(std::malloc(9));
    std::memcpy(block, "in memory", 9);
    // The .bmp ending maps to .imge just as .png does, so this block lands on the same key and
    // takes the loose file's place.
    module.AddMemory("Button.bmp", block, 9);
    EXPECT_EQ(Text(module.GetBytes(button)), "in memory");
}

TEST_F(Resources, FolderWithoutSubFolders) {
    Put("skins/a.png", "a");
    Put("skins/b.ini", "b");
    Put("skins/sub/c.png", "c");
    EXPECT_EQ(module.AddDirectory(Path("skins").c_str()), 2);
    EXPECT_TRUE(module.HasResource(MakeNameKey("a.imge")));
    EXPECT_TRUE(module.HasResource(MakeNameKey("b.ini")));
    EXPECT_FALSE(module.HasResource(MakeNameKey("c.imge")));
    ResourceModule other;
    // A backslash at the end of the path is accepted and gives the same two files.
    EXPECT_EQ(other.AddDirectory((Path("skins") + "\\").c_str()), 2);
    EXPECT_EQ(other.GetEntryCount(), 2u);
    // Starts as true so that the change to false is visible. The count of 0 alone would not tell a
    // missing folder from one without files.
    bool read = true;
    EXPECT_EQ(other.AddDirectory(Path("nothing").c_str(), &read), 0);
    EXPECT_FALSE(read);
}

TEST_F(Resources, FreeDataRemovesAndReleaseBytesRereads) {
    Put("x/Tile.png", "first");
    const NameKey key = module.AddFile(Path("x/Tile.png").c_str(), nullptr);
    ASSERT_EQ(Text(module.GetBytes(key)), "first");

    Put("x/Tile.png", "again");  // same length, read through the open stream
    // Drops only the loaded bytes. The entry stays registered, and the next GetBytes reads the
    // file again and finds the new text.
    module.ReleaseBytes(key);
    EXPECT_TRUE(module.HasResource(key));
    EXPECT_EQ(Text(module.GetBytes(key)), "again");

    module.FreeData(key);
    EXPECT_FALSE(module.HasResource(key));
    EXPECT_EQ(module.GetBytes(key), nullptr);
    module.FreeData(key);  // unknown key: nothing happens
    module.FreeByName("Tile.png");

    Put("x/Free.png", "f");
    module.AddFile(Path("x/Free.png").c_str(), nullptr);
    // Takes the file name with its real extension and turns it into the key Free.imge, as
    // registration does.
    module.FreeByName("Free.png");
    EXPECT_FALSE(module.HasResource(MakeNameKey("Free.imge")));
}

TEST_F(Resources, MemoryPackKeepsItsBytesAfterTheBlockGoes) {
    auto* pack = new std::vector<uint8_t>(testpack::Build({{"Face.imge", ".gif", testpack::Bytes("face bytes")}}));
    EXPECT_EQ(module.LoadPackMemory(pack->data(), pack->size()), 1);
    // The source block is gone before the first lookup, so the module must have made its own copy
    // while loading.
    delete pack;
    const NameKey key = MakeNameKey("Face.imge");
    ResourceEntry* e = module.GetData(key);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->file, nullptr);
    EXPECT_EQ(Text(e->data), "face bytes");
    module.ReleaseBytes(key);  // nothing to read them back from: kept
    EXPECT_EQ(Text(module.GetBytes(key)), "face bytes");
    // A holder that took the bytes over leaves the entry without data.
    std::free(e->data);
    // Whoever takes the bytes must also clear the pointer, or the module would go on handing out
    // freed memory.
    e->data = nullptr;
    EXPECT_TRUE(module.HasResource(key));
    EXPECT_EQ(module.GetBytes(key), nullptr);
}

TEST_F(Resources, PackEntriesOutsideThePackAreSkipped) {
    auto pack =
        testpack::Build({{"Good.imge", ".png", testpack::Bytes("good")}, {"Bad.imge", ".png", testpack::Bytes("bad")}});
    // Damages the record of the second item only, so the first must still register. The load below
    // returns 2 all the same, because it counts records walked, not entries added.
    testpack::Put32(pack, 176 + 32 + 12, 0x7FFFFFF0);
    EXPECT_EQ(module.LoadPackMemory(pack.data(), pack.size()), 2);
    EXPECT_TRUE(module.HasResource(MakeNameKey("Good.imge")));
    EXPECT_FALSE(module.HasResource(MakeNameKey("Bad.imge")));
}

TEST_F(Resources, MessagesAnswerWhetherTheSourceWasRead) {
    GameCore core;
    auto* sink = new ErrorSink;
    ASSERT_EQ(core.LoadModule(sink, true, false), AURELON_RETURN_OK);
    auto* resources = new ResourceModule;
    ASSERT_EQ(core.LoadModule(resources, true, true), AURELON_RETURN_OK);

    Put("m/A.png", "a");
    const std::string pack = WritePack("m/p.ovr", {{"P.imge", ".png", testpack::Bytes("p")}});
    const std::string missing = Path("m/missing.ovr");
    // The parameter travels as a plain integer. A temporary path string is fine here because it
    // lives until the whole call expression has ended.
    auto send = [&](uint32_t message, const void* p1) {
        return core.SendMessage(MODULE_RESOURCE, message, reinterpret_cast<intptr_t>(p1), 0);
    };
    EXPECT_FALSE(send(RESMSG_ADD_FILE, Path("m/A.png").c_str()));  // answers 0 even on success
    EXPECT_TRUE(resources->HasResource(MakeNameKey("A.imge")));
    EXPECT_TRUE(send(RESMSG_ADD_DIRECTORY, Path("m").c_str()));
    EXPECT_FALSE(send(RESMSG_ADD_DIRECTORY, Path("none").c_str()));
    EXPECT_TRUE(send(RESMSG_LOAD_PACK_FILE, pack.c_str()));
    EXPECT_FALSE(send(RESMSG_LOAD_PACK_FILE, missing.c_str()));
    const auto bytes = testpack::Build({{"Q.imge", ".png", testpack::Bytes("q")}});
    const OvrPackBlock block{bytes.data(), bytes.size()};
    EXPECT_TRUE(send(RESMSG_LOAD_PACK_MEMORY, &block));
    EXPECT_TRUE(resources->HasResource(MakeNameKey("Q.imge")));
    // A null block is answered with failure and leads to the second report below, where 0 stands
    // in place of a path.
    EXPECT_FALSE(send(RESMSG_LOAD_PACK_MEMORY, nullptr));
    EXPECT_TRUE(send(4242, nullptr));

    // Only the two failed pack loads are reported; the missing folder was answered with 0 but left
    // no report.
    ASSERT_EQ(sink->reports.size(), 2u);
    EXPECT_EQ(sink->reports[0], std::to_string(ERRMSG_MODULE_FAULT) + ":资源包" + missing + "加载失败!");
    EXPECT_EQ(sink->reports[1], std::to_string(ERRMSG_MODULE_FAULT) + ":资源包0加载失败!");
}

TEST_F(Resources, FailureWithoutReceiverFreesTheReport) {
    GameCore core;
    auto* resources = new ResourceModule;
    ASSERT_EQ(core.LoadModule(resources, true, true), AURELON_RETURN_OK);
    // No error sink is loaded, so nobody takes over the text of the report and it has to be freed
    // on the sending side.
    EXPECT_EQ(resources->LoadPackFile(Path("gone.ovr").c_str()), 0);  // LeakSanitizer checks the copy
    core.Tick();
}

TEST_F(Resources, ShutdownClosesStreams) {
    Put("s/A.png", "a");
    Put("s/B.png", "b");
    const NameKey a = module.AddFile(Path("s/A.png").c_str(), nullptr);
    const NameKey b = module.AddFile(Path("s/B.png").c_str(), nullptr);
    ASSERT_NE(module.GetBytes(a), nullptr);
    // The fixture destroys the module later, so destruction after an explicit shutdown is covered
    // too.
    module.Shutdown();
    EXPECT_EQ(Text(module.GetBytes(a)), "a");  // loaded before: kept
    EXPECT_EQ(module.GetBytes(b), nullptr);    // its stream is closed
}

}  // namespace
