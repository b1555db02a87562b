/*
 * Keeps a table from hashed name keys to entries, each holding loaded bytes, a stream to read them
 * from, or both. Loose files and memory blocks replace an entry with the same key, while pack
 * entries give way to one already there. Registering from disk stores just a stream and an offset;
 * GetData does the reading later and leaves the bytes in the entry. Loose files own their stream
 * and the entries of one pack share theirs, so the flags decide which stream may be closed with an
 * entry. Once Shutdown has closed the streams, just the bytes already in memory can be served.
 */
#include "engine/graphics/resource_module.h"

#include <sys/types.h>

#include <array>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <utility>
#include "engine/kernel/engine_files.h"
#include "engine/kernel/engine_log.h"
#include "engine/graphics/ovr_pack.h"
#include "platform/files.h"

namespace {

// One row type serves two uses: key texts compare the extension as text, while CategoryHashOf
// works with hashes of both fields.
struct CategoryRow {
    const char* extension;
    const char* category;
};

// Extension to category word, for key texts.
const CategoryRow kCategories[] = {
    {".pps", RESOURCE_CATEGORY_IMAGE},  {".bmp", RESOURCE_CATEGORY_IMAGE},  {".png", RESOURCE_CATEGORY_IMAGE},
    {".gif", RESOURCE_CATEGORY_IMAGE},  {".jpg", RESOURCE_CATEGORY_IMAGE},  {".jpeg", RESOURCE_CATEGORY_IMAGE},
    {".ico", RESOURCE_CATEGORY_IMAGE},  {".tga", RESOURCE_CATEGORY_IMAGE},  {".tif", RESOURCE_CATEGORY_IMAGE},
    {".mng", RESOURCE_CATEGORY_IMAGE},  {".pcx", RESOURCE_CATEGORY_IMAGE},  {".wbmp", RESOURCE_CATEGORY_IMAGE},
    {".wmf", RESOURCE_CATEGORY_IMAGE},  {".mp3", RESOURCE_CATEGORY_SOUND},  {".wav", RESOURCE_CATEGORY_SOUND},
    {".mid", RESOURCE_CATEGORY_SOUND},  {".ogg", RESOURCE_CATEGORY_SOUND},  {".sound", RESOURCE_CATEGORY_SOUND},
    {".txt", RESOURCE_CATEGORY_TEXT},   {".doc", RESOURCE_CATEGORY_TEXT},   {".ini", RESOURCE_CATEGORY_INI},
    {".ovi", RESOURCE_CATEGORY_INI},    {".avi", RESOURCE_CATEGORY_VIDEO},  {".rm", RESOURCE_CATEGORY_VIDEO},
    {".rmvb", RESOURCE_CATEGORY_VIDEO}, {".mpeg", RESOURCE_CATEGORY_VIDEO}, {".ovs", RESOURCE_CATEGORY_SCRIPT},
    {".lua", RESOURCE_CATEGORY_SCRIPT}, {".swf", RESOURCE_CATEGORY_FLASH},  {".flv", RESOURCE_CATEGORY_FLASH},
    {".htm", RESOURCE_CATEGORY_WEB},    {".html", RESOURCE_CATEGORY_WEB},   {".asp", RESOURCE_CATEGORY_WEB},
    {".aspx", RESOURCE_CATEGORY_WEB},   {".jsp", RESOURCE_CATEGORY_WEB},    {".php", RESOURCE_CATEGORY_WEB},
    {".cgi", RESOURCE_CATEGORY_WEB},
};

// The smaller table behind an entry's category hash; ".sound", ".txt", ".doc", ".ini" and ".ovi"
// have no row, so their entries carry the extension's own hash.
const CategoryRow kCategoryHashRows[32] = {
    {".pps", RESOURCE_CATEGORY_IMAGE},  {".png", RESOURCE_CATEGORY_IMAGE}, {".jpg", RESOURCE_CATEGORY_IMAGE},
    {".jpeg", RESOURCE_CATEGORY_IMAGE}, {".gif", RESOURCE_CATEGORY_IMAGE}, {".bmp", RESOURCE_CATEGORY_IMAGE},
    {".mng", RESOURCE_CATEGORY_IMAGE},  {".ico", RESOURCE_CATEGORY_IMAGE}, {".tga", RESOURCE_CATEGORY_IMAGE},
    {".tif", RESOURCE_CATEGORY_IMAGE},  {".pcx", RESOURCE_CATEGORY_IMAGE}, {".wbmp", RESOURCE_CATEGORY_IMAGE},
    {".wmf", RESOURCE_CATEGORY_IMAGE},  {".mp3", RESOURCE_CATEGORY_SOUND}, {".wav", RESOURCE_CATEGORY_SOUND},
    {".ogg", RESOURCE_CATEGORY_SOUND},  {".mid", RESOURCE_CATEGORY_SOUND}, {".lua", RESOURCE_CATEGORY_SCRIPT},
    {".ovs", RESOURCE_CATEGORY_SCRIPT}, {".swf", RESOURCE_CATEGORY_FLASH}, {".flv", RESOURCE_CATEGORY_FLASH},
    {".avi", RESOURCE_CATEGORY_VIDEO},  {".rm", RESOURCE_CATEGORY_VIDEO},  {".rmvb", RESOURCE_CATEGORY_VIDEO},
    {".mpeg", RESOURCE_CATEGORY_VIDEO}, {".htm", RESOURCE_CATEGORY_WEB},   {".asp", RESOURCE_CATEGORY_WEB},
    {".html", RESOURCE_CATEGORY_WEB},   {".aspx", RESOURCE_CATEGORY_WEB},  {".jsp", RESOURCE_CATEGORY_WEB},
    {".php", RESOURCE_CATEGORY_WEB},    {".cgi", RESOURCE_CATEGORY_WEB},
};

}  // namespace

const char* ResourceCategoryOf(const std::string& extension) {
    // The comparison is exact, so ".PNG" finds no row; callers pass the extension in lower case
    // with its dot.
    for (const CategoryRow& row : kCategories)
        if (extension == row.extension) return row.category;
    return nullptr;
}

uint32_t CategoryHashOf(uint32_t typeHash) {
    // The hashes are computed once, on the first call, and kept for later lookups. The row count
    // 32 stands in the table, the pair array and the loop, and the three must change together.
    static const auto pairs = [] {
        std::pair<uint32_t, uint32_t> p[32];
        for (size_t i = 0; i < 32; ++i)
            p[i] = {HashNameRs(kCategoryHashRows[i].extension), HashNameRs(kCategoryHashRows[i].category)};
        return std::to_array(p);
    }();
    // The hash of ".lua" comes back as the hash of ".script"; a hash that matches no row is
    // returned unchanged.
    for (const auto& [ext, category] : pairs)
        if (ext == typeHash) return category;
    return typeHash;
}

// Base "map" with ".lua" gives "map.script", and with an extension that has no row, such as
// ".dat", it gives "map.dat".
std::string AppendResourceCategory(const std::string& base, const std::string& extension) {
    const char* category = ResourceCategoryOf(extension);
    return base + (category ? category : extension);
}

// Files that differ only in extensions of one category get the same key text: "a.png" and "a.jpg"
// both become "a.imge". A given name is not stripped, so "Foo.png" for a .jpg path becomes
// "Foo.png.imge".
std::string ResourceKeyText(const char* path, const char* name) {
    const std::string extension = GetFileExtension(path);
    return AppendResourceCategory(name ? std::string(name) : GetFileTitle(path), extension);
}

// Shutdown goes first to close the streams; the loaded bytes belong to the entries and are freed
// afterwards. An entry whose bytes a caller took over holds null, which std::free accepts.
ResourceModule::~ResourceModule() {
    Shutdown();
    for (auto& [key, entry] : m_table) std::free(entry.data);
    m_table.clear();
}

void ResourceModule::Shutdown() {
    for (std::FILE* f : m_openFiles) std::fclose(f);
    // Clearing the list keeps a second Shutdown, such as the destructor's after an explicit one,
    // from closing a stream twice.
    m_openFiles.clear();
    // The streams are gone; entries without loaded bytes can no longer be read.
    for (auto& [key, entry] : m_table) entry.file = nullptr;
}

// A stream is closed only while it is still listed, and leaves the list at once, so Shutdown
// cannot close it again. The loop must end after the erase because the iterator is no longer
// valid.
void ResourceModule::CloseStream(std::FILE* file) {
    for (auto it = m_openFiles.begin(); it != m_openFiles.end(); ++it) {
        if (*it == file) {
            std::fclose(file);
            m_openFiles.erase(it);
            return;
        }
    }
}

NameKey ResourceModule::AddFile(const char* path, const char* name) {
    std::FILE* f = OpenResourceStream(path);
    // When the file cannot be opened, an earlier resource with the same key stays registered.
    if (!f) return NameKey{};
    const std::string extension = GetFileExtension(path);
    ResourceEntry entry;
    entry.key = MakeNameKey(ResourceKeyText(path, name).c_str());
    entry.type = HashNameRs(extension.c_str());
    entry.category = CategoryHashOf(entry.type);
    entry.file = f;
    entry.flags = RESOURCE_FLAG_VALID | RESOURCE_FLAG_OWN_FILE;
    m_openFiles.push_back(f);
    // Overwriting the entry directly would lose its byte buffer and leave its own stream open
    // until Shutdown, so the old one is removed first.
    FreeData(entry.key);  // the newest registration of a name wins
    m_table[entry.key] = entry;
    return entry.key;
}

NameKey ResourceModule::AddMemory(const char* name, uint8_t* data, uint32_t size) {
    if (!data || !name) {
        // The block is already the module's on entry, so it is freed here too when only the name
        // is missing.
        std::free(data);
        return NameKey{};
    }
    // A trailing 0 lets text resources be used as C strings, as with bytes read from files.
    auto* bytes = static_cast<uint8_t*>(std::realloc(data, static_cast<size_t>(size) + 1));
    if (!bytes) {
        // A failed realloc leaves the original block allocated, so it still has to be freed.
        std::free(data);
        return NameKey{};
    }
    bytes[size] = 0;
    const std::string extension = GetFileExtension(name);
    ResourceEntry entry;
    entry.key = MakeNameKey(ResourceKeyText(name, nullptr).c_str());
    entry.type = HashNameRs(extension.c_str());
    entry.category = CategoryHashOf(entry.type);
    // No stream is set, so these bytes cannot be read again: ReleaseBytes leaves them alone and
    // only FreeData or the destructor frees them.
    entry.flags = RESOURCE_FLAG_VALID | RESOURCE_FLAG_OWN_FILE;
    entry.size = size;
    entry.data = bytes;
    FreeData(entry.key);
    m_table[entry.key] = entry;
    return entry.key;
}

int32_t ResourceModule::AddDirectory(const char* folder, bool* folderRead) {
    if (folderRead) *folderRead = false;
    if (!folder || !*folder || plat::GetPathKind(folder) != plat::PathKind::Directory) return 0;
    std::string base(folder);
    // The file names are appended directly to the base, so it needs a closing separator: "ui"
    // becomes "ui\".
    if (base.back() != '\\' && base.back() != '/') base += '\\';
    if (folderRead) *folderRead = true;
    int32_t count = 0;
    for (const plat::DirEntry& e : plat::ListDirectory(base)) {
        if (e.isDirectory) continue;
        // AddFile's result is not looked at, so a file that fails to open still counts. Of two
        // files with the same key, the one listed later stays.
        AddFile((base + e.name).c_str(), nullptr);
        ++count;
    }
    return count;
}

void ResourceModule::ReportPackFailure(const std::string& text) {
    WriteDailyLog("%s", text.c_str());
    // The report carries its own copy: a receiver that answers AURELON_RETURN_OK takes it and
    // frees it with std::free; when nobody takes it, it is freed here.
    char* copy = strdup(text.c_str());
    if (copy && !SendMessage(MODULE_ERROR_SINK, ERRMSG_MODULE_FAULT, reinterpret_cast<intptr_t>(copy), 0))
        std::free(copy);
}

// Serves both kinds of pack: with a block each entry's bytes are copied out at once, without one
// the entry only remembers the stream and its offset. The count includes records that were skipped
// as out of range or already registered.
int32_t ResourceModule::RegisterPack(PackFileReader& reader, std::FILE* stream, const uint8_t* block) {
    // The loop below handles a record before asking for the next one, so an empty pack must leave
    // here.
    if (reader.GetRecordCount() == 0) return 0;
    int32_t count = 0;
    uint32_t index = 0;
    reader.Rewind();
    do {
        const OvrPackRecord record = reader.Current();
        ++count;
        const NameKey key = record.Key();
        if (!reader.EntryFits(record)) {
            WriteDailyLog("资源包记录%u超出资源包范围", index);
        } else if (m_table.find(key) == m_table.end()) {
            // Only absent keys get here, so within one pack the first record of a key wins as
            // well.
            ResourceEntry entry;
            entry.key = key;
            entry.type = record.type;
            entry.category = CategoryHashOf(record.type);
            entry.flags = RESOURCE_FLAG_VALID | RESOURCE_FLAG_PACKED;
            entry.offset = record.offset;
            entry.size = record.size;
            if (block)
                entry.data = reader.ReadEntryAlloc(index);
            else
                entry.file = stream;
            // A failed copy from a memory pack is not registered, so the key stays free for a
            // later source. A file pack's entry is registered even with a null stream; GetData
            // then returns null for it.
            if (!block || entry.data) m_table[key] = entry;
        }
        // Advances for skipped records too, because ReadEntryAlloc and the log text use the
        // record's position in the pack.
        ++index;
    } while (reader.Next(0));
    return count;
}

int32_t ResourceModule::LoadPackFile(const char* path, bool* packRead) {
    if (packRead) *packRead = false;
    PackFileReader reader(path);
    if (!reader.IsOpen()) {
        char text[600];
        std::snprintf(text, sizeof text, "资源包%s加载失败!", path ? path : "");
        ReportPackFailure(text);
        return 0;
    }
    // Set before the records are looked at: a readable pack with no records returns 0 but still
    // reports true, so the count alone does not tell failure from emptiness.
    if (packRead) *packRead = true;
    std::FILE* stream = nullptr;
    if (reader.GetRecordCount() > 0) {
        // One stream serves every entry of the pack; without it the entries yield no data.
        stream = OpenResourceStream(reader.GetPath().c_str());
        // The stream stays listed until Shutdown; removing single pack entries does not close it,
        // since the others still read from it.
        if (stream) m_openFiles.push_back(stream);
    }
    return RegisterPack(reader, stream, nullptr);
}

int32_t ResourceModule::LoadPackMemory(const uint8_t* block, size_t size, bool* packRead) {
    if (packRead) *packRead = false;
    PackMemoryReader reader(block, size);
    if (!reader.IsOpen()) {
        char text[64];
        std::snprintf(text, sizeof text, "资源包%" PRIxPTR "加载失败!", reinterpret_cast<uintptr_t>(block));
        ReportPackFailure(text);
        return 0;
    }
    if (packRead) *packRead = true;
    // The null stream makes ReleaseBytes keep these entries' bytes, as the block may be gone after
    // the call.
    return RegisterPack(reader, nullptr, block);
}

// Tests registration only and reads nothing, so a true answer does not promise that GetBytes will
// succeed.
bool ResourceModule::HasResource(NameKey key) {
    if (m_table.find(key) != m_table.end()) return true;
    NoteMissed(key);
    return false;
}

void ResourceModule::NoteMissed(NameKey key) {
    for (const NameKey& k : m_missed)
        if (k == key) return;
    m_missed.push_back(key);
}

void ResourceModule::AddKnownName(const char* keyText) {
    // Expects the finished key text, such as "Button.imge", not a file name, because the text is
    // hashed as it stands.
    if (keyText) m_knownNames[MakeNameKey(keyText)] = keyText;
}

// A key that was missed once stays in the result even if it is registered later, until
// ClearMissedNames.
std::vector<std::string> ResourceModule::GetMissedNames() const {
    std::vector<std::string> names;
    for (const NameKey& key : m_missed) {
        auto it = m_knownNames.find(key);
        if (it != m_knownNames.end()) {
            names.push_back(it->second);
        } else {
            char text[40];
            std::snprintf(text, sizeof text, "#%08x:%08x:%08x", key.rs, key.js, key.x31);
            names.push_back(text);
        }
    }
    return names;
}

ResourceEntry* ResourceModule::GetData(NameKey key) {
    auto it = m_table.find(key);
    if (it == m_table.end()) {
        NoteMissed(key);
        return nullptr;
    }
    // Only unregistered keys count as missed; the failures below return null without a note, and
    // leave data null so that the next call tries again.
    ResourceEntry& e = it->second;
    if (e.data) return &e;
    if (!e.file) return nullptr;
    // A loose file is measured at its first read; a pack entry's size is its record's.
    if (e.size == 0 && !(e.flags & RESOURCE_FLAG_PACKED)) {
        if (std::fseek(e.file, 0, SEEK_END) != 0) return nullptr;
        const off_t length = ftello(e.file);
        // UINT32_MAX itself is refused too, so that the size plus its closing 0 still fits in 32
        // bits.
        if (length < 0 || static_cast<uint64_t>(length) >= UINT32_MAX) return nullptr;
        e.size = static_cast<uint32_t>(length);
    }
    auto* bytes = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(e.size) + 1));
    if (!bytes) return nullptr;
    bytes[e.size] = 0;
    // Seeking is needed on every read: measuring left a loose file at its end, and entries of one
    // pack move the same stream. A short read counts as failure, so partial bytes are never kept.
    if (fseeko(e.file, static_cast<off_t>(e.offset), SEEK_SET) != 0 ||
        (e.size && std::fread(bytes, 1, e.size, e.file) != e.size)) {
        std::free(bytes);
        return nullptr;
    }
    e.data = bytes;
    return &e;
}

uint8_t* ResourceModule::GetBytes(NameKey key) {
    ResourceEntry* e = GetData(key);
    // A resource of zero bytes still gives a non-null pointer, to its closing 0.
    return e ? e->data : nullptr;
}

void ResourceModule::FreeByName(const char* name) {
    // The name goes through the same key text as registration, so "a.jpg" also removes an entry
    // added as "a.png".
    if (name) FreeData(MakeNameKey(ResourceKeyText(name, nullptr).c_str()));
}

void ResourceModule::FreeData(NameKey key) {
    auto it = m_table.find(key);
    if (it == m_table.end()) return;
    ResourceEntry& e = it->second;
    std::free(e.data);
    e.data = nullptr;
    const uint32_t own = RESOURCE_FLAG_VALID | RESOURCE_FLAG_OWN_FILE;
    // Both flags must be set; a pack entry lacks RESOURCE_FLAG_OWN_FILE, so its shared stream
    // stays open.
    if ((e.flags & own) == own && e.file) CloseStream(e.file);
    m_table.erase(it);
}

void ResourceModule::ReleaseBytes(NameKey key) {
    auto it = m_table.find(key);
    // Without a stream the bytes could not be read back, which also holds for every entry after
    // Shutdown.
    if (it == m_table.end() || !it->second.file) return;
    std::free(it->second.data);
    it->second.data = nullptr;
}

int32_t ResourceModule::OnMessage(uint32_t message, intptr_t p1, intptr_t) {
    bool read = false;
    switch (message) {
    case RESMSG_ADD_FILE:
        if (p1) AddFile(reinterpret_cast<const char*>(p1), nullptr);
        // Answers 0 whether or not the file was registered, so the sender cannot learn the outcome
        // from it.
        return 0;
    case RESMSG_ADD_DIRECTORY:
        AddDirectory(reinterpret_cast<const char*>(p1), &read);
        break;
    case RESMSG_LOAD_PACK_FILE:
        LoadPackFile(reinterpret_cast<const char*>(p1), &read);
        break;
    case RESMSG_LOAD_PACK_MEMORY: {
        const auto* pack = reinterpret_cast<const OvrPackBlock*>(p1);
        LoadPackMemory(pack ? pack->data : nullptr, pack ? pack->size : 0, &read);
        break;
    }
    default:
        return AURELON_RETURN_OK;
    }
    return read ? AURELON_RETURN_OK : 0;
}
