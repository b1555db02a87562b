// The ".lmrep" replay file: an uncompressed header, then the body (table block, one block per
// chair or match player, the timed notification records and an optional snapshot record)
// compressed with zlib. Two layouts share it: the table file and the match file. The reader
// takes the header and the inflated body as one image and checks every count, offset and length
// against it before anything is played; the writer builds the same image and the file bytes.
// No engine or application code here: the stand-ins and the fuzz target use it as it is.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class ReplayKind { Table, Match };

// Where each layout keeps its header fields and how long its blocks are.
struct ReplayLayout {
    size_t headerBytes;
    size_t nameAt, nameBytes;
    size_t majorAt, minorAt;
    size_t countAt, durationAt, snapshotAt, bodySizeAt, userIdAt, chairAt;
    size_t startDateAt, startTimeAt, endDateAt, endTimeAt;
    size_t tableBlockBytes, playerBlockBytes;
    size_t playerCountAt;  // in the table block
    size_t tableNoAt;      // in the table block
};

inline constexpr ReplayLayout kTableReplayLayout{108, 6,  10, 20, 24, 52,  56,  60, 64, 68,
                                                 72,  76, 80, 84, 88, 216, 192, 8,  4};
inline constexpr ReplayLayout kMatchReplayLayout{172, 5,   11,  16,  20,  48,  52,  56, 60, 64,
                                                 68,  136, 140, 144, 148, 252, 180, 12, 8};
const ReplayLayout& LayoutOf(ReplayKind kind);

constexpr const char* kReplayExtension = ".lmrep";
constexpr const char* kReplayMagic = "LmRep";
constexpr size_t kReplayRecordHeadBytes = 12;
constexpr uint32_t kReplayNoSnapshot = 0xFFFFFFFFu;
// More chairs or match players than any table of the platform seats: the file is damaged.
constexpr uint32_t kReplayMaxPlayers = 8;
// The most a file may inflate to and the most records it may hold. A recorded round takes about
// 30 KB and 200 records; a file beyond either is refused before it is inflated or walked, so a
// small hostile file cannot hold the client.
constexpr uint32_t kReplayMaxBodyBytes = 4u << 20;
constexpr uint32_t kReplayMaxRecords = 16384;
// The largest file read: the header and a body of kReplayMaxBodyBytes stored without packing.
constexpr uint64_t kReplayMaxFileBytes = uint64_t{kReplayMaxBodyBytes} + (64u << 10);
// Body bytes the writer keeps free for the snapshot record after the last record.
constexpr uint32_t kReplaySnapshotRoom = 64u << 10;
// Offset of the chair word in a table file's player block.
constexpr size_t kReplayPlayerChairAt = 12;
// Header offsets of the fields only one layout has.
constexpr size_t kReplayGameIdAt = 16;     // table file
constexpr size_t kReplayMatchNameAt = 72;  // match file, 64 bytes
constexpr size_t kReplayMatchNameBytes = 64;
constexpr size_t kReplayMatchIdAt = 152;  // match file

// year * 10000 + month * 100 + day, and hour * 10000 + minute * 100 + second.
int32_t PackReplayDate(int year, int month, int day);
int32_t PackReplayTime(int hour, int minute, int second);

// One notification of the image: its time, id and data (inside the image).
struct ReplayRecordView {
    uint32_t timeMs = 0;
    uint32_t id = 0;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    size_t offset = 0;  // image offset of the record head
};

// The layout whose header names appName after the magic; false when neither does (another game's
// file or no replay at all). The two layouts keep the name one byte apart.
bool DetectReplayKind(const uint8_t* file, size_t size, const std::string& appName, ReplayKind* kind);

// Why a file was refused.
enum class ReplayRefusal { None, OtherGame, Damaged, TooLarge };
// The user's text for a file larger than the reader takes (GBK).
extern const char* const kReplayTooLargeText;
// The user's text for a replay file at path that could not be read, with the reason the file
// layer gave (plat::ReadWholeFile's error), in GBK.
std::string ReplayOpenFailureText(const std::string& path, const std::string& error);

// A loaded and checked image. Every accessor answers within the image.
class ReplayImage {
public:
    // Checks and inflates the file. Refused: the image stays empty and error says why (GBK
    // text for the user). A version other than the program's loads with a warning text. The own
    // chair of the header and the chair word of each table file's player block must name a
    // chair of a table (a player block's may be -1, no chair); a body over kReplayMaxBodyBytes or
    // a count over kReplayMaxRecords is TooLarge. A table number below 0 (no table) is damaged:
    // a round is recorded at a table.
    ReplayRefusal Load(ReplayKind kind, const uint8_t* file, size_t size, const std::string& appName, int major,
                       int minor, std::string* error, std::string* warning);
    void Clear();

    bool IsLoaded() const { return !m_image.empty(); }
    ReplayKind Kind() const { return m_kind; }
    const std::vector<uint8_t>& Bytes() const { return m_image; }
    uint32_t Word(size_t offset) const;  // 0 past the image

    uint32_t RecordCount() const { return static_cast<uint32_t>(m_records.size()); }
    uint32_t Duration() const;
    int32_t UserId() const;
    int32_t Chair() const;
    int Major() const;
    int Minor() const;
    uint32_t PlayerCount() const { return m_players; }
    const uint8_t* TableBlock() const;
    // Null when index is not below the player count.
    const uint8_t* PlayerBlock(uint32_t index) const;
    size_t FirstRecordOffset() const;
    ReplayRecordView Record(uint32_t index) const;  // index below RecordCount()
    bool HasSnapshot() const { return m_snapshot.data != nullptr; }
    const ReplayRecordView& Snapshot() const { return m_snapshot; }

private:
    ReplayKind m_kind = ReplayKind::Table;
    std::vector<uint8_t> m_image;
    std::vector<ReplayRecordView> m_records;
    ReplayRecordView m_snapshot;
    uint32_t m_players = 0;
};

// What the writer puts into a new header.
struct ReplayHeaderFields {
    std::string appName;
    int32_t gameId = 0;  // table file
    int32_t major = 0, minor = 0;
    int32_t userId = 0, chair = 0;
    int32_t startDate = 0, startTime = 0;
    std::string matchName;  // match file
    int32_t matchId = 0;    // match file
};

// Builds an image as a recording grows, then the file bytes.
class ReplayWriter {
public:
    void Start(ReplayKind kind, const ReplayHeaderFields& fields);
    bool IsStarted() const { return !m_image.empty(); }
    ReplayKind Kind() const { return m_kind; }
    // Blocks are cut or zero-filled to the layout's block length.
    void AppendTableBlock(const uint8_t* block, size_t length);
    void AppendPlayerBlock(const uint8_t* block, size_t length);
    // Records that would take the count past kReplayMaxRecords, or the body past
    // kReplayMaxBodyBytes less kReplaySnapshotRoom, are left out: the file stays readable.
    void AppendRecord(uint32_t timeMs, uint32_t id, const uint8_t* data, uint32_t length);
    // A whole record (12-byte head and data), kept after the last record; left out when the body
    // would pass kReplayMaxBodyBytes.
    void AppendSnapshot(const uint8_t* record, size_t length);
    // The header with end date, end time and body size, then the compressed body. Empty when
    // zlib fails or nothing was started.
    std::vector<uint8_t> Finish(int32_t endDate, int32_t endTime);
    void Clear() { m_image.clear(); }
    const std::vector<uint8_t>& Image() const { return m_image; }
    uint32_t RecordCount() const;

private:
    void PutWord(size_t offset, uint32_t value);
    ReplayKind m_kind = ReplayKind::Table;
    std::vector<uint8_t> m_image;
};
