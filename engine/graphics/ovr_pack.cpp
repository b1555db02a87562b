/*
 * Reads resource packs either from disk or from a block in memory, with one shared parser for
 * both. Construction takes the header first, because its record count sizes the directory, then
 * the directory, and marks the reader open as the last step. The file reader keeps no stream
 * between calls: it reopens the pack by its stored path for each entry. Both readers pass an index
 * through the same check before touching an entry's bytes.
 */
#include "engine/graphics/ovr_pack.h"

#include <cstdlib>
#include <cstring>
#include "platform/bytes.h"
#include "platform/files.h"

namespace {

// Reads exactly n bytes at offset; false on any shortfall.
bool ReadAt(std::FILE* f, uint64_t offset, uint8_t* out, size_t n) {
    // The offset is limited to what a signed 64-bit file position can hold, so the cast cannot
    // turn it negative.
    if (offset > static_cast<uint64_t>(INT64_MAX) || fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    return n == 0 || std::fread(out, 1, n, f) == n;
}

}  // namespace

std::FILE* OpenResourceStream(const char* path) {
    if (!path || !*path || plat::GetPathKind(path) != plat::PathKind::File) return nullptr;
    const std::filesystem::path mapped = plat::MapPath(path);
    if (mapped.empty()) return nullptr;
    std::FILE* f = std::fopen(mapped.c_str(), "rb");
    // Whole entries are read in one call; a stream buffer would only hold stale bytes.
    if (f) std::setvbuf(f, nullptr, _IONBF, 0);
    return f;
}

PackFileReader::PackFileReader(const char* path) {
    if (!path) return;
    std::string kept(path);
    for (char& c : kept)
        if (c == '/') c = '\\';
    std::FILE* f = OpenResourceStream(kept.c_str());
    if (!f) return;
    uint8_t header[ovr::kHeaderSize];
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const off_t length = ok ? ftello(f) : -1;
    ok = ok && length >= 0 && ReadAt(f, 0, header, sizeof header) && ParseHeader(header, static_cast<uint64_t>(length));
    if (ok) {
        // Allocated only after ParseHeader has shown that this many records fit in the file, so
        // the stored count cannot ask for more memory than the file's own length.
        std::vector<uint8_t> directory(static_cast<size_t>(StoredRecords()) * ovr::kRecordSize);
        ok = ReadAt(f, ovr::kHeaderSize, directory.data(), directory.size()) &&
             ParseDirectory(directory.data(), directory.size());
    }
    std::fclose(f);
    if (ok)
        m_path = kept;
    else
        Close();
}

PackFileReader::~PackFileReader() {
    Close();
    m_path.clear();
}

uint32_t PackFileReader::StoredRecords() const { return plat::LoadLe32(m_header + ovr::kRecordCount); }

// The caller must supply a full header's worth of readable bytes, since they are copied before
// packSize is tested. StoredRecords reads that copy, so the copy has to come first.
bool PackFileReader::ParseHeader(const uint8_t* header, uint64_t packSize) {
    std::memcpy(m_header, header, ovr::kHeaderSize);
    m_packSize = packSize;
    // Keeps the unsigned subtraction below from wrapping on a short pack.
    if (packSize < ovr::kHeaderSize) return false;
    // The directory must lie inside the pack.
    return static_cast<uint64_t>(StoredRecords()) * ovr::kRecordSize <= packSize - ovr::kHeaderSize;
}

bool PackFileReader::ParseDirectory(const uint8_t* directory, size_t bytes) {
    const uint32_t stored = StoredRecords();
    if (bytes < static_cast<size_t>(stored) * ovr::kRecordSize) return false;
    m_directory.resize(stored);
    for (uint32_t i = 0; i < stored; ++i) {
        const uint8_t* r = directory + static_cast<size_t>(i) * ovr::kRecordSize;
        OvrPackRecord& rec = m_directory[i];
        rec.hashRs = plat::LoadLe32(r + ovr::kRecordRs);
        rec.hashJs = plat::LoadLe32(r + ovr::kRecordJs);
        rec.hashX31 = plat::LoadLe32(r + ovr::kRecordX31);
        rec.offset = plat::LoadLe32(r + ovr::kRecordOffset);
        rec.size = plat::LoadLe32(r + ovr::kRecordSize32);
        rec.type = plat::LoadLe32(r + ovr::kRecordType);
        rec.spare[0] = plat::LoadLe32(r + 24);
        rec.spare[1] = plat::LoadLe32(r + 28);
    }
    const uint32_t claimed = plat::LoadLe32(m_header + ovr::kEntryCount);
    // The directory holds `stored` elements, so the smaller count keeps each walked index inside
    // it: 10 claimed with 8 stored gives 8.
    m_count = claimed < stored ? claimed : stored;
    m_cursor = 0;
    return true;
}

bool PackFileReader::EntryFits(const OvrPackRecord& record) const {
    // Summed in 64 bits: offset 0xFFFFFFF0 with size 0x20 gives 0x100000010, where 32 bits would
    // wrap to 0x10 and seem to fit.
    return static_cast<uint64_t>(record.offset) + record.size <= m_packSize;
}

bool PackFileReader::Readable(uint32_t index) const {
    return IsOpen() && index < m_count && EntryFits(m_directory[index]);
}

// Steps before it looks, so after Rewind record 0 is seen only through Current, and a filtering
// caller has to test its type separately. When no later record matches, the cursor is left on the
// last record.
bool PackFileReader::Next(uint32_t typeFilter) {
    if (m_count == 0 || m_cursor + 1 >= m_count) return false;
    ++m_cursor;
    if (typeFilter == 0) return true;
    while (m_directory[m_cursor].type != typeFilter) {
        if (m_cursor + 1 >= m_count) return false;
        ++m_cursor;
    }
    return true;
}

OvrPackRecord PackFileReader::Current() const { return m_cursor < m_count ? m_directory[m_cursor] : OvrPackRecord{}; }

void PackFileReader::Close() {
    m_directory.clear();
    m_directory.shrink_to_fit();
    m_count = 0;
    m_cursor = 0;
    std::memset(m_header, 0, sizeof m_header);
}

bool PackFileReader::ReadEntry(uint32_t index, uint8_t* buffer, uint32_t bufferSize) {
    // Readable comes first because the size test indexes the directory.
    if (!Readable(index) || !buffer || bufferSize < m_directory[index].size) return false;
    std::FILE* f = OpenResourceStream(m_path.c_str());
    if (!f) return false;
    // A failed read may already have written part of the buffer, so its contents count only on
    // true.
    const bool ok = ReadAt(f, m_directory[index].offset, buffer, m_directory[index].size);
    std::fclose(f);
    return ok;
}

uint8_t* PackFileReader::ReadEntryAlloc(uint32_t index) {
    if (!Readable(index)) return nullptr;
    const OvrPackRecord& rec = m_directory[index];
    // Widened before adding the terminator's byte, so the largest 32-bit size does not wrap to 0.
    auto* buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(rec.size) + 1));
    if (!buffer) return nullptr;
    buffer[rec.size] = 0;
    // A virtual call, so a memory reader inherits this method and copies from its block instead of
    // opening a file.
    if (!ReadEntry(index, buffer, rec.size)) {
        std::free(buffer);
        return nullptr;
    }
    return buffer;
}

PackMemoryReader::PackMemoryReader(const uint8_t* block, size_t size) {
    if (!block || size < ovr::kHeaderSize) return;
    if (!ParseHeader(block, size) || !ParseDirectory(block + ovr::kHeaderSize, size - ovr::kHeaderSize)) {
        Close();
        return;
    }
    // Set last because IsOpen tests it; a block that fails to parse leaves the reader closed.
    m_block = block;
}

bool PackMemoryReader::ReadEntry(uint32_t index, uint8_t* buffer, uint32_t bufferSize) {
    if (!Readable(index) || !buffer || bufferSize < m_directory[index].size) return false;
    std::memcpy(buffer, m_block + m_directory[index].offset, m_directory[index].size);
    return true;
}
