// What the skin holds: one row per resource (title, kind, size of one frame, frame count, pack).
// The generator draws, synthesises or speaks each row; the tests read every row back.
#pragma once
#include <string>
#include <vector>

namespace skin {

enum class Kind {
    // pictures
    TileFaces,   // 50 tile faces; style = view (TileView)
    TileBack,    // face-down tile; style = view
    JokerCover,  // overlay marking a joker
    JokerFlash,  // joker animation
    Button,      // 4 frames: normal, hover, pressed, disabled; text = caption
    Symbol,      // 4-frame button with a drawn symbol; style = SymbolKind
    Check,       // 2 frames: off, on; style 0 = box, 1 = radio
    Panel,       // rounded board with a title; text = title
    Plate,       // plain strip or plate; style = tone (PlateTone)
    Template,    // dialog skin: frame 0 client fill, frame 1 frame with a transparent hole
    Digits,      // 10 frames 0..9; style = tone
    Word,        // one frame per character of text; style = tone
    Glyph,       // one picture of text; style = tone
    Dice,        // rolling die ending on value style
    BankerDice,  // 6 frames, faces 1..6
    Clock,       // 8 directions
    Badge,       // round badge with text; frames pulse
    Banner,      // animated banner with text
    Face,        // animated face; style = expression
    Felt,        // tiled table pattern
    Halo,
    Corner,   // style = corner 0..3 (LT, RT, LB, RB)
    Sparkle,  // particle strip
    Weather,  // style 0 wind, 1 rain
    Slider,   // style 0 track, 1 thumb, 2 fill
    Qr,       // QR board with its symbol
    Arrow,    // style 0 right, 1 left; 2 frames
    Cursor,   // pointer picture, hot spot at (0, 0); style 0 arrow, 1 hand
    // other resources
    Effect,  // synthesised WAV; w = length in ms, style = EffectSound
    Voice,   // spoken WAV; text = UTF-8 words, style = voice settings
    Music,   // composed MIDI
    Text,    // text resource; text = contents (GBK)
};

enum class Pack { Frame, Common, GameResult, MaleSound, FemaleSound, Chat, Face, FaceSmall, Replay, Activity };

// Ways a tile lies, as the viewer sees it.
enum TileView {
    kStanding = 0,
    kLyingUp = 1,
    kLyingDown = 2,
    kLyingLeft = 3,
    kLyingRight = 4,
    kSideStanding = 5,
    kTopStanding = 6,
    // Upright in the own row and marked to be shown: the standing face in a gold rim.
    kStandingShown = 7
};

// Panel styles.
enum PanelStyle { kPanelDark = 0, kPanelPage = 1, kPanelCard = 2, kPanelHeader = 3 };

enum PlateTone {
    kToneGold = 0,
    kToneGreen = 1,
    kToneRed = 2,
    kToneDark = 3,
    kToneLight = 4,
    kToneWhite = 5,
    kToneRows = 6, /* list rows: frame 0 highlighted, then stripes */
    // The chat box's three pieces: the middle one is tiled down the box, so its rows are all alike.
    kToneChatTop = 7,
    kToneChatMiddle = 8,
    kToneChatBottom = 9,
    kToneGroup = 10,  // a group's frame: a thin rim around a faint page, no caption of its own
    // A group's frame on a light page whose caption the program writes just above its top-left
    // corner: the rim starts 12 px down, clear of the caption.
    kToneGroupUnderCaption = 11
};

enum SymbolKind {
    kSymClose = 0,
    kSymMax,
    kSymMin,
    kSymFit,
    kSymUp,
    kSymDown,
    kSymLeft,
    kSymRight,
    kSymFace,
    kSymPlay,
    kSymStop,
    kSymReset,
    kSymPrev,
    kSymNext,
    kSymOpen,
    kSymPageBack,
    kSymPageNext
};

enum EffectSound {
    kSndClick,
    kSndPress,
    kSndKnock,
    kSndSoftKnock,
    kSndChime,
    kSndBell,
    kSndWin,
    kSndDice,
    kSndTick,
    kSndSweep,
    kSndFanfare,
    kSndGong,
    kSndBlip,
    kSndCall
};

// Speaker and spoken variant of a voice.
enum VoiceStyle { kMaleDialect = 0, kMaleMandarin = 1, kFemaleDialect = 2, kFemaleMandarin = 3 };

struct Entry {
    std::string name;  // GBK title, looked up as name + category
    Kind kind;
    int w;  // pixels of one frame; for effects the length in ms
    int h;
    int frames;  // pictures: frame count; sounds: 1
    Pack pack;
    std::string text;  // caption, words, spoken text or contents
    int style;
};

// Every resource of the skin, in writing order.
const std::vector<Entry>& Manifest();

bool IsPicture(Kind kind);
// The file extension a row is stored under: ".pps", ".wav", ".mid" or ".txt".
const char* ExtensionOf(Kind kind);
// The pack's file name (GBK), relative to the skins folder.
const char* PackFileName(Pack pack);
constexpr int kPackCount = 10;

// Wait-dialog picture (skins/<name>) and its size.
constexpr const char* kWaitDialogBitmap = "waitdlg.bmp";
constexpr int kWaitDialogWidth = 310;
constexpr int kWaitDialogHeight = 75;

// Character pictures the stand-in hall keeps: ids and the three sizes.
constexpr int kCharacterIds[] = {0, 1, 2, 3};
struct CharacterSize {
    int w, h;
    const char* file;
};
constexpr CharacterSize kCharacterSizes[] = {{32, 32, "32x32.png"}, {48, 48, "48x48.png"}, {135, 270, "135x270.png"}};

}  // namespace skin
