/*
 * Checks how a MIDI player parses songs, converts them into stream records and handles its
 * buffers, with a fake stream in place of a device. Load already converts and queues two buffers,
 * so many tests inspect records without playing. During playback the test returns buffers with
 * ReturnOne; that notifies the player, which refills and queues them until the song ends. The
 * notification only marks the song as drained, and Service has to be called afterwards to stop and
 * reopen the stream.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "engine/core/midi_stream_player.h"
#include "engine/core/midi_test_audio.h"
#include "engine/core/sound_fixtures.h"

namespace {

using sound::Midi;
using sound::TrackBuilder;

// One converted stream record.
struct Record {
    // Ticks since the previous record, not since the start of the song.
    uint32_t delta;
    // Status in the low byte, then the data bytes: 0x90, 60, 100 becomes 0x643C90.
    uint32_t word;
    bool operator==(const Record&) const = default;
};

uint32_t Le32(const uint8_t* p) {
    // Each byte is widened before the shift, since a byte promoted to int could overflow when
    // shifted by 24. Reading bytewise also needs no alignment.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::vector<Record> RecordsOf(const plat::MidiBuffer* b) {
    std::vector<Record> out;
    // A record takes 12 bytes, with the delta at offset 0 and the event word at offset 8; the four
    // bytes between are not compared. An incomplete tail is left out, and an empty buffer gives an
    // empty list.
    for (uint32_t at = 0; at + 12 <= b->bytesRecorded; at += 12)
        out.push_back({Le32(b->data + at), Le32(b->data + at + 8)});
    return out;
}

// A MIDI stream that only keeps what it is given; the test gives the buffers back.
struct RecordingStream : plat::MidiStream {
    explicit RecordingStream(plat::MidiStreamListener* l) : listener(l) {}
    bool SetTimeDivision(uint16_t d) override {
        division = d;
        return d != 0;
    }
    bool Queue(plat::MidiBuffer* b) override {
        queued.push_back(b);
        // Decoded at once, because the player writes new records into the same buffer after it has
        // been returned.
        history.push_back(RecordsOf(b));
        return true;
    }
    bool Restart() override {
        running = true;
        return true;
    }
    bool Pause() override {
        running = false;
        return true;
    }
    // Hands the queued buffers back from inside the call, so the player is notified before Stop
    // returns. The loop ends only because a stopping player does not queue them again.
    bool Stop() override {
        ++stops;
        running = false;
        while (keepsBuffers == false && !queued.empty()) ReturnOne();
        return true;
    }
    void ReturnOne() {
        plat::MidiBuffer* b = queued.front();
        // Removed before the notification, since the player may queue the same buffer again from
        // within it. The queue must not be empty when this is called.
        queued.pop_front();
        listener->OnMidiBufferDone(b);
    }
    plat::MidiStreamListener* listener;
    uint16_t division = 0;
    bool running = false;
    int stops = 0;
    bool keepsBuffers = false;  // a device that never gives them back
    std::deque<plat::MidiBuffer*> queued;
    std::vector<std::vector<Record>> history;  // every buffer as it was queued
};

using RecordingAudio = MidiTestAudio<RecordingStream>;

// Opens up the position callback so that a test can call it by hand, and collects the parse error
// texts in order.
class Player : public MidiStreamPlayer {
public:
    using MidiStreamPlayer::MidiStreamPlayer;
    using MidiStreamPlayer::OnPositionEvent;
    std::vector<std::string> parseErrors;

protected:
    void OnParseError(int32_t, const char* text) override { parseErrors.emplace_back(text); }
};

constexpr uint32_t kTempo = plat::kMidiEventTempo;
constexpr uint32_t kCallback = plat::kMidiEventCallback;

class MidiPlayerTest : public ::testing::Test {
protected:
    // Records of every buffer queued so far, in queue order.
    std::vector<Record> AllRecords() const {
        // Reads only the stream opened last, so records from before a reopen are not included.
        std::vector<Record> all;
        for (const auto& b : audio.last->history) all.insert(all.end(), b.begin(), b.end());
        return all;
    }
    // Plays the song to its end by giving every buffer back; answers the records played.
    std::vector<Record> PlayOut() {
        EXPECT_TRUE(player.Play(false));
        // The limit ends the loop for a song that keeps queuing buffers, as a looping one would.
        for (int guard = 0; guard < 1000 && !audio.last->queued.empty(); ++guard) audio.last->ReturnOne();
        return AllRecords();
    }
    // Declared before the player, which holds its address, so it is built first and destroyed
    // last.
    RecordingAudio audio;
    Player player{&audio};
};

TEST_F(MidiPlayerTest, MalformedHeadersAndChunksAreRefused) {
    const std::vector<uint8_t> track = TrackBuilder().Event(0, {0x90, 60, 100}).End().bytes;
    const std::vector<uint8_t> good = Midi(96, {track});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Changes one byte of a valid file. The header length ends at byte 7, the track count at 11,
    // the first chunk's tag at 17 and its length at 21; the numbers are big-endian, so these are
    // the low bytes.
    auto with = [&](size_t at, uint8_t v) {
        auto b = good;
        b[at] = v;
        return b;
    };
    cases.push_back({"header length 7", with(7, 7)});
    cases.push_back({"chunk tag MTrx", with(17, 'x')});
    cases.push_back({"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 12)});
    cases.push_back({"chunk length past the end", with(21, uint8_t(track.size() + 1))});
    cases.push_back({"more tracks than chunks", with(11, 2)});
    cases.push_back({"first delta cut", Midi(96, {{0x81}})});
    cases.push_back({"no header tag", with(0, 'X')});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh player for each case, because a player that has loaded once refuses another
        // load.
        RecordingAudio a;
        Player p(&a);
        EXPECT_FALSE(p.Load(c.bytes, 0));
    }
    EXPECT_TRUE(player.Load(good, 0));
    EXPECT_FALSE(player.Load(good, 0)) << "a second load";
}

TEST_F(MidiPlayerTest, EveryCutOfAValidFileIsRefusedOrPlaysWithoutReadingPastIt) {
    const std::vector<uint8_t> full = sound::ShortSong();
    // Runs from the empty file to one byte short of the whole.
    for (size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        RecordingAudio a;
        Player p(&a);
        // Chunk lengths no longer fit, so every cut is refused at the load.
        EXPECT_FALSE(p.Load(std::vector<uint8_t>(full.begin(), full.begin() + long(n)), 0));
    }
}

TEST_F(MidiPlayerTest, RunningStatusReusesTheTracksLastStatus) {
    const auto song = Midi(
        96,
        {TrackBuilder().Event(0, {0x90, 60, 100}).Event(10, {62, 90}).Event(10, {0xC1, 5}).Event(10, {6}).End().bytes});
    ASSERT_TRUE(player.Load(song, 0));
    // The event {62, 90} takes over 0x90 and gives 0x5A3E90. After 0xC1 the lone 6 takes over that
    // status together with its single data byte and gives 0x06C1.
    EXPECT_EQ(AllRecords(), (std::vector<Record>{{0, 0x643C90}, {10, 0x5A3E90}, {10, 0x05C1}, {10, 0x06C1}}));
}

TEST_F(MidiPlayerTest, MissingRunningStatusFailsTheLoadWithItsText) {
    const auto song = Midi(96, {TrackBuilder().Event(0, {60, 100}).End().bytes});
    EXPECT_FALSE(player.Load(song, 0));
    EXPECT_EQ(player.parseErrors, std::vector<std::string>{"Reference to missing running status."});
}

TEST_F(MidiPlayerTest, TwoTracksAtOneTickWriteTheLowerTrackFirst) {
    const auto t0 = TrackBuilder().Event(0, {0x90, 1, 1}).Event(20, {0x90, 3, 3}).End().bytes;
    const auto t1 = TrackBuilder().Event(0, {0x91, 2, 2}).Event(20, {0x91, 4, 4}).End().bytes;
    const auto empty = std::vector<uint8_t>{};
    ASSERT_TRUE(player.Load(Midi(96, {empty, t1, t0}), 0)) << "an empty track is never chosen";
    // File order decides, not the variable names: t1 is written before t0, so 0x91 comes first at
    // both ticks. The second event of a tick has delta 0.
    EXPECT_EQ(AllRecords(), (std::vector<Record>{{0, 0x020291}, {0, 0x010190}, {20, 0x040491}, {0, 0x030390}}));
}

TEST_F(MidiPlayerTest, TempoChangesSetTheSpanAndWriteTempoRecords) {
    const auto song =
        Midi(480, {TrackBuilder().Tempo(0, 500000).Event(0, {0x90, 60, 1}).Tempo(10, 250000).End().bytes});
    ASSERT_TRUE(player.Load(song, 0));
    EXPECT_EQ(AllRecords(), (std::vector<Record>{{0, kTempo | 500000}, {0, 0x013C90}, {10, kTempo | 250000}}));
    // Conversion runs ahead of playback: nothing has been played, yet the tempo is already the one
    // set at tick 10.
    EXPECT_EQ(player.GetTempo(), 250000u);
    // 480 * 60000 / 250000 is 115.2, cut to 115 by the integer division.
    EXPECT_EQ(player.GetSpan(), 480u * 60000u / 250000u);
    EXPECT_EQ(audio.last->division, 480);
}

TEST_F(MidiPlayerTest, SpanOf57TicksClosesTheBufferOneEventAfterItIsPassed) {
    // 500000 us per quarter at 480 ticks: 480 * 60000 / 500000 = 57 ticks.
    TrackBuilder t;
    t.Tempo(0, 500000);
    for (int i = 0; i < 20; ++i) t.Event(10, {0x90, 60, 1});
    ASSERT_TRUE(player.Load(Midi(480, {t.End().bytes}), 0));
    EXPECT_EQ(player.GetSpan(), 57u);
    const auto& h = audio.last->history;
    // In buffer 0 the note at 60 is past 57 and the one at 70 still goes in: one tempo record and
    // seven notes. In buffer 1 the limit is 70 + 57 = 127, so 130 is past it and 140 still goes
    // in.
    ASSERT_EQ(h.size(), 2u);
    // Buffer 0 starts at 0: the event at 70 is the first past the span and still goes in.
    ASSERT_EQ(h[0].size(), 8u);
    EXPECT_EQ(h[0].front(), (Record{0, kTempo | 500000}));
    // Buffer 1 starts at 70 and takes 80..140; its first delta counts from the event at 70.
    ASSERT_EQ(h[1].size(), 7u);
    EXPECT_EQ(h[1].front().delta, 10u);
}

TEST_F(MidiPlayerTest, SysExAndOtherMetaEventsWriteNoRecordAndLoseNoTime) {
    const auto song = Midi(96, {TrackBuilder()
                                    .Event(0, {0x90, 60, 1})
                                    .Event(10, {0xF0, 2, 0x7E, 0xF7})
                                    .Event(10, {0xFF, 0x01, 3, 'a', 'b', 'c'})
                                    .Event(10, {0x80, 60, 0})
                                    .End()
                                    .bytes});
    ASSERT_TRUE(player.Load(song, 0));
    // The skipped events at 10 and 20 pass their time on, so the note-off at 30 carries a delta of
    // 30 from the first note.
    EXPECT_EQ(AllRecords(), (std::vector<Record>{{0, 0x013C90}, {30, 0x3C80}}));
}

TEST_F(MidiPlayerTest, ATempoOfZeroOrWithoutItsBytesIsIgnored) {
    const auto song =
        Midi(96, {TrackBuilder().Tempo(0, 0).Event(0, {0xFF, 0x51, 1, 7}).Event(5, {0x90, 60, 1}).End().bytes});
    ASSERT_TRUE(player.Load(song, 0));
    // The span divides by the tempo, so a zero must not be taken over. The other tempo event has
    // one data byte where three are needed. With neither accepted, tempo and span stay 0 and the
    // note is still converted.
    EXPECT_EQ(AllRecords(), (std::vector<Record>{{5, 0x013C90}}));
    EXPECT_EQ(player.GetTempo(), 0u);
    EXPECT_EQ(player.GetSpan(), 0u);
}

TEST_F(MidiPlayerTest, TruncatedEventsFailTheConversionWithTheirTexts) {
    struct Case {
        const char* name;
        std::vector<uint8_t> track;
        const char* text;  // null: no text
    };
    // The tracks are raw bytes starting with a delta of 0. A last byte of 0x80 or 0x81 has the
    // continuation bit set, so the number it begins has no end.
    const std::vector<Case> cases = {
        {"sysex length cut", {0x00, 0xF0, 0x81}, "SysEx event truncated (length)"},
        {"sysex data cut", {0x00, 0xF0, 0x05, 1, 2}, "SysEx event truncated"},
        {"meta length cut", {0x00, 0xFF, 0x01, 0x80}, "Meta event truncated (length)"},
        {"meta data cut", {0x00, 0xFF, 0x01, 0x09, 'a'}, "Meta event truncated"},
        {"note cut", {0x00, 0x90, 60}, nullptr},
        {"system common status", {0x00, 0xF2, 1, 2}, nullptr},
        {"next delta cut", {0x00, 0x90, 60, 1, 0x80}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingAudio a;
        Player p(&a);
        EXPECT_FALSE(p.Load(Midi(96, {c.track}), 0));
        if (c.text)
            EXPECT_EQ(p.parseErrors, std::vector<std::string>{c.text});
        else
            EXPECT_TRUE(p.parseErrors.empty());
    }
}

TEST_F(MidiPlayerTest, MainVolumeIsReportedAndRecordedPerChannel) {
    const plat::WindowId window = plat::CreateMessageWindow(plat::DefaultWindowProc);
    ASSERT_NE(window, 0u);
    const auto song = Midi(
        96, {TrackBuilder().Event(0, {0xB3, 7, 127}).Event(0, {0xB5, 7, 64}).Event(0, {0xB5, 10, 64}).End().bytes});
    ASSERT_TRUE(player.Load(song, window));
    const auto records = AllRecords();
    ASSERT_EQ(records.size(), 3u);
    // Controller 7 keeps its normal message, 0x7F07B3 for channel 3 at 127, and gains the callback
    // flag so that the player is told when it is reached.
    EXPECT_EQ(records[0].word, kCallback | 0x7F07B3);
    EXPECT_EQ(records[2].word, 0x400AB5u) << "pan is no main volume";
    plat::MidiBuffer* b = audio.last->queued.front();
    // The second argument is a byte offset into the buffer: 0 is the first record and 12 the
    // second.
    player.OnPositionEvent(b, 0);
    player.OnPositionEvent(b, 12);
    player.OnPositionEvent(b, 1020);  // past the buffer: ignored
    EXPECT_EQ(player.GetChannelVolume(3), 100);
    // Volumes are percentages of 127: 64 * 100 / 127 is 50.4, reported as 50. Channel 0 was not
    // set and reads 100, and 16 is out of range.
    EXPECT_EQ(player.GetChannelVolume(5), 50);
    EXPECT_EQ(player.GetChannelVolume(0), 100);
    EXPECT_EQ(player.GetChannelVolume(16), -1);
    // Each change is posted to the notify window: the player, channel | percent << 16.
    std::vector<plat::LParam> posted;
    plat::Message m;
    while (plat::PeekNextMessage(&m)) {
        if (m.message == WM_MIDI_VOLUME && m.window == window) {
            EXPECT_EQ(m.wParam, reinterpret_cast<plat::WParam>(&player));
            posted.push_back(m.lParam);
        }
    }
    // The shift binds tighter than the bitwise or, so the channel sits in the low half and the
    // percentage above it.
    EXPECT_EQ(posted, (std::vector<plat::LParam>{3 | 100 << 16, 5 | 50 << 16}));
    plat::DestroyWindow(window);
}

TEST_F(MidiPlayerTest, AStopWhoseBuffersNeverComeBackEndsAfterTheWait) {
    ASSERT_TRUE(player.Load(sound::ShortSong(), 0));
    ASSERT_TRUE(player.Play(false));
    // Set only after Play, so that Stop finds buffers queued and gets none of them back.
    audio.last->keepsBuffers = true;
    const uint64_t start = plat::SteadyMs();
    EXPECT_TRUE(player.Stop(false));
    const uint64_t waited = plat::SteadyMs() - start;
    EXPECT_GE(waited, MIDI_STOP_WAIT_MS - 50);
    EXPECT_FALSE(player.IsPlaying());
    // This is the resting value of the stop state and says nothing about playback, which has
    // ended.
    EXPECT_EQ(player.GetStopState(), MIDI_STATE_RUNNING);
}

TEST_F(MidiPlayerTest, SongEndStopsOnlyWhenTheUiThreadServicesIt) {
    ASSERT_TRUE(player.Load(sound::ShortSong(), 0));
    // Taken before the reopen, because AllRecords follows audio.last to the new stream afterwards.
    const auto first = AllRecords();
    const auto played = PlayOut();
    // Every buffer came back inside the device's notification; no stream call was made there.
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.GetStopState(), MIDI_STATE_DRAINED);
    EXPECT_EQ(audio.opens, 1);
    EXPECT_EQ(audio.last->stops, 0);
    // Stopping and reopening happen here, outside the device's notification.
    player.Service();
    EXPECT_EQ(audio.opens, 2) << "stopped with reopen";
    EXPECT_EQ(player.GetStopState(), MIDI_STATE_RUNNING);
    // Rewound before the reopen: the new stream starts at the song's beginning.
    EXPECT_EQ(audio.last->history.front(),
              std::vector<Record>(first.begin(), first.begin() + long(audio.last->history.front().size())));
    EXPECT_TRUE(player.Play(false));
    EXPECT_TRUE(player.IsPlaying());
    (void)played;
}

TEST_F(MidiPlayerTest, ASongThatFitsOneBufferStillEnds) {
    ASSERT_TRUE(player.Load(Midi(96, {TrackBuilder().Event(0, {0x90, 60, 1}).End().bytes}), 0));
    // Two buffers go out whatever the length of the song, so both have to come back before it
    // counts as ended.
    ASSERT_EQ(audio.last->history.size(), 2u);
    EXPECT_TRUE(audio.last->history[1].empty()) << "the second buffer goes out empty";
    PlayOut();
    EXPECT_FALSE(player.IsPlaying());
}

TEST_F(MidiPlayerTest, PausePlayAndStop) {
    ASSERT_TRUE(player.Load(sound::ShortSong(), 0));
    player.Pause();
    EXPECT_FALSE(player.IsPaused()) << "not playing yet";
    ASSERT_TRUE(player.Play(false));
    EXPECT_TRUE(audio.last->running);
    player.Pause();
    EXPECT_TRUE(player.IsPaused());
    EXPECT_FALSE(audio.last->running);
    EXPECT_TRUE(player.Play(false)) << "resumes";
    EXPECT_FALSE(player.IsPaused());
    EXPECT_TRUE(player.IsPlaying());
    // Resuming after a pause keeps the open stream, while Play on a song that is already playing
    // opens a new one.
    EXPECT_EQ(audio.opens, 1);

    EXPECT_TRUE(player.Play(false)) << "play while playing restarts";
    EXPECT_EQ(audio.opens, 2);
    EXPECT_TRUE(player.IsPlaying());

    player.Pause();
    EXPECT_TRUE(player.Stop(true));
    EXPECT_FALSE(player.IsPaused());
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(audio.last->queued.size(), 2u) << "reopened with two buffers";
    EXPECT_TRUE(player.Stop(false));
}

TEST_F(MidiPlayerTest, LoopingSongRewindsAndGoesOn) {
    ASSERT_TRUE(
        player.Load(Midi(96, {TrackBuilder().Event(0, {0x90, 60, 1}).Event(96, {0x80, 60, 0}).End().bytes}), 0));
    ASSERT_TRUE(player.Play(true));
    // Each return is answered by a refilled buffer, so the queue still holds two after six
    // returns, although the song itself is only two events long.
    for (int i = 0; i < 6; ++i) audio.last->ReturnOne();
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_EQ(audio.last->queued.size(), 2u);
}

}  // namespace
