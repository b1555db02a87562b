// Readers of ".ovr" resource packs: a 176-byte header, a directory of 32-byte records found by
// the NameKey of each resource's key text, then the resources' bytes. Packs are only read.
// A reader lives for one load on the UI thread. Every record's place is checked against the
// pack before its bytes are read; records beyond those stored are never walked.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
#include "engine/kernel/name_key.h"

namespace ovr {
constexpr size_t kHeaderSize = 176;
constexpr size_t kEntryCount = 100;   // u32 N: entries the pack claims
constexpr size_t kRecordCount = 104;  // u32 R: directory records stored
constexpr size_t kRecordSize = 32;
constexpr size_t kRecordRs = 0;  // u32 hashes of the key text (NameKey)
constexpr size_t kRecordJs = 4;
constexpr size_t kRecordX31 = 8;
constexpr size_t kRecordOffset = 12;  // u32 from the start of the pack
constexpr size_t kRecordSize32 = 16;  // u32 data size
constexpr size_t kRecordType = 20;    // u32 HashNameRs of the lower-case extension with its dot
}  // namespace ovr

struct OvrPackRecord {
    uint32_t hashRs = 0;
    uint32_t hashJs = 0;
    uint32_t hashX31 = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t type = 0;
    uint32_t spare[2] = {0, 0};

    NameKey Key() const { return NameKey{hashRs, hashJs, hashX31}; }
};

// Opens a file given by an engine path (Windows-style, GBK, relative to the program folder)
// for reading in binary; null when it is missing or not a regular file.
std::FILE* OpenResourceStream(const char* path);

class PackFileReader {
public:
    // Reads the header and the directory; the reader stays closed when the file cannot be
    // opened, is shorter than its header, or its directory runs past the end.
    explicit PackFileReader(const char* path);
    PackFileReader(const PackFileReader&) = delete;
    PackFileReader& operator=(const PackFileReader&) = delete;
    virtual ~PackFileReader();

    // Copies record `index`'s bytes into the buffer. False for an index beyond the records,
    // a buffer smaller than the entry, an entry outside the pack, or a failed read.
    virtual bool ReadEntry(uint32_t index, uint8_t* buffer, uint32_t bufferSize);
    // The entry's bytes in a new std::malloc buffer of size + 1 bytes (a 0 after the data),
    // which the caller frees with std::free; null on the same failures.
    virtual uint8_t* ReadEntryAlloc(uint32_t index);
    virtual bool IsOpen() const { return !m_path.empty(); }
    // The pack's engine path as opened ('/' turned into '\'); empty for closed or in-memory packs.
    const std::string& GetPath() const { return m_path; }

    void Rewind() { m_cursor = 0; }
    // Moves to the next record, of the given type when the filter is not 0; false at the end.
    bool Next(uint32_t typeFilter);
    // The record under the cursor (all zero when there is none).
    OvrPackRecord Current() const;
    void Close();

    // Records that can be walked: the smaller of the claimed and the stored count.
    uint32_t GetRecordCount() const { return m_count; }
    uint64_t GetPackSize() const { return m_packSize; }
    // The record's bytes lie inside the pack.
    bool EntryFits(const OvrPackRecord& record) const;

protected:
    PackFileReader() = default;
    // Takes the header and the directory from the first bytes of a pack of packSize bytes.
    bool ParseHeader(const uint8_t* header, uint64_t packSize);
    bool ParseDirectory(const uint8_t* directory, size_t bytes);
    uint32_t StoredRecords() const;
    bool Readable(uint32_t index) const;

    std::vector<OvrPackRecord> m_directory;
    uint8_t m_header[ovr::kHeaderSize] = {};
    std::string m_path;  // as kept after opening, '/' turned into '\'; empty while closed
    uint32_t m_count = 0;
    uint32_t m_cursor = 0;
    uint64_t m_packSize = 0;
};

// A pack already in memory; the caller keeps the block alive while the reader lives.
class PackMemoryReader : public PackFileReader {
public:
    PackMemoryReader(const uint8_t* block, size_t size);
    ~PackMemoryReader() override = default;

    bool ReadEntry(uint32_t index, uint8_t* buffer, uint32_t bufferSize) override;
    bool IsOpen() const override { return m_block != nullptr; }

private:
    const uint8_t* m_block = nullptr;
};
