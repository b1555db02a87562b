// The replay file: what the writer puts where, and what the reader refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/compression.h"
#include "platform/bytes.h"
#include "replay/game_replay.h"
#include "replay/replay_format.h"

namespace {

// Reads one header or body word as the file stores it, low byte first, so the expected numbers
// hold whatever the byte order of the machine. The caller keeps at + 4 within the vector; nothing
// here checks it.
uint32_t WordOf(const std::vector<uint8_t>& b, size_t at) { return plat::LoadLe32(b.data() + at); }

// Distinct values for the header words, so a word written at the wrong offset shows up in the
// round-trip tests. Dates and times are packed as decimal digits: 2010-05-01 becomes 20100501 and
// 14:05:09 becomes 140509. The game id is looked for in the table layout only, the match name and
// id in the match layout only.
ReplayHeaderFields Fields() {
    ReplayHeaderFields f;
    f.appName = "kwzp";
    f.gameId = 77;
    f.major = 3;
    f.minor = 1;
    f.userId = 1001;
    f.chair = 2;
    f.startDate = PackReplayDate(2010, 5, 1);
    f.startTime = PackReplayTime(14, 5, 9);
    f.matchName = "M";
    f.matchId = 4242;
    return f;
}

// One record as handed to the writer; in the image it becomes a 12-byte head (time, id, data
// length) followed by the data.
struct FormatRec {
    uint32_t time, id;
    std::vector<uint8_t> data;
};

// The data lengths 40, 0, 3, 7 and 16 cover a record without data and odd sizes, after which the
// next head starts off a four-byte boundary. With five heads the records take 60 + 66 = 126 bytes,
// so in a four-player table file they run from 1092 to 1218. Changing the list moves these offsets
// and the counts the tests below rely on.
const std::vector<FormatRec> kFormatRecords = {
    {0, 211040, std::vector<uint8_t>(40, 0x11)},     {0, 222170, {}}, {1500, 229160, {1, 2, 3}},
    {900, 211200, std::vector<uint8_t>(7, 0x22)},  // earlier than the one before: kept as it is
    {26000, 211080, std::vector<uint8_t>(16, 0x33)},
};

// A file of the layout with 4 players, the records above and (optionally) a snapshot.
std::vector<uint8_t> MakeFile(ReplayKind kind, bool snapshot, std::vector<uint8_t>* image = nullptr) {
    // The calls follow the order of the file: header, table block, player blocks, records,
    // snapshot, then Finish with the end date and time.
    ReplayWriter w;
    w.Start(kind, Fields());
    const ReplayLayout& L = LayoutOf(kind);
    std::vector<uint8_t> table(L.tableBlockBytes, 0);
    plat::StoreLe32(table.data() + L.playerCountAt, 4);
    // A marker in the first word, read back through TableBlock() after loading.
    plat::StoreLe32(table.data(), 31);
    w.AppendTableBlock(table.data(), table.size());
    for (int i = 0; i < 4; ++i) {
        // Each player's block is filled with its own byte, 0xA0 to 0xA3, so a block read from the
        // wrong place is noticed.
        std::vector<uint8_t> player(L.playerBlockBytes, static_cast<uint8_t>(0xA0 + i));
        // The filler would read as chair 0xA0A0A0A0, which a table file is refused for, so the
        // real chair is written over it. The match layout loads with the filler left in place.
        if (kind == ReplayKind::Table) plat::StoreLe32(player.data() + kReplayPlayerChairAt, static_cast<uint32_t>(i));
        w.AppendPlayerBlock(player.data(), player.size());
    }
    for (const FormatRec& r : kFormatRecords)
        w.AppendRecord(r.time, r.id, r.data.data(), static_cast<uint32_t>(r.data.size()));
    if (snapshot) {
        // A snapshot is handed over as a whole record, head included: time 0, id 211160 and length
        // 20, then 20 bytes of data, 32 in all. AppendRecord, by contrast, takes the head's values
        // as arguments.
        std::vector<uint8_t> rec(12 + 20, 0x44);
        plat::StoreLe32(rec.data(), 0);
        plat::StoreLe32(rec.data() + 4, 211160);
        plat::StoreLe32(rec.data() + 8, 20);
        w.AppendSnapshot(rec.data(), rec.size());
    }
    std::vector<uint8_t> file = w.Finish(PackReplayDate(2010, 5, 1), PackReplayTime(21, 30, 0));
    // Taken after Finish, since the end date and time are known only then and the round-trip test
    // compares the whole image, header included, with the loaded one.
    if (image) *image = w.Image();
    return file;
}

// Loads as version 3.1 of "kwzp", the name and version in Fields(), so a plain file gives no
// refusal. The texts go to locals when the caller has no use for them.
ReplayRefusal LoadInto(ReplayImage& image, ReplayKind kind, const std::vector<uint8_t>& file,
                       std::string* error = nullptr, std::string* warning = nullptr) {
    std::string e, w;
    return image.Load(kind, file.data(), file.size(), "kwzp", 3, 1, error ? error : &e, warning ? warning : &w);
}

// The file rebuilt from an image whose body was changed (header words taken from the image).
std::vector<uint8_t> Repack(ReplayKind kind, std::vector<uint8_t> image) {
    const ReplayLayout& L = LayoutOf(kind);
    plat::StoreLe32(image.data() + L.bodySizeAt, static_cast<uint32_t>(image.size() - L.headerBytes));
    std::vector<uint8_t> file(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(L.headerBytes));
    const std::vector<uint8_t> body = CompressBuffer(image.data() + L.headerBytes, image.size() - L.headerBytes);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

}  // namespace

TEST(ReplayFormat, TableFileHeaderAndBlocksRoundTrip) {
    std::vector<uint8_t> image;
    const std::vector<uint8_t> file = MakeFile(ReplayKind::Table, true, &image);
    // The header as written.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data())), "LmRep");
    // The table layout's magic is five letters and a NUL, so the name starts at byte 6.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + 6)), "kwzp");
    EXPECT_EQ(WordOf(file, 16), 77u);
    EXPECT_EQ(WordOf(file, 20), 3u);
    EXPECT_EQ(WordOf(file, 24), 1u);
    EXPECT_EQ(WordOf(file, 52), kFormatRecords.size());
    // The duration is the last record's time, which is also the largest here despite the earlier
    // 900.
    EXPECT_EQ(WordOf(file, 56), 26000u);
    // The size of the body before compression: 1250 - 108 = 1142 bytes with the snapshot, not the
    // number of bytes that follow in the file.
    EXPECT_EQ(WordOf(file, 64), image.size() - 108);
    EXPECT_EQ(WordOf(file, 68), 1001u);
    EXPECT_EQ(WordOf(file, 72), 2u);
    EXPECT_EQ(WordOf(file, 76), 20100501u);
    EXPECT_EQ(WordOf(file, 80), 140509u);
    EXPECT_EQ(WordOf(file, 84), 20100501u);
    EXPECT_EQ(WordOf(file, 88), 213000u);

    ReplayImage r;
    ASSERT_EQ(LoadInto(r, ReplayKind::Table, file), ReplayRefusal::None);
    EXPECT_EQ(r.Bytes(), image);
    EXPECT_EQ(r.PlayerCount(), 4u);
    // Header 108, table block 216 and four player blocks of 192: 108 + 216 + 768 = 1092.
    EXPECT_EQ(r.FirstRecordOffset(), 1092u);
    EXPECT_EQ(r.UserId(), 1001);
    EXPECT_EQ(r.Chair(), 2);
    EXPECT_EQ(r.Duration(), 26000u);
    EXPECT_EQ(plat::LoadLe32(r.TableBlock()), 31u);
    EXPECT_EQ(r.PlayerBlock(3)[0], 0xA3);
    // Asking for a block past the player count gives null, not the bytes of the first record.
    EXPECT_EQ(r.PlayerBlock(4), nullptr);
    ASSERT_EQ(r.RecordCount(), kFormatRecords.size());
    for (uint32_t i = 0; i < r.RecordCount(); ++i) {
        SCOPED_TRACE(i);
        const ReplayRecordView v = r.Record(i);
        EXPECT_EQ(v.timeMs, kFormatRecords[i].time);
        EXPECT_EQ(v.id, kFormatRecords[i].id);
        EXPECT_EQ(std::vector<uint8_t>(v.data, v.data + v.length), kFormatRecords[i].data);
    }
    ASSERT_TRUE(r.HasSnapshot());
    EXPECT_EQ(r.Snapshot().id, 211160u);
    EXPECT_EQ(r.Snapshot().length, 20u);
    // The header's snapshot offset counts from the start of the image, header included, here 1092
    // + 126 = 1218.
    EXPECT_EQ(r.Snapshot().offset, WordOf(file, 60));
}

TEST(ReplayFormat, MatchFileHeaderAndBlocksRoundTrip) {
    const std::vector<uint8_t> file = MakeFile(ReplayKind::Match, false);
    // The magic keeps no NUL: the name follows at once.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), 9), "LmRepkwzp");
    // No game id in this layout: the major version stands where a table file keeps the id.
    EXPECT_EQ(WordOf(file, 16), 3u);
    EXPECT_EQ(WordOf(file, 20), 1u);
    EXPECT_EQ(WordOf(file, 48), kFormatRecords.size());
    EXPECT_EQ(WordOf(file, 52), 26000u);
    // A file without a snapshot carries this marker in the offset word, and HasSnapshot() below is
    // false because of it.
    EXPECT_EQ(WordOf(file, 56), kReplayNoSnapshot);
    EXPECT_EQ(WordOf(file, 64), 1001u);
    EXPECT_EQ(WordOf(file, 68), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + 72)), "M");
    EXPECT_EQ(WordOf(file, 136), 20100501u);
    EXPECT_EQ(WordOf(file, 140), 140509u);
    EXPECT_EQ(WordOf(file, 148), 213000u);
    EXPECT_EQ(WordOf(file, 152), 4242u);

    ReplayImage r;
    ASSERT_EQ(LoadInto(r, ReplayKind::Match, file), ReplayRefusal::None);
    EXPECT_EQ(r.FirstRecordOffset(), 1144u);
    EXPECT_EQ(r.RecordCount(), kFormatRecords.size());
    EXPECT_EQ(r.Record(2).id, 229160u);
    EXPECT_FALSE(r.HasSnapshot());
    // A match file is not a table file: its name sits one byte earlier.
    ReplayImage t;
    // At byte 6 this file reads "wzp", so the name check turns it away as another game's file
    // before its blocks are judged as damaged.
    EXPECT_EQ(LoadInto(t, ReplayKind::Table, file), ReplayRefusal::OtherGame);
}

// A replay opened on its own (not from a running match) finds its layout in its header.
TEST(ReplayFormat, TheHeaderTellsATableFileFromAMatchFile) {
    // Starts as the other kind, and the match file goes first, so each of the two calls has to
    // write its answer for the test to pass.
    ReplayKind kind = ReplayKind::Table;
    const std::vector<uint8_t> match = MakeFile(ReplayKind::Match, false);
    ASSERT_TRUE(DetectReplayKind(match.data(), match.size(), "kwzp", &kind));
    EXPECT_EQ(kind, ReplayKind::Match);
    const std::vector<uint8_t> table = MakeFile(ReplayKind::Table, true);
    ASSERT_TRUE(DetectReplayKind(table.data(), table.size(), "kwzp", &kind));
    EXPECT_EQ(kind, ReplayKind::Table);
    // Another game's file, a file cut inside the header, and no replay at all name neither.
    EXPECT_FALSE(DetectReplayKind(match.data(), match.size(), "zzmj", &kind));
    EXPECT_FALSE(DetectReplayKind(match.data(), 100, "kwzp", &kind));
    const std::vector<uint8_t> text(200, 'k');
    EXPECT_FALSE(DetectReplayKind(text.data(), text.size(), "kwzp", &kind));
    EXPECT_FALSE(DetectReplayKind(nullptr, 0, "kwzp", &kind));
}

TEST(ReplayFormat, TheSeatComesFromTheHeaderOfEitherLayout) {
    const struct {
        ReplayKind kind;
        bool hasGameId;
    } cases[] = {{ReplayKind::Table, true}, {ReplayKind::Match, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hasGameId ? "table" : "match");
        const std::vector<uint8_t> file = MakeFile(c.kind, false);
        ReplaySeat seat;
        ASSERT_TRUE(ReadReplaySeat(file.data(), file.size(), "kwzp", &seat));
        // The game id exists in the table header only; callers have to look at hasGameId before
        // using gameId.
        EXPECT_EQ(seat.hasGameId, c.hasGameId);
        if (c.hasGameId) {
            EXPECT_EQ(seat.gameId, 77);
        }
        EXPECT_EQ(seat.userId, 1001);
        EXPECT_EQ(seat.chair, 2);
        // Another game's file or one cut inside its header seats nobody.
        ReplaySeat untouched;
        EXPECT_FALSE(ReadReplaySeat(file.data(), file.size(), "zzmj", &untouched));
        EXPECT_FALSE(ReadReplaySeat(file.data(), 100, "kwzp", &untouched));
        EXPECT_FALSE(ReadReplaySeat(nullptr, 0, "kwzp", &untouched));
        // All three refusals leave the seat as it was constructed, so a caller sees user id 0 and
        // not a half-read one.
        EXPECT_EQ(untouched.userId, 0);
    }
}

TEST(ReplayFormat, AnotherGamesFileIsRefusedAndAnOlderVersionWarns) {
    std::vector<uint8_t> file = MakeFile(ReplayKind::Table, false);
    ReplayImage r;
    std::string error, warning;
    std::vector<uint8_t> other = file;
    // Only the four letters of the name change, and the NUL after them stays.
    std::memcpy(other.data() + 6, "zzmj", 4);
    EXPECT_EQ(LoadInto(r, ReplayKind::Table, other, &error), ReplayRefusal::OtherGame);
    EXPECT_EQ(error, "游戏类型不符，请选择本游戏的Replay");
    EXPECT_FALSE(r.IsLoaded());

    plat::StoreLe32(file.data() + 24, 0);  // version 3.0
    // The same image object refused the other game's file just before; a refusal does not stop a
    // later load. A different minor version gives only a warning, and the file is loaded.
    EXPECT_EQ(LoadInto(r, ReplayKind::Table, file, &error, &warning), ReplayRefusal::None);
    EXPECT_EQ(warning, "当前游戏版本:3,1，录像版本:3,0,可能出现无法预料的观看错误!");
    EXPECT_TRUE(r.IsLoaded());
}

TEST(ReplayFormat, DamagedFilesAreRefusedWithAMessage) {
    const ReplayKind kind = ReplayKind::Table;
    std::vector<uint8_t> image;
    const std::vector<uint8_t> good = MakeFile(kind, true, &image);
    // Where the first record's head starts; its length word is at first + 8.
    const size_t first = 1092;
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    // Changes one header word of the finished file. The header is not compressed, so the body
    // stays intact.
    auto header = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> f = good;
        plat::StoreLe32(f.data() + at, v);
        return f;
    };
    // Body words lie inside the compressed stream, so the change is made in the image and the file
    // is packed again. Offsets count from the start of the image: 108 + 8 is the player count in
    // the table block, and 108 + 216 + 192 * i + 12 is player i's chair.
    auto body = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> i = image;
        plat::StoreLe32(i.data() + at, v);
        return Repack(kind, i);
    };
    std::vector<uint8_t> garbage(good.begin(), good.begin() + 108);
    garbage.insert(garbage.end(), 300, 0x5A);
    std::vector<uint8_t> cutBody = image;
    // The cut at 1092 + 12 + 20 also leaves the first record with 20 of the 40 bytes its head
    // states, while the header still counts five records.
    cutBody.resize(first + 12 + 20);  // the second record's head is gone
    // Most cases sit just past a limit. A count of 7 is used because the five records and the
    // snapshot could be walked as six. The length 0xFFFFFFF8 is one that wraps: 1104 plus it is
    // 1096 in 32 bits, which looks to be inside the body. The snapshot's 21 is one byte more than
    // is left. Chairs run from 0 to 7; -1 is refused for the own chair but allowed in a player's
    // block, so there the low case is -2.
    std::vector<Case> cases = {
        {"empty", {}},
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 107)},
        {"no body", std::vector<uint8_t>(good.begin(), good.begin() + 108)},
        {"compressed body cut", std::vector<uint8_t>(good.begin(), good.end() - 5)},
        {"body not zlib", garbage},
        {"body size one short", header(64, WordOf(good, 64) - 1)},
        {"body size one over", header(64, WordOf(good, 64) + 1)},
        {"body size huge", header(64, 0xFFFFFFFFu)},
        {"body size beyond what zlib packs", header(64, static_cast<uint32_t>((good.size() - 108) * 1032 + 100))},
        {"body size below the table block", header(64, 100)},
        {"nine chairs", body(108 + 8, 9)},
        {"chair count negative", body(108 + 8, 0xFFFFFFFFu)},
        {"record count beyond the body", header(52, 7)},
        {"record count huge", header(52, 0x7FFFFFFFu)},
        {"record length past the end", body(first + 8, 1000000)},
        {"record length wraps", body(first + 8, 0xFFFFFFF8u)},
        {"records cut", Repack(kind, cutBody)},
        {"snapshot past the end", header(60, static_cast<uint32_t>(image.size()))},
        {"snapshot head cut", header(60, static_cast<uint32_t>(image.size() - 4))},
        {"snapshot in the header", header(60, 8)},
        {"snapshot length past the end", body(WordOf(good, 60) + 8, 21)},
        {"own chair at the largest word", header(72, 0x7FFFFFFFu)},
        {"own chair at the smallest word", header(72, 0x80000000u)},
        {"own chair -1", header(72, 0xFFFFFFFFu)},
        {"own chair 8", header(72, 8)},
        {"a player's chair at the largest word", body(108 + 216 + 192 * 3 + 12, 0x7FFFFFFFu)},
        {"a player's chair -2", body(108 + 216 + 12, 0xFFFFFFFEu)},
        {"a player's chair 8", body(108 + 216 + 192 + 12, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayImage r;
        std::string error;
        EXPECT_EQ(LoadInto(r, kind, c.file, &error), ReplayRefusal::Damaged);
        EXPECT_EQ(error, "录像文件已损坏，无法播放!");
        EXPECT_FALSE(r.IsLoaded());
        // A refused file leaves no records behind, not even those read before the damage was met.
        EXPECT_EQ(r.RecordCount(), 0u);
    }
    // The unchanged file still loads (the cases above are the faults, not the fixture).
    ReplayImage r;
    EXPECT_EQ(LoadInto(r, kind, good), ReplayRefusal::None);
}

TEST(ReplayFormat, EightPlayersAndNoRecordsLoad) {
    for (ReplayKind kind : {ReplayKind::Table, ReplayKind::Match}) {
        ReplayWriter w;
        w.Start(kind, Fields());
        const ReplayLayout& L = LayoutOf(kind);
        std::vector<uint8_t> table(L.tableBlockBytes, 0);
        plat::StoreLe32(table.data() + L.playerCountAt, 8);
        w.AppendTableBlock(table.data(), table.size());
        // A null block of length 0 still takes a full block in the file; otherwise the load would
        // run out of body. For the table layout the records then start at 108 + 216 + 8 * 192 =
        // 1860.
        for (int i = 0; i < 8; ++i) w.AppendPlayerBlock(nullptr, 0);
        ReplayImage r;
        ASSERT_EQ(LoadInto(r, kind, w.Finish(0, 0)), ReplayRefusal::None);
        EXPECT_EQ(r.PlayerCount(), 8u);
        EXPECT_EQ(r.RecordCount(), 0u);
        EXPECT_EQ(r.FirstRecordOffset(), L.headerBytes + L.tableBlockBytes + 8 * L.playerBlockBytes);
        EXPECT_FALSE(r.HasSnapshot());
    }
}

TEST(ReplayFormat, ChairsOfATableLoad) {
    // Own chairs 0 and 7; a player block without a chair (-1) or with the last one.
    const ReplayKind kind = ReplayKind::Table;
    std::vector<uint8_t> image;
    const std::vector<uint8_t> good = MakeFile(kind, false, &image);
    for (const uint32_t own : {0u, 7u}) {
        std::vector<uint8_t> file = good;
        // The own chair is a header word, so the file is changed directly, without packing it
        // again.
        plat::StoreLe32(file.data() + 72, own);
        ReplayImage r;
        ASSERT_EQ(LoadInto(r, kind, file), ReplayRefusal::None) << own;
        EXPECT_EQ(r.Chair(), static_cast<int32_t>(own));
    }
    for (const uint32_t chair : {0xFFFFFFFFu, 7u}) {
        std::vector<uint8_t> i = image;
        // Player 0's chair, inside the compressed body, hence the change to the image and Repack.
        plat::StoreLe32(i.data() + 108 + 216 + 12, chair);
        ReplayImage r;
        EXPECT_EQ(LoadInto(r, kind, Repack(kind, i)), ReplayRefusal::None) << chair;
    }
    // The match file's own chair is checked as well.
    std::vector<uint8_t> match = MakeFile(ReplayKind::Match, false);
    plat::StoreLe32(match.data() + 68, 0x7FFFFFFFu);
    ReplayImage r;
    EXPECT_EQ(LoadInto(r, ReplayKind::Match, match), ReplayRefusal::Damaged);
}

namespace {

// A table file of four players whose body holds `count` records of `bytes` data bytes each (the
// header's count says so too).
std::vector<uint8_t> FileOfRecords(uint32_t count, uint32_t bytes, uint32_t id = 229160) {
    const ReplayLayout& L = LayoutOf(ReplayKind::Table);
    ReplayWriter w;
    w.Start(ReplayKind::Table, Fields());
    std::vector<uint8_t> table(L.tableBlockBytes, 0);
    plat::StoreLe32(table.data() + L.playerCountAt, 4);
    w.AppendTableBlock(table.data(), table.size());
    for (int i = 0; i < 4; ++i) w.AppendPlayerBlock(nullptr, 0);
    // Built past the writer's caps, as a hostile file would be.
    std::vector<uint8_t> image = w.Image();
    std::vector<uint8_t> record(kReplayRecordHeadBytes + bytes, 0x5C);
    plat::StoreLe32(record.data(), 0);
    plat::StoreLe32(record.data() + 4, id);
    plat::StoreLe32(record.data() + 8, bytes);
    image.reserve(image.size() + size_t{count} * record.size());
    for (uint32_t i = 0; i < count; ++i) image.insert(image.end(), record.begin(), record.end());
    // The writer was given no records, so its own count does not cover those added here. Repack
    // then sets the body size but leaves this word alone.
    plat::StoreLe32(image.data() + L.countAt, count);
    return Repack(ReplayKind::Table, image);
}

}  // namespace

TEST(ReplayFormat, FilesThatInflateBeyondTheCapsAreRefusedAsTooLarge) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        ReplayRefusal expected;
    };
    // Empty records reach the count cap while the body is still within its own cap, so the two
    // limits are tested apart; 60000 records of 12 + 84 bytes make 5,760,000 bytes and pass the
    // byte cap instead. For the exact edge, the 984 bytes of table and player blocks (1092 - 108)
    // and one record head are taken off the cap, and the record's data fills the rest to the byte.
    const std::vector<Case> cases = {
        {"a million empty records", FileOfRecords(1000000, 0), ReplayRefusal::TooLarge},
        {"thrown-tile records past the body cap", FileOfRecords(60000, 84, 211060), ReplayRefusal::TooLarge},
        {"one record more than the count cap", FileOfRecords(kReplayMaxRecords + 1, 0), ReplayRefusal::TooLarge},
        {"records at the count cap", FileOfRecords(kReplayMaxRecords, 0), ReplayRefusal::None},
        {"a body at the byte cap",
         FileOfRecords(1, kReplayMaxBodyBytes - (1092 - 108) - kReplayRecordHeadBytes, 211040), ReplayRefusal::None},
        {"a body one byte over",
         FileOfRecords(1, kReplayMaxBodyBytes - (1092 - 108) - kReplayRecordHeadBytes + 1, 211040),
         ReplayRefusal::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayImage r;
        std::string error;
        // Too large is a refusal of its own with its own message, so the user is not told that the
        // file is damaged.
        EXPECT_EQ(LoadInto(r, ReplayKind::Table, c.file, &error), c.expected);
        if (c.expected == ReplayRefusal::TooLarge) {
            EXPECT_EQ(error, "录像文件过大，无法播放!");
            EXPECT_FALSE(r.IsLoaded());
        }
    }
    // Every file within the caps is small on disk: the reader's file cap holds them all.
    EXPECT_LT(cases[4].file.size(), kReplayMaxFileBytes);
}

TEST(ReplayFormat, TheWriterStaysWithinWhatTheReaderTakes) {
    ReplayWriter w;
    w.Start(ReplayKind::Table, Fields());
    const ReplayLayout& L = LayoutOf(ReplayKind::Table);
    std::vector<uint8_t> table(L.tableBlockBytes, 0);
    // The block is all zeros, so it states no players, and none are appended; the two must agree
    // for the records to be found.
    w.AppendTableBlock(table.data(), table.size());
    // The ten records past the cap are dropped without an error, and the count stays at the cap.
    for (uint32_t i = 0; i < kReplayMaxRecords + 10; ++i) w.AppendRecord(i, 229160, nullptr, 0);
    EXPECT_EQ(w.RecordCount(), kReplayMaxRecords);
    const std::vector<uint8_t> big(1u << 20, 0x11);
    // Large records stop before the body cap, leaving room for the snapshot.
    ReplayWriter b;
    b.Start(ReplayKind::Table, Fields());
    b.AppendTableBlock(table.data(), table.size());
    for (int i = 0; i < 6; ++i) b.AppendRecord(0, 211040, big.data(), static_cast<uint32_t>(big.size()));
    // Three records take 3 * (1048576 + 12) = 3,145,764 bytes; the fourth and later ones are
    // dropped whole, never cut short.
    EXPECT_EQ(b.RecordCount(), 3u);
    std::vector<uint8_t> snapshot(12 + 7500, 0);
    // Only the length is set, and it has to match the 7500 bytes after the head, as the reader
    // checks it against the end of the body.
    plat::StoreLe32(snapshot.data() + 8, 7500);
    b.AppendSnapshot(snapshot.data(), snapshot.size());
    for (ReplayWriter* writer : {&w, &b}) {
        ReplayImage r;
        EXPECT_EQ(LoadInto(r, ReplayKind::Table, writer->Finish(0, 0)), ReplayRefusal::None);
    }
    ReplayImage r;
    // Finish is called on this writer a second time and has to give a loadable file again. The
    // check that follows shows that the snapshot was kept although further records had been turned
    // away.
    ASSERT_EQ(LoadInto(r, ReplayKind::Table, b.Finish(0, 0)), ReplayRefusal::None);
    EXPECT_TRUE(r.HasSnapshot());
}
