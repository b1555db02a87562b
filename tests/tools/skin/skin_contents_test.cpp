// Every row of the skin's manifest, as the build wrote it, read back through the engine's own
// loaders: pictures by the Pps decoder (size and frame count), sounds as WAV (length), the
// music by the MIDI stream player, the face index as text; and the loose files around the packs.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include "engine/core/midi_test_audio.h"
#include "engine/core/midi_stream_player.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/graphics/pps_format.h"
#include "platform/images.h"
#include "platform/profile.h"
#include "platform/textcodec.h"
#include "tests/tools/skin/skin_fixture.h"
#include "tools/skin/music.h"

namespace {

using skin::Entry;
using skin::Kind;

// Assembles the value byte by byte, so neither alignment nor the host's byte order matters. Each
// byte is widened before its shift, since p[3] << 24 as an int could reach the sign bit. Bytes 10
// B1 02 00 (hex) give 0x2B110, or 176400. The caller must have four readable bytes.
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

struct Wav {
    // Stays false until a data chunk has been measured; seconds and peak mean nothing before that.
    bool ok = false;
    double seconds = 0;
    int peak = 0;
};

// A PCM WAV: RIFF, a "fmt " chunk of 16-bit PCM, then the "data" chunk.
Wav ReadWav(const uint8_t* b, size_t n) {
    Wav w;
    // The length test comes first so that the comparisons stay within the buffer. The RIFF size in
    // bytes 4 to 7 is not checked.
    if (n < 12 || std::memcmp(b, "RIFF", 4) || std::memcmp(b + 8, "WAVE", 4)) return w;
    uint32_t rate = 0, channels = 0, bits = 0;
    for (size_t at = 12; at + 8 <= n;) {
        const uint32_t size = Le32(b + at + 4);
        const uint8_t* body = b + at + 8;
        if (!std::memcmp(b + at, "fmt ", 4) && size >= 16 && at + 8 + 16 <= n) {
            // Format tag 1 is plain PCM; any other coding is refused, as the sample arithmetic
            // below would not fit it.
            if (Le16(body) != 1) return w;
            channels = Le16(body + 2);
            rate = Le32(body + 4);
            bits = Le16(body + 14);
        } else if (!std::memcmp(b + at, "data", 4)) {
            // The rate and channel count must be known by now, so a data chunk ahead of its "fmt "
            // chunk is refused. This also keeps zero out of the division for the length.
            if (!rate || bits != 16 || !channels || at + 8 + size > n) return w;
            const size_t samples = size / 2;
            // The cast to int16_t restores the sign, and widening to int before abs lets -32768
            // count as 32768.
            for (size_t i = 0; i < samples; ++i) w.peak = std::max(w.peak, std::abs(int(int16_t(Le16(body + 2 * i)))));
            // Samples are counted over all channels together: 88200 bytes at 44100 Hz are 44100
            // samples, 1 second in mono but 0.5 in stereo.
            w.seconds = double(samples) / channels / rate;
            w.ok = true;
            return w;
        }
        // Chunks start on even offsets, so an odd size is followed by a pad byte: a chunk of 5
        // bytes advances 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return w;
}

// A stream that plays nothing: it keeps the queued buffers until the test hands them back, so a
// whole piece runs through without waiting for real time.
struct Buffers : plat::MidiStream {
    explicit Buffers(plat::MidiStreamListener* l) : listener(l) {}
    bool SetTimeDivision(uint16_t) override { return true; }
    bool Queue(plat::MidiBuffer* b) override {
        // Walks the buffer as 12-byte records whose first four bytes are the ticks since the
        // previous event. Records with deltas 0, 120 and 120 add 240. Time is counted on queueing,
        // not on return.
        for (uint32_t at = 0; at + 12 <= b->bytesRecorded; at += 12) ticks += Le32(b->data + at);
        queued.push_back(b);
        return true;
    }
    bool Restart() override { return true; }
    bool Pause() override { return true; }
    bool Stop() override {
        while (!queued.empty()) GiveBack();
        return true;
    }
    void GiveBack() {
        plat::MidiBuffer* b = queued.front();
        // The buffer leaves the queue before the listener hears of it, because the listener may
        // queue again from inside the call. The queue must not be empty here.
        queued.pop_front();
        listener->OnMidiBufferDone(b);
    }
    plat::MidiStreamListener* listener;
    std::deque<plat::MidiBuffer*> queued;
    uint64_t ticks = 0;
};

using Audio = MidiTestAudio<Buffers>;

// Collects the parser's error texts, so that the music test can require that there were none and
// print the first one otherwise.
class ParsingPlayer : public MidiStreamPlayer {
public:
    using MidiStreamPlayer::MidiStreamPlayer;
    std::vector<std::string> errors;

protected:
    void OnParseError(int32_t, const char* text) override { errors.emplace_back(text); }
};

std::string Printable(const std::string& gbk) { return plat::GbkToUtf8(gbk); }

using SkinContents = SkinFixture;

TEST_F(SkinContents, EveryPictureHasItsSizeAndFrameCountAndIsNotBlank) {
    int pictures = 0;
    for (const Entry& e : skin::Manifest()) {
        if (!skin::IsPicture(e.kind)) continue;
        ++pictures;
        SCOPED_TRACE(Printable(e.name));
        ResourceEntry* data = Find(e);
        ASSERT_NE(data, nullptr);
        ImageDescriptor d;
        ASSERT_GT(DecodePps(data->data, data->size, d), 0u);
        EXPECT_EQ(d.width, e.w);
        EXPECT_EQ(d.height, e.h);
        EXPECT_EQ(d.frameCount, e.frames);
        // Every frame shows something (the row pictures' later frames included).
        const size_t frameBytes = size_t(d.width) * d.height * ImagePixelBytes(d.flags);
        for (int f = 0; f < d.frameCount; ++f) {
            bool ink = false;
            // Starting at 3 and stepping by 4 reads only the alpha bytes of 32-bit pixels: one
            // pixel that is not fully transparent is enough, whatever its colour.
            for (size_t i = 3; i < frameBytes && !ink; i += 4) ink = d.pixels[f * frameBytes + i] != 0;
            EXPECT_TRUE(ink) << "frame " << f << " is empty";
        }
        FreeImageDescriptor(&d);
    }
    // The board's, the main view's and the panels' pictures, faces and markup.
    EXPECT_GE(pictures, 310);
}

TEST_F(SkinContents, TileFacesKeepTheBoardsFrameOrder) {
    // Frames 0-33 are all different faces; 47 is the back, unlike every face.
    for (const char* name : {"800_largecard", "1366_middle0", "1600_middle3"}) {
        SCOPED_TRACE(name);
        ResourceEntry* data = resources.GetData(MakeNameKey((std::string(name) + ".imge").c_str()));
        ASSERT_NE(data, nullptr);
        ImageDescriptor d;
        ASSERT_GT(DecodePps(data->data, data->size, d), 0u);
        const size_t frameBytes = size_t(d.width) * d.height * 4;
        std::set<std::string> faces;
        // Whole frames go into the set as byte strings. Fifteen frames are sampled, so two
        // identical ones would leave 14 entries and fail the count.
        for (int f : {0, 1, 8, 9, 17, 18, 26, 27, 30, 31, 32, 33, 34, 41, 47})
            faces.insert(std::string(reinterpret_cast<char*>(d.pixels) + f * frameBytes, frameBytes));
        EXPECT_EQ(faces.size(), 15u);
        FreeImageDescriptor(&d);
    }
}

TEST_F(SkinContents, EffectsLastAsStatedAndVoicesAreSpeech) {
    int effects = 0, voices = 0;
    for (const Entry& e : skin::Manifest()) {
        if (e.kind != Kind::Effect && e.kind != Kind::Voice) continue;
        SCOPED_TRACE(Printable(e.name));
        ResourceEntry* data = Find(e);
        ASSERT_NE(data, nullptr);
        const Wav w = ReadWav(data->data, data->size);
        ASSERT_TRUE(w.ok);
        EXPECT_GT(w.peak, 2000) << "silent";
        if (e.kind == Kind::Effect) {
            ++effects;
            // For an effect the entry's w holds its length in milliseconds, not a width: 250 means
            // 0.25 s, give or take 1 ms.
            EXPECT_NEAR(w.seconds, e.w / 1000.0, 0.001);
        } else {
            ++voices;
            // Voices are held only to a plausible range of lengths, with no stated length to
            // compare against.
            EXPECT_GT(w.seconds, 0.2);
            EXPECT_LT(w.seconds, 8.0);
        }
    }
    EXPECT_EQ(effects, 19);
    EXPECT_EQ(voices, 196 + 28);
}

TEST_F(SkinContents, TheMusicParsesInTheMidiPlayerAndLastsTwoMinutes) {
    const Entry* music = nullptr;
    for (const Entry& e : skin::Manifest())
        if (e.kind == Kind::Music) music = &e;
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->name, "SndBKMusic");
    ResourceEntry* data = Find(*music);
    ASSERT_NE(data, nullptr);
    Audio audio;
    ParsingPlayer player(&audio);
    ASSERT_TRUE(player.Load(std::vector<uint8_t>(data->data, data->data + data->size), 0));
    EXPECT_EQ(player.GetTrackCount(), 5);
    ASSERT_TRUE(player.Play(false));
    // Each returned buffer lets the player queue the next one, so an empty queue marks the end of
    // the piece. The guard bounds the loop if the player never stops queueing.
    for (int guard = 0; guard < 100000 && audio.last && !audio.last->queued.empty(); ++guard) audio.last->GiveBack();
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(player.errors.empty()) << player.errors.front();
    // Ticks over ticks per beat give beats, then 60 / bpm gives seconds. With a division of 480 at
    // 120 bpm, 115200 ticks would be 240 beats, or 120 s. This holds for a single tempo
    // throughout.
    const double seconds = double(audio.last->ticks) / skin::kMusicDivision * 60.0 / skin::kMusicTempoBpm;
    EXPECT_NEAR(seconds, 120.0, 1.0);
}

TEST_F(SkinContents, TheFaceIndexNamesEveryFaceWithItsPictures) {
    const Entry* index = nullptr;
    for (const Entry& e : skin::Manifest())
        if (e.kind == Kind::Text) index = &e;
    ASSERT_NE(index, nullptr);
    ResourceEntry* data = resources.GetData(MakeNameKey("表情索引.text"));
    ASSERT_NE(data, nullptr);
    const std::string text(reinterpret_cast<char*>(data->data), data->size);
    EXPECT_EQ(text, index->text);
    // The text is a list of items split by '|', each with the face's name before its '='. Every
    // name must have both an "ovf" and an "ovfs" picture.
    for (size_t at = 0; at < text.size();) {
        const size_t bar = text.find('|', at);
        const std::string item = text.substr(at, bar - at);
        const std::string name = item.substr(0, item.find('='));
        EXPECT_EQ(name.size(), 4u) << "two GBK characters";
        for (const char* prefix : {"ovf", "ovfs"})
            EXPECT_TRUE(resources.HasResource(MakeNameKey((prefix + name + ".imge").c_str())))
                << prefix << Printable(name);
        // The last item has no bar after it. Without this case npos + 1 would wrap to 0 and the
        // loop would start over for ever.
        at = bar == std::string::npos ? text.size() : bar + 1;
    }
}

TEST_F(SkinContents, NamesAreUniqueAndEveryRowIsFound) {
    std::set<std::string> keys;
    for (const Entry& e : skin::Manifest()) {
        // The key includes the extension, so one name may serve two kinds of resource but not two
        // rows of the same extension.
        EXPECT_TRUE(keys.insert(KeyText(e)).second) << "twice: " << Printable(e.name);
        EXPECT_TRUE(resources.HasResource(MakeNameKey(KeyText(e).c_str()))) << Printable(e.name);
    }
    // The two message sounds differ only in case and are two resources.
    EXPECT_TRUE(keys.count("Snd_msg.sound") && keys.count("snd_msg.sound"));
    EXPECT_TRUE(resources.GetMissedNames().empty());
}

// A file that cannot be opened gives an empty vector rather than an error, so a missing picture
// shows up at the caller's decode check.
std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST_F(SkinContents, SkinIniNamesItsColoursAndTheWaitDialogPicture) {
    const std::string ini = std::string(KWZP_SKIN_APP_DIR) + "/skins/skin.ini";
    char value[260] = {};
    plat::GetProfileString("BitmapResource", "CommDlgBK", "", value, sizeof value, ini.c_str());
    ASSERT_STRNE(value, "");
    // The ini value is a file name relative to the skins folder. It has to be used before the loop
    // below, which overwrites the same buffer.
    const std::vector<uint8_t> bmp = ReadFile(std::filesystem::path(KWZP_SKIN_APP_DIR) / "skins" / value);
    plat::DecodedImage img;
    ASSERT_EQ(plat::DecodeImage(bmp.data(), bmp.size(), plat::ImageFormat::Bmp, img), plat::ImageStatus::Ok);
    EXPECT_EQ(img.width, uint32_t(skin::kWaitDialogWidth));
    EXPECT_EQ(img.height, uint32_t(skin::kWaitDialogHeight));
    for (const char* key : {"AdvHeader", "AdvBk", "WaitBarfg", "WaitBarbg"}) {
        plat::GetProfileString("CommColors", key, "", value, sizeof value, ini.c_str());
        EXPECT_STRNE(value, "") << key;
    }
}

TEST_F(SkinContents, TheHallKeepsCharacterPicturesInTheirThreeSizes) {
    for (int id : skin::kCharacterIds)
        for (const skin::CharacterSize& size : skin::kCharacterSizes) {
            const auto path = std::filesystem::path(KWZP_SKIN_HALL_DIR) / "Share" / "Image" / "Character" /
                              std::to_string(id) / size.file;
            SCOPED_TRACE(path.string());
            const std::vector<uint8_t> png = ReadFile(path);
            plat::DecodedImage img;
            // An assert rather than an expect: the first missing or undecodable picture ends the
            // test, before sizes are compared on an image that was never filled.
            ASSERT_EQ(plat::DecodeImage(png.data(), png.size(), plat::ImageFormat::Png, img), plat::ImageStatus::Ok);
            EXPECT_EQ(img.width, uint32_t(size.w));
            EXPECT_EQ(img.height, uint32_t(size.h));
        }
}

}  // namespace
