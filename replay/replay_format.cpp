/*
 * Converts replay files to and from one flat in-memory image, made of the raw header followed by
 * the uncompressed body, so an offset means the same when writing and reading. ReplayWriter grows
 * that image block by block, patching header words as it goes, and Finish compresses what lies
 * behind the header. ReplayImage::Load reverses this and checks sizes, counts and offsets before
 * its accessors hand out views into the image. Both sides take field positions from the layout of
 * the chosen kind, and the body order is fixed: table block, player blocks, records, then the
 * optional snapshot.
 */
#include "replay/replay_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/compression.h"
#include "platform/bytes.h"
#include "platform/files.h"

namespace {

constexpr const char* kOtherGameText = "游戏类型不符，请选择本游戏的Replay";
// Takes four ints, the program's major and minor first and the file's second; the snprintf call in
// Load must pass them in this order.
constexpr const char* kVersionText = "当前游戏版本:%d,%d，录像版本:%d,%d,可能出现无法预料的观看错误!";
constexpr uint64_t kZlibMaxRatio = 1032;
constexpr const char* kDamagedText = "录像文件已损坏，无法播放!";

bool IsTableChair(int32_t chair) { return chair >= 0 && chair < static_cast<int32_t>(kReplayMaxPlayers); }

// A name that fills its whole field has no NUL, so the scan also stops at width.
std::string FieldText(const uint8_t* field, size_t width) {
    size_t n = 0;
    while (n < width && field[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(field), n);
}

void PutText(std::vector<uint8_t>& image, size_t at, size_t width, const std::string& text) {
    // Leaves at least one NUL inside the field.
    const size_t n = std::min(text.size(), width - 1);
    std::memcpy(image.data() + at, text.data(), n);
}

}  // namespace

const char* const kReplayTooLargeText = "录像文件过大，无法播放!";

std::string ReplayOpenFailureText(const std::string& path, const std::string& error) {
    if (error == plat::kFileTooLarge) return kReplayTooLargeText;
    // An error that matches none of the named ones gets the last, general text.
    const char* why = error == plat::kFileMissing       ? "文件不存在。"
                      : error == plat::kFileNotReadable ? "没有读取这个文件的权限。"
                      : error == plat::kFileNotRegular  ? "这不是一个文件。"
                                                        : "无法读取这个文件。";
    return "录像文件" + path + " 打开失败：" + why;
}

const ReplayLayout& LayoutOf(ReplayKind kind) {
    return kind == ReplayKind::Match ? kMatchReplayLayout : kTableReplayLayout;
}

// The decimal fields keep dates in numeric order: 2024, 3, 5 gives 20240305.
int32_t PackReplayDate(int year, int month, int day) { return year * 10000 + month * 100 + day; }
// Leading zeros drop out: 9:07:05 gives 90705.
int32_t PackReplayTime(int hour, int minute, int second) { return hour * 10000 + minute * 100 + second; }

// ---- reading ----

void ReplayImage::Clear() {
    m_image.clear();
    m_records.clear();
    m_snapshot = ReplayRecordView{};
    m_players = 0;
}

bool DetectReplayKind(const uint8_t* file, size_t size, const std::string& appName, ReplayKind* kind) {
    // An empty name must not reach the comparison: a table file has a NUL at offset 5, so the
    // match layout would read an empty name there and match it.
    if (!file || appName.empty()) return false;
    for (ReplayKind k : {ReplayKind::Table, ReplayKind::Match}) {
        const ReplayLayout& L = LayoutOf(k);
        // The size test comes first, which keeps the magic and name reads inside the buffer. Only
        // the five letters are compared, since just the table layout has a NUL after them.
        if (size < L.headerBytes || std::memcmp(file, kReplayMagic, 5) != 0) continue;
        if (FieldText(file + L.nameAt, L.nameBytes) != appName) continue;
        if (kind) *kind = k;
        return true;
    }
    return false;
}

ReplayRefusal ReplayImage::Load(ReplayKind kind, const uint8_t* file, size_t size, const std::string& appName,
                                int major, int minor, std::string* error, std::string* warning) {
    Clear();
    m_kind = kind;
    const ReplayLayout& L = LayoutOf(kind);
    // Each refusal clears what was loaded so far, so a failure late in the record walk still
    // leaves an empty image.
    auto refuse = [&](ReplayRefusal why, const char* text) {
        Clear();
        if (error) *error = text;
        return why;
    };
    if (!file || size < L.headerBytes) return refuse(ReplayRefusal::Damaged, kDamagedText);
    if (FieldText(file + L.nameAt, L.nameBytes) != appName) return refuse(ReplayRefusal::OtherGame, kOtherGameText);
    const int fileMajor = static_cast<int32_t>(plat::LoadLe32(file + L.majorAt));
    const int fileMinor = static_cast<int32_t>(plat::LoadLe32(file + L.minorAt));
    // The warning is written only after the name has matched, and a later refusal leaves it set,
    // so the return value decides whether it matters.
    if (warning) {
        warning->clear();
        if (fileMajor != major || fileMinor != minor) {
            char text[256];
            std::snprintf(text, sizeof text, kVersionText, major, minor, fileMajor, fileMinor);
            *warning = text;
        }
    }
    const uint32_t bodySize = plat::LoadLe32(file + L.bodySizeAt);
    // zlib packs at most about 1032 bytes into one: a stated size beyond that is not this stream's.
    const uint64_t packed = size - L.headerBytes;
    // The body must at least hold the table block, whose words are read below. The ratio test runs
    // before the size cap and so picks the reason: 5 MB claimed by 100 packed bytes is Damaged (at
    // most 103264 fit), while the same claim with 6000 packed bytes is TooLarge.
    if (bodySize < L.tableBlockBytes || bodySize > packed * kZlibMaxRatio + 64)
        return refuse(ReplayRefusal::Damaged, kDamagedText);
    if (bodySize > kReplayMaxBodyBytes) return refuse(ReplayRefusal::TooLarge, kReplayTooLargeText);
    // The own chair picks the seats the board turns around: it must be one of a table's.
    if (!IsTableChair(static_cast<int32_t>(plat::LoadLe32(file + L.chairAt))))
        return refuse(ReplayRefusal::Damaged, kDamagedText);
    std::vector<uint8_t> body;
    if (!UncompressBuffer(bodySize, file + L.headerBytes, size - L.headerBytes, body))
        return refuse(ReplayRefusal::Damaged, kDamagedText);
    // Once the image is non-empty, Word and PlayerBlock answer, and the checks below use them. It
    // must not change after the walk, because the record views point into it.
    m_image.assign(file, file + L.headerBytes);
    m_image.insert(m_image.end(), body.begin(), body.end());

    const plat::ByteReader image(m_image.data(), m_image.size());
    m_players = plat::LoadLe32(m_image.data() + L.headerBytes + L.playerCountAt);
    // FirstRecordOffset multiplies by this count, so it is bounded before any offset is derived
    // from it.
    if (m_players > kReplayMaxPlayers) return refuse(ReplayRefusal::Damaged, kDamagedText);
    if (static_cast<int32_t>(plat::LoadLe32(m_image.data() + L.headerBytes + L.tableNoAt)) < 0)
        return refuse(ReplayRefusal::Damaged, kDamagedText);
    const size_t first = FirstRecordOffset();
    // Proves that all player blocks are present before their chairs are read, and keeps the
    // subtraction in the count check below from wrapping.
    if (!image.Has(0, first)) return refuse(ReplayRefusal::Damaged, kDamagedText);
    // The chair offset belongs to the table layout's player block only.
    if (kind == ReplayKind::Table)
        for (uint32_t i = 0; i < m_players; ++i) {
            const auto chair = static_cast<int32_t>(plat::LoadLe32(PlayerBlock(i) + kReplayPlayerChairAt));
            if (chair != -1 && !IsTableChair(chair)) return refuse(ReplayRefusal::Damaged, kDamagedText);
        }

    const uint32_t count = Word(L.countAt);
    // Every record takes at least its head: a count the body cannot hold is refused before the walk.
    if (count > (m_image.size() - first) / kReplayRecordHeadBytes) return refuse(ReplayRefusal::Damaged, kDamagedText);
    if (count > kReplayMaxRecords) return refuse(ReplayRefusal::TooLarge, kReplayTooLargeText);
    auto readRecord = [&](size_t at, ReplayRecordView* out) {
        // The head is checked before its length word is read, then the data against that length.
        // The words are time, id and length.
        if (!image.Has(at, kReplayRecordHeadBytes)) return false;
        const uint32_t length = plat::LoadLe32(m_image.data() + at + 8);
        if (!image.Has(at + kReplayRecordHeadBytes, length)) return false;
        out->timeMs = plat::LoadLe32(m_image.data() + at);
        out->id = plat::LoadLe32(m_image.data() + at + 4);
        out->length = length;
        out->data = m_image.data() + at + kReplayRecordHeadBytes;
        out->offset = at;
        return true;
    };
    m_records.reserve(count);
    size_t at = first;
    for (uint32_t i = 0; i < count; ++i) {
        ReplayRecordView r;
        if (!readRecord(at, &r)) return refuse(ReplayRefusal::Damaged, kDamagedText);
        m_records.push_back(r);
        // A record at 1092 with 20 data bytes puts the next head at 1124.
        at += kReplayRecordHeadBytes + r.length;
    }
    const uint32_t snapshotAt = Word(L.snapshotAt);
    if (snapshotAt != kReplayNoSnapshot) {
        // The snapshot is not part of the count, so it gets its own check: it may not start inside
        // the header or blocks, and its head and data must fit.
        if (snapshotAt < first || !readRecord(snapshotAt, &m_snapshot))
            return refuse(ReplayRefusal::Damaged, kDamagedText);
    }
    return ReplayRefusal::None;
}

uint32_t ReplayImage::Word(size_t offset) const {
    // Comparing by subtraction avoids the wrap that offset + 4 could have with a huge offset.
    if (offset > m_image.size() || m_image.size() - offset < 4) return 0;
    return plat::LoadLe32(m_image.data() + offset);
}

uint32_t ReplayImage::Duration() const { return Word(LayoutOf(m_kind).durationAt); }
int32_t ReplayImage::UserId() const { return static_cast<int32_t>(Word(LayoutOf(m_kind).userIdAt)); }
int32_t ReplayImage::Chair() const { return static_cast<int32_t>(Word(LayoutOf(m_kind).chairAt)); }
int ReplayImage::Major() const { return static_cast<int32_t>(Word(LayoutOf(m_kind).majorAt)); }
int ReplayImage::Minor() const { return static_cast<int32_t>(Word(LayoutOf(m_kind).minorAt)); }

const uint8_t* ReplayImage::TableBlock() const {
    return IsLoaded() ? m_image.data() + LayoutOf(m_kind).headerBytes : nullptr;
}

const uint8_t* ReplayImage::PlayerBlock(uint32_t index) const {
    if (!IsLoaded() || index >= m_players) return nullptr;
    const ReplayLayout& L = LayoutOf(m_kind);
    return m_image.data() + L.headerBytes + L.tableBlockBytes + L.playerBlockBytes * index;
}

// Four players give 108 + 216 + 4 * 192 = 1092 in a table file and 172 + 252 + 4 * 180 = 1144 in a
// match file.
size_t ReplayImage::FirstRecordOffset() const {
    const ReplayLayout& L = LayoutOf(m_kind);
    return L.headerBytes + L.tableBlockBytes + L.playerBlockBytes * m_players;
}

ReplayRecordView ReplayImage::Record(uint32_t index) const {
    // An index past the end yields an empty view with null data.
    return index < m_records.size() ? m_records[index] : ReplayRecordView{};
}

// ---- writing ----

void ReplayWriter::PutWord(size_t offset, uint32_t value) {
    if (offset + 4 <= m_image.size()) plat::StoreLe32(m_image.data() + offset, value);
}

void ReplayWriter::Start(ReplayKind kind, const ReplayHeaderFields& f) {
    m_kind = kind;
    const ReplayLayout& L = LayoutOf(kind);
    // Drops any earlier recording. Duration, end date, end time and body size stay 0 until records
    // arrive or Finish fills them.
    m_image.assign(L.headerBytes, 0);
    // The table file keeps the magic's NUL; the match file's name follows the five letters at once.
    std::memcpy(m_image.data(), kReplayMagic, 5);
    PutText(m_image, L.nameAt, L.nameBytes, f.appName);
    // Offset 16 holds the major version in the match layout, so the game id goes into table files
    // only.
    if (kind == ReplayKind::Table) PutWord(kReplayGameIdAt, static_cast<uint32_t>(f.gameId));
    PutWord(L.majorAt, static_cast<uint32_t>(f.major));
    PutWord(L.minorAt, static_cast<uint32_t>(f.minor));
    PutWord(L.countAt, 0);
    // Zero would not mean "no snapshot": the reader would take it as an offset before the first
    // record and refuse the file.
    PutWord(L.snapshotAt, kReplayNoSnapshot);
    PutWord(L.userIdAt, static_cast<uint32_t>(f.userId));
    PutWord(L.chairAt, static_cast<uint32_t>(f.chair));
    PutWord(L.startDateAt, static_cast<uint32_t>(f.startDate));
    PutWord(L.startTimeAt, static_cast<uint32_t>(f.startTime));
    // In a table header these offsets would cover the chair and the dates, and the match id would
    // lie past its 108 bytes.
    if (kind == ReplayKind::Match) {
        PutText(m_image, kReplayMatchNameAt, kReplayMatchNameBytes, f.matchName);
        PutWord(kReplayMatchIdAt, static_cast<uint32_t>(f.matchId));
    }
}

void ReplayWriter::AppendTableBlock(const uint8_t* block, size_t length) {
    const size_t n = LayoutOf(m_kind).tableBlockBytes;
    const size_t at = m_image.size();
    // A null or short block still takes its full length in zeros, because the reader finds later
    // blocks and records by fixed block sizes.
    m_image.resize(at + n, 0);
    if (block) std::memcpy(m_image.data() + at, block, std::min(n, length));
}

void ReplayWriter::AppendPlayerBlock(const uint8_t* block, size_t length) {
    const size_t n = LayoutOf(m_kind).playerBlockBytes;
    const size_t at = m_image.size();
    m_image.resize(at + n, 0);
    if (block) std::memcpy(m_image.data() + at, block, std::min(n, length));
}

// The count lives only in the image's header, so it cannot drift from what the file will say.
uint32_t ReplayWriter::RecordCount() const {
    const size_t at = LayoutOf(m_kind).countAt;
    return at + 4 <= m_image.size() ? plat::LoadLe32(m_image.data() + at) : 0;
}

void ReplayWriter::AppendRecord(uint32_t timeMs, uint32_t id, const uint8_t* data, uint32_t length) {
    if (!IsStarted()) return;
    const ReplayLayout& L = LayoutOf(m_kind);
    // What the reader would refuse is not written: a record past the caps is left out, and room
    // is kept for the snapshot that may follow.
    const uint64_t body = m_image.size() - L.headerBytes + kReplayRecordHeadBytes + (data ? length : 0);
    // With 64 KB held back, records stop once the body would pass 4194304 - 65536 = 4128768 bytes.
    if (RecordCount() >= kReplayMaxRecords || body + kReplaySnapshotRoom > kReplayMaxBodyBytes) return;
    PutWord(L.countAt, RecordCount() + 1);
    // The duration is therefore the time of the last record kept, not of one left out.
    PutWord(L.durationAt, timeMs);
    uint8_t head[kReplayRecordHeadBytes];
    plat::StoreLe32(head, timeMs);
    plat::StoreLe32(head + 4, id);
    // Null data is stored with length 0 whatever the caller passed; otherwise the reader would
    // skip bytes that were never written.
    plat::StoreLe32(head + 8, data ? length : 0);
    m_image.insert(m_image.end(), head, head + sizeof head);
    if (data && length) m_image.insert(m_image.end(), data, data + length);
}

// Call it after the last AppendRecord: the snapshot is not counted, so a record added behind it
// would put the reader's walk out of step.
void ReplayWriter::AppendSnapshot(const uint8_t* record, size_t length) {
    if (!IsStarted() || !record || length < kReplayRecordHeadBytes) return;
    if (m_image.size() - LayoutOf(m_kind).headerBytes + length > kReplayMaxBodyBytes) return;
    // Taken before the insert, while the image size is still the offset where the snapshot's head
    // will start.
    PutWord(LayoutOf(m_kind).snapshotAt, static_cast<uint32_t>(m_image.size()));
    m_image.insert(m_image.end(), record, record + length);
}

std::vector<uint8_t> ReplayWriter::Finish(int32_t endDate, int32_t endTime) {
    if (!IsStarted()) return {};
    const ReplayLayout& L = LayoutOf(m_kind);
    PutWord(L.endDateAt, static_cast<uint32_t>(endDate));
    PutWord(L.endTimeAt, static_cast<uint32_t>(endTime));
    const size_t body = m_image.size() - L.headerBytes;
    // This is the unpacked size, which Load needs to inflate the body.
    PutWord(L.bodySizeAt, static_cast<uint32_t>(body));
    const std::vector<uint8_t> packed = CompressBuffer(m_image.data() + L.headerBytes, body);
    if (packed.empty()) return {};
    // The header is copied only after its last words are patched. The image itself stays as it is
    // until Clear or Start.
    std::vector<uint8_t> file(m_image.begin(), m_image.begin() + static_cast<std::ptrdiff_t>(L.headerBytes));
    file.insert(file.end(), packed.begin(), packed.end());
    return file;
}
