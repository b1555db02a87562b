// kwzp_skin: writes the client's skin into a program folder, and the hall's character pictures
// into the stand-in hall's folder.
//   kwzp_skin --app <program folder> --hall <hall folder> --cache <voice cache folder> [--jobs N]
#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>
#include "engine/graphics/font_renderer.h"
#include "platform/textcodec.h"
#include "tools/skin/figure_art.h"
#include "tools/skin/music.h"
#include "tools/skin/picture_painter.h"
#include "tools/skin/skin_manifest.h"
#include "tools/skin/skin_writer.h"
#include "tools/skin/sound_synth.h"
#include "tools/skin/voices.h"

namespace {

// Colours of the boards and bars, as "r g b".
const char kSkinIni[] = "[CommColors]\r\n"
                        "AdvHeader=8 88 53\r\n"
                        "AdvText=0\r\n"
                        "AdvBk=225 241 229\r\n"
                        "AdvGrid=216 230 217\r\n"
                        "PlayerViewHeader=0\r\n"
                        "PlayerViewText=0\r\n"
                        // light on the dark title bar
                        "TitleText=255 255 255\r\n"
                        "WaitBarfg=46 70 26\r\n"
                        "WaitBarbg=115 148 66\r\n"
                        "\r\n"
                        "[BitmapResource]\r\n"
                        "CommDlgBK=waitdlg.bmp\r\n";

// Hands back 1 so that main can print the reason and leave with a failing exit status in one
// return statement.
int Fail(const std::string& text) {
    std::fprintf(stderr, "kwzp_skin: %s\n", text.c_str());
    return 1;
}

// The monotonic clock has no fixed start, so one value means nothing alone; main subtracts two,
// and a change of the wall clock in between cannot distort the result.
double Seconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + now.tv_nsec / 1e9;
}

// Manifest and pack names are GBK, so they pass through here before they go into a path or a
// message.
std::string HostName(const std::string& gbk) { return plat::GbkToUtf8(gbk); }

}  // namespace

// Everything for the packs is built in memory first and written afterwards. The first failure
// returns 1, and files already written by then stay on disk.
int main(int argc, char** argv) {
    std::string appDir, hallDir, cacheDir;
    int jobs = 4;
    // Options are read as name and value pairs, hence the step of two.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--app"))
            appDir = argv[i + 1];
        else if (!std::strcmp(argv[i], "--hall"))
            hallDir = argv[i + 1];
        else if (!std::strcmp(argv[i], "--cache"))
            cacheDir = argv[i + 1];
        else if (!std::strcmp(argv[i], "--jobs"))
            jobs = std::max(1, std::atoi(argv[i + 1]));
        else
            return Fail(std::string("unknown option ") + argv[i]);
    }
    if (appDir.empty() || hallDir.empty() || cacheDir.empty())
        return Fail("usage: kwzp_skin --app DIR --hall DIR --cache DIR [--jobs N]");
    const double started = Seconds();

    namespace fs = std::filesystem;
    const fs::path skins = fs::path(appDir) / "skins";
    std::error_code ec;
    fs::create_directories(skins, ec);
    // With the error_code overload a failure is reported here instead of thrown; a folder that
    // already exists is no error.
    if (ec) return Fail("cannot make " + skins.string() + ": " + ec.message());

    std::vector<skin::VoiceJob> voiceJobs;
    for (const skin::Entry& e : skin::Manifest())
        if (e.kind == skin::Kind::Voice) voiceJobs.push_back({e.name, e.text, e.style});
    std::map<std::string, std::vector<uint8_t>> voices;
    std::string error;
    if (!skin::SpeakAll(voiceJobs, cacheDir, jobs, voices, error)) return Fail(error);

    // Pictures, effects and the music, made by `jobs` workers, each with its own text renderer.
    const std::vector<skin::Entry>& rows = skin::Manifest();
    // One slot per row, sized before the threads start and not resized while they run, so workers
    // can fill different slots without a lock.
    std::vector<skin::Bytes> made(rows.size());
    std::atomic<size_t> next{0};
    std::atomic<bool> noFonts{false};
    auto work = [&] {
        FontRenderer renderer;
        // A worker without fonts leaves before taking a row. The others carry on, but the flag
        // still fails the run after the join.
        if (renderer.Init() != 0) {
            std::fprintf(stderr, "kwzp_skin: no fonts: %s\n", renderer.GetInitError().c_str());
            noFonts = true;
            return;
        }
        skin::TextPainter text(renderer);
        // The atomic increment gives each index to one worker. With 3 rows and 2 workers, 0, 1 and
        // 2 are handed out, then 3 and 4 end the two loops.
        for (size_t i = next++; i < rows.size(); i = next++) {
            const skin::Entry& e = rows[i];
            if (skin::IsPicture(e.kind))
                made[i] = skin::EncodePicture(skin::PaintEntry(e, text), 100);
            else if (e.kind == skin::Kind::Effect)
                made[i] = skin::EncodeWav(skin::SynthesiseEffect(e.style, e.w), skin::kSoundRate);
            else if (e.kind == skin::Kind::Music)
                made[i] = skin::ComposeMusic();
            else if (e.kind == skin::Kind::Text)
                made[i].assign(e.text.begin(), e.text.end());
        }
    };
    std::vector<std::thread> workers;
    for (int k = 0; k < jobs; ++k) workers.emplace_back(work);
    // Joining comes before `noFonts` and `made` are read, as only then are all the slots final.
    for (std::thread& t : workers) t.join();
    if (noFonts) return 1;

    // Packing runs on one thread in manifest order, so the order of the Add calls does not depend
    // on which worker finished first.
    skin::PackBuilder packs[skin::kPackCount];
    for (size_t i = 0; i < rows.size(); ++i) {
        const skin::Entry& e = rows[i];
        // A voice missing from the map yields an empty entry, caught by the next check. The move
        // empties the source, so a second voice row of the same name would fail there too.
        skin::Bytes bytes = e.kind == skin::Kind::Voice ? std::move(voices[e.name]) : std::move(made[i]);
        if (bytes.empty()) return Fail("nothing made for " + HostName(e.name));
        packs[static_cast<int>(e.pack)].Add(e.name, skin::ExtensionOf(e.kind), std::move(bytes));
    }
    for (int p = 0; p < skin::kPackCount; ++p) {
        const fs::path path = skins / HostName(skin::PackFileName(static_cast<skin::Pack>(p)));
        if (!skin::WriteFile(path.string(), packs[p].Build())) return Fail("cannot write " + path.string());
    }

    skin::Picture wait(skin::kWaitDialogWidth, skin::kWaitDialogHeight, 1);
    skin::DrawWaitBackground(wait);
    if (!skin::WriteFile((skins / skin::kWaitDialogBitmap).string(), skin::EncodeBmp(wait)) ||
        !skin::WriteFile((skins / "skin.ini").string(), skin::Bytes(kSkinIni, kSkinIni + sizeof kSkinIni - 1)))
        return Fail("cannot write the skin ini or its bitmap");

    for (int id : skin::kCharacterIds) {
        const fs::path folder = fs::path(hallDir) / "Share" / "Image" / "Character" / std::to_string(id);
        fs::create_directories(folder, ec);
        for (const skin::CharacterSize& size : skin::kCharacterSizes) {
            // Each size is drawn afresh, not scaled from another.
            skin::Picture picture(size.w, size.h, 1);
            skin::DrawCharacter(picture, id);
            if (!skin::WriteFile((folder / size.file).string(), skin::EncodePng(picture)))
                return Fail("cannot write " + (folder / size.file).string());
        }
    }
    std::printf("kwzp_skin: %zu resources in %d packs, %.0f ms\n", skin::Manifest().size(), skin::kPackCount,
                (Seconds() - started) * 1000);
    return 0;
}
