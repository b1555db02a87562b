// The engine module (id 1001) that turns names into bytes. Resources come from loose files,
// folders, ".ovr" packs on disk and packs in memory, and are found by their bare file title
// followed by the category word of their extension ("Button.png" -> "Button.imge"), never by
// folder. Registration is cheap; bytes are read on first use and kept. UI thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <list>
#include <map>
#include <string>
#include <vector>
#include "engine/kernel/engine_module.h"
#include "engine/kernel/name_key.h"

class PackFileReader;

constexpr uint32_t RESMSG_ADD_FILE = 1038;          // p1: const char* path; answers 0
constexpr uint32_t RESMSG_ADD_DIRECTORY = 1039;     // p1: const char* folder
constexpr uint32_t RESMSG_LOAD_PACK_FILE = 1040;    // p1: const char* path
constexpr uint32_t RESMSG_LOAD_PACK_MEMORY = 1041;  // p1: const OvrPackBlock*
// 1039-1041 answer AURELON_RETURN_OK when the folder or pack was read, 0 when not.

constexpr uint32_t RESOURCE_FLAG_VALID = 0x01;
constexpr uint32_t RESOURCE_FLAG_OWN_FILE = 0x10;  // loose file or memory block
constexpr uint32_t RESOURCE_FLAG_PACKED = 0x20;    // pack entry; the stream is the pack's

// Category words appended to a resource's title.
constexpr const char* RESOURCE_CATEGORY_IMAGE = ".imge";
constexpr const char* RESOURCE_CATEGORY_SOUND = ".sound";
constexpr const char* RESOURCE_CATEGORY_TEXT = ".text";
constexpr const char* RESOURCE_CATEGORY_INI = ".ini";
constexpr const char* RESOURCE_CATEGORY_VIDEO = ".vedio";
constexpr const char* RESOURCE_CATEGORY_SCRIPT = ".script";
constexpr const char* RESOURCE_CATEGORY_FLASH = ".flash";
constexpr const char* RESOURCE_CATEGORY_WEB = ".http";

// A pack held in memory, as message 1041 carries it. The block is only read during the call.
struct OvrPackBlock {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

struct ResourceEntry {
    NameKey key;
    uint32_t type = 0;          // HashNameRs of the lower-case extension with its dot
    uint32_t category = 0;      // CategoryHashOf(type)
    std::FILE* file = nullptr;  // where the bytes are read from; null for bytes held in memory
    uint32_t flags = 0;         // RESOURCE_FLAG_*
    uint32_t offset = 0;        // of the bytes in file
    uint32_t size = 0;          // bytes; 0 for a loose file until its first read
    // size + 1 bytes (the last one 0) from std::malloc, or null while not loaded. A caller may
    // take the bytes over by setting this to null (and then frees them with std::free).
    uint8_t* data = nullptr;
};

// The category word of a lower-case extension with its dot, or null when it has none.
const char* ResourceCategoryOf(const std::string& extension);
// The category hash of an extension's type hash (the type itself for extensions without a row).
uint32_t CategoryHashOf(uint32_t typeHash);
// base followed by the extension's category word, or by the extension itself.
std::string AppendResourceCategory(const std::string& base, const std::string& extension);
// The key text of a file: its title (or `name` when given, taken whole) and the category.
std::string ResourceKeyText(const char* path, const char* name);

class ResourceModule : public EngineModule {
public:
    ResourceModule() = default;
    ~ResourceModule() override;

    bool Init() override { return true; }
    // Closes every stream the module opened; entries keep their loaded bytes only.
    void Shutdown() override;
    void Update() override {}
    uint32_t GetId() override { return MODULE_RESOURCE; }
    const char* GetName() override { return "ResourceModule"; }
    int32_t OnMessage(uint32_t message, intptr_t p1, intptr_t p2) override;

    // Registers one loose file under its title (or under `name`, which may be null); a
    // resource of the same key goes. The all-zero key when the file cannot be opened.
    virtual NameKey AddFile(const char* path, const char* name);
    // Registers a std::malloc block of `size` bytes that the module takes over (it may move
    // it to add a trailing 0). The all-zero key, and the block freed, when data is null.
    virtual NameKey AddMemory(const char* name, uint8_t* data, uint32_t size);
    // Registers the files of one folder (not its sub-folders); answers how many it tried.
    // folderRead (may be null) tells whether the folder could be listed.
    virtual int32_t AddDirectory(const char* folder, bool* folderRead = nullptr);
    // Registers a pack's entries without replacing any registered resource; answers the
    // number of records walked, 0 when the pack cannot be read. A failure is written to the
    // daily log and sent to MODULE_ERROR_SINK as ERRMSG_MODULE_FAULT with p1 = a std::malloc
    // copy of the text, which a receiver answering AURELON_RETURN_OK frees (else the module does).
    // packRead (may be null) tells whether the pack was read.
    virtual int32_t LoadPackFile(const char* path, bool* packRead = nullptr);
    // The same for a pack in memory; its entries' bytes are copied, the block is not kept.
    virtual int32_t LoadPackMemory(const uint8_t* block, size_t size, bool* packRead = nullptr);

    virtual bool HasResource(NameKey key);
    // The loaded bytes (size + 1, the last one 0), reading them first if needed; null when
    // unknown or unreadable. Valid until the entry's bytes are released.
    virtual uint8_t* GetBytes(NameKey key);
    // The entry with its bytes loaded; null when unknown or unreadable.
    virtual ResourceEntry* GetData(NameKey key);
    virtual void FreeByName(const char* name);
    // Frees the loaded bytes and removes the entry (closing the file it owns).
    virtual void FreeData(NameKey key);
    // Frees the loaded bytes and keeps the registration, so the next use reads them again.
    // Bytes that have no file to come back from (memory blocks, in-memory packs) are kept.
    virtual void ReleaseBytes(NameKey key);

    size_t GetEntryCount() const { return m_table.size(); }

    // Every key asked for (HasResource, GetData, GetBytes) and not registered is kept, once, in
    // the order first asked, so a skin can be checked against what the screens look up.
    // Keys whose text was given to AddKnownName are reported by that text, others as
    // "#rs:js:x31" in hex.
    void AddKnownName(const char* keyText);
    std::vector<std::string> GetMissedNames() const;
    void ClearMissedNames() { m_missed.clear(); }

private:
    void ReportPackFailure(const std::string& text);
    int32_t RegisterPack(PackFileReader& reader, std::FILE* stream, const uint8_t* block);
    void CloseStream(std::FILE* file);
    void NoteMissed(NameKey key);

    std::map<NameKey, ResourceEntry, NameKeyCompare> m_table;
    std::list<std::FILE*> m_openFiles;  // in the order of opening
    std::vector<NameKey> m_missed;
    std::map<NameKey, std::string, NameKeyCompare> m_knownNames;
};
