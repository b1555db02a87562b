/*
 * Plays a recorded game back through a draggable control bar. A file is checked and loaded into
 * m_image, and its records then go one by one to the app's notification dispatch, where handlers
 * act on them. Button, timer and bar events meet in HandleEvent. They all move one cursor,
 * m_index, the next record to dispatch, and forward movement always goes through Step. There is no
 * undo: going back means Prepare, which sets the table up as the file starts, followed by silent
 * steps forward. Loading must therefore come first, then Prepare, then stepping.
 */
#include "replay/game_replay.h"

#include <algorithm>
#include <cstdio>

#include "app/core/game_app.h"
#include "app/core/ui_events.h"
#include "app/windows/frame_window.h"
#include "engine/core/layout_object.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/kernel/engine_log.h"
#include "engine/kernel/text_values.h"
#include "engine/widgets/button.h"
#include "engine/widgets/progress_bar.h"
#include "engine/widgets/widget_support.h"
#include "platform/bytes.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/textcodec.h"
#include "rules/gamedata/kwzp_game_data.h"

namespace {

constexpr const char* kBoardPicture = "Rep_bitBoard";
constexpr const char* kBarPicture = "Rep_Rrogressbar";
constexpr const char* kThumbPicture = "slider_bar";
constexpr const char* kPlayPicture = "Rep_btnPlay";
constexpr const char* kStopPicture = "Rep_btnStop";
constexpr uint32_t kFaceKey = 0xFF00FF;
constexpr uint32_t kTipKey = 0xFFFFFF;
// The main view's table-replay event to the game board.
constexpr uint32_t kBoardReplayPrepared = 80000003;

// These values index m_buttons, the tip texts in ShowTip and the slot table in GetButton, so a new
// or moved slot has to be changed in all of them.
enum ButtonSlot : size_t { kPlay, kReset, kPrevious, kNext, kOpen };

// Path waiting to be opened; empty means none. It is set before the board exists and collected by
// the board's UIE_REPLAY_OPEN_PENDING event.
std::string g_fileToOpen;

}  // namespace

void SetReplayFileToOpen(const std::string& path) { g_fileToOpen = path; }

// Looks into the waiting file without taking it, so the later TakeReplayFileToOpen still finds the
// path. Table is the answer when no path waits or the file cannot be read. The read is limited to
// 256 << 20 = 268435456 bytes.
ReplayKind PendingReplayKind(const std::string& appName) {
    ReplayKind kind = ReplayKind::Table;
    if (g_fileToOpen.empty()) return kind;
    std::string error;
    const std::optional<std::string> head = plat::ReadWholeFile(g_fileToOpen, 256ull << 20, &error);
    if (head) DetectReplayKind(reinterpret_cast<const uint8_t*>(head->data()), head->size(), appName, &kind);
    return kind;
}

// The swap empties the global, so a path is handed out once; a second call answers an empty
// string, which the caller treats as nothing to open.
std::string TakeReplayFileToOpen() {
    std::string path;
    path.swap(g_fileToOpen);
    return path;
}

CGameReplay::CGameReplay(ReplayKind kind, CGameApp* app) : m_kind(kind), m_app(app) {}

CGameReplay::~CGameReplay() = default;

CGameApp* CGameReplay::App() const { return m_app; }

// Finds the board by the name that OnCreate gives it. Null when there is no app, when the game
// board is not a SceneObject, or when no replay board is found under that name.
CGameReplay* FindReplayBoard(CGameApp* app) {
    auto* board = app ? dynamic_cast<SceneObject*>(app->GetGameBoard()) : nullptr;
    return board ? dynamic_cast<CGameReplay*>(board->FindObjectByName(kReplayBoardName)) : nullptr;
}

// ---- the bar ----

void CGameReplay::MakeButton(size_t slot, const char* picture, uint32_t code, double centreX) {
    auto* b = new Button;
    AddChild(b);
    // A button that AddChild did not attach belongs to nobody and is deleted here. Its slot is
    // left unset, which is why the other methods test m_buttons entries before using them.
    if (!b->IsAttached()) {
        delete b;
        return;
    }
    PictureInfo info;
    GetPictureInfo(&info, picture, 0);
    const ObjectEvent command = MakeObjectEvent(GetId(), code, 0, 0);
    b->Create(info, &command, 0, 0);
    b->SetSound(1, "SndTouchButton");
    b->SetSound(2, "SndHitButton");
    b->SetZ(m_face->GetZ() + 0.01);
    b->MoveTo(centreX, m_face->GetY());
    // Both hover events carry the button's id in p1; ShowTip looks the slot up by that id.
    if (SceneEntity* pic = b->GetPictureEntity()) {
        pic->BindEvent(EVT_HOVER, GetId(), UIE_REPLAY_TIP_SHOW, static_cast<intptr_t>(b->GetId()), 0);
        pic->BindEvent(EVT_HOVER_END, GetId(), UIE_REPLAY_TIP_HIDE, static_cast<intptr_t>(b->GetId()), 0);
    }
    m_face->AttachComponent(b, CF_FOLLOW_ALL);
    m_buttons[slot] = b;
}

// Builds the face first, because the buttons and the progress bar take their position and depth
// from it and are attached to it to move along. Without a face nothing else is made.
void CGameReplay::OnCreate() {
    SetName(kReplayBoardName);
    PictureInfo board;
    GetPictureInfo(&board, kBoardPicture, 0);
    m_face = CreateSurface(std::max(1, board.width), std::max(1, board.height), kFaceKey);
    if (!m_face) return;
    SetInner(m_face, CF_FOLLOW_ALL);
    SetDraggable(true);
    const double left = m_face->GetLeft(), right = m_face->GetRight();
    MakeButton(kPlay, kPlayPicture, UIE_REPLAY_PLAY, left + 30);
    // Centre for a button placed right of another one: the neighbour's right edge, the gap, then
    // half the own width. With a neighbour ending at 80, gap 15 and width 40 the centre is 80 + 15
    // + 20 = 115, so the button starts at 95. A missing neighbour is replaced by the face's left
    // edge.
    auto after = [&](size_t slot, double gap, double halfWidth) {
        return m_buttons[slot] ? m_buttons[slot]->GetRight() + gap + halfWidth : left + gap + halfWidth;
    };
    auto halfOf = [&](const char* name) {
        PictureInfo info;
        GetPictureInfo(&info, name, 0);
        return info.width / 2.0;
    };
    MakeButton(kReset, "Rep_btnReset", UIE_REPLAY_RESET, after(kPlay, 15, halfOf("Rep_btnReset")));
    MakeButton(kPrevious, "Rep_btnPreStep", UIE_REPLAY_PREV, after(kReset, 15, halfOf("Rep_btnPreStep")));
    MakeButton(kNext, "Rep_btnNextStep", UIE_REPLAY_NEXT, after(kPrevious, 15, halfOf("Rep_btnNextStep")));
    MakeButton(kOpen, "Rep_btnOpenFile", UIE_REPLAY_OPEN, right - 30);

    PictureInfo back, fill;
    GetPictureInfo(&back, kBarPicture, 0);
    GetPictureInfo(&fill, kBarPicture, 1);
    auto* bar = new ProgressBar;
    AddChild(bar);
    if (bar->IsAttached()) {
        bar->Create(back, fill, 0.0);
        PictureInfo thumb;
        GetPictureInfo(&thumb, kThumbPicture, 0);
        bar->SetThumb(thumb, GetId());
        // The bar starts 10 pixels right of the next-step button; MoveTo wants the centre, hence
        // the added half width.
        const double barLeft = (m_buttons[kNext] ? m_buttons[kNext]->GetRight() : left) + 10;
        bar->MoveTo(barLeft + back.width / 2.0, m_face->GetY());
        bar->SetZ(m_face->GetZ() + 0.01);
        m_face->AttachComponent(bar, CF_FOLLOW_ALL);
        m_progress = bar;
    } else {
        delete bar;
    }
    UpdateButtons();
    Draw();
    // The command line's file: opened once the table around the board exists.
    const ObjectEvent open = MakeObjectEvent(GetId(), UIE_REPLAY_OPEN_PENDING, 0, 0);
    PostEvent(&open);
}

Button* CGameReplay::GetButton(uint32_t code) const {
    // The codes from UIE_REPLAY_PLAY to UIE_REPLAY_OPEN index a table of six, so UIE_REPLAY_OPEN
    // may be at most 5 above UIE_REPLAY_PLAY. The code right after UIE_REPLAY_PLAY answers the
    // play button too.
    if (code < UIE_REPLAY_PLAY || code > UIE_REPLAY_OPEN) return nullptr;
    static const size_t slot[] = {kPlay, kPlay, kReset, kPrevious, kNext, kOpen};
    return m_buttons[slot[code - UIE_REPLAY_PLAY]];
}

void CGameReplay::SetPlayPicture(const char* name) {
    if (!m_buttons[kPlay]) return;
    PictureInfo info;
    GetPictureInfo(&info, name, 0);
    // A picture that cannot be found leaves the button with the one it has.
    if (info.image) m_buttons[kPlay]->SetPicture(info, true);
}

// Brings the buttons in line with the cursor; to be called after anything that moves m_index or
// changes the image. Stepping back needs at least one dispatched record, stepping forward at least
// one left. The lock set by SetPreviousStepEnabled counts for table replays only.
void CGameReplay::UpdateButtons() {
    const bool loaded = m_image.IsLoaded();
    auto enable = [](Button* b, bool on) {
        if (b && b->IsInputEnabled() != on) b->SetInputEnabled(on);
    };
    enable(m_buttons[kPlay], loaded);
    enable(m_buttons[kReset], loaded);
    enable(m_buttons[kPrevious], loaded && m_index != 0 && !(m_kind == ReplayKind::Table && m_previousLocked));
    enable(m_buttons[kNext], loaded && m_index < m_image.RecordCount());
    enable(m_buttons[kOpen], true);
}

// The direct call takes effect at once; the remembered lock keeps the next UpdateButtons from
// turning a table replay's button on again.
void CGameReplay::SetPreviousStepEnabled(bool on) {
    m_previousLocked = !on;
    if (m_buttons[kPrevious]) m_buttons[kPrevious]->SetInputEnabled(on);
}

void CGameReplay::Draw() {
    if (!m_face) return;
    m_face->Clear();
    PictureInfo board;
    GetPictureInfo(&board, kBoardPicture, 0);
    if (board.image) m_face->DrawPicture(&board, 0, 0, board.width, board.height, 0.0, 1.0);
    if (m_image.IsLoaded() && m_progress) {
        const uint32_t duration = m_image.Duration();
        // The time comes from the bar's value (a share of the duration), not from the cursor, so a
        // plain redraw is all that a drag event needs.
        const auto elapsed = static_cast<uint32_t>(m_progress->GetValue() * duration);
        const std::string text = FormatPlayTime(elapsed) + "/" + FormatPlayTime(duration);
        // 12 pixels rather than 10: smaller figures are hard to read.
        constexpr int32_t kTimeFont = 12;
        m_face->SetFont(kTimeFont, 400, "宋体");
        m_face->SetTextColour(0xFFFFFF, 1.0);
        // Right-aligns the text with the bar, counting half the font size, 6 pixels, for each
        // character: 11 characters start 66 pixels left of the bar's right edge.
        const auto x = static_cast<int32_t>(m_progress->GetRight() - m_face->GetLeft()) -
                       kTimeFont * static_cast<int32_t>(text.size()) / 2;
        const auto y = static_cast<int32_t>(m_progress->GetBottom() - m_face->GetTop());
        m_face->DrawTextAt(x, y, EscapeRichText(text));
    }
    m_face->Refresh();
}

void CGameReplay::ShowTip(uint32_t buttonId) {
    static const Markup texts[] = {"播放", "停止", "上一步", "下一步", "选择录像"};
    const Markup* text = nullptr;
    Button* button = nullptr;
    for (size_t i = 0; i < 5; ++i)
        if (m_buttons[i] && m_buttons[i]->GetId() == buttonId) {
            text = &texts[i];
            button = m_buttons[i];
        }
    // An id that matches no slot shows nothing.
    if (!text || !m_face) return;
    // The tip surface is made on first use and kept; later calls only resize, redraw and move it.
    if (!m_tip) {
        m_tip = CreateSurface(10, 10, kTipKey);
        if (!m_tip) return;
        m_tip->SetZ(m_face->GetZ() + 0.1);
        m_tip->SetFont(12, 400, "宋体");
        m_face->AttachComponent(m_tip, CF_FOLLOW_ALL_BUT_SIZE);
    }
    const auto length = static_cast<int32_t>(text->size());
    // 6 pixels for each unit of the text's size plus a margin of 3 on both sides: size 4 gives 4 *
    // 6 + 6 = 30.
    const int32_t w = 6 * length + 6, h = 18;
    m_tip->SetSize(w, h);
    m_tip->Resize(w, h);
    m_tip->Clear();
    m_tip->SetTextColour(0, 1.0);
    m_tip->DrawTextAt(3, 3, *text);
    m_tip->Activate();
    m_tip->MoveTo(button->GetRight(), GetTop() - h / 2.0 + 10);
    m_tip->Refresh();
}

// Cases that break out of the switch end in a redraw of the face, since they may change the time
// shown. The tip cases return early because they touch only the tip, and unknown codes go to the
// base class.
uint32_t CGameReplay::HandleEvent(const ObjectEvent* ev) {
    if (!ev) return 1;
    switch (ev->code) {
    case UIE_REPLAY_PLAY:
        PlayStop();
        break;
    // The id is cleared before Tick runs, because Tick calls CancelTick and would otherwise cancel
    // a timer that is already over.
    case UIE_REPLAY_TICK:
        m_tickAction = 0;  // this one has fired
        Tick();
        UpdateButtons();
        break;
    case UIE_REPLAY_RESET:
        Reset();
        break;
    case UIE_REPLAY_PREV:
        OnPreviousStep();
        break;
    case UIE_REPLAY_NEXT:
        OnNextStep();
        break;
    case UIE_REPLAY_OPEN:
        OpenFileDialog();
        break;
    case UIE_REPLAY_TIP_SHOW:
        ShowTip(static_cast<uint32_t>(ev->p1));
        return 1;
    case UIE_REPLAY_TIP_HIDE:
        if (m_tip) {
            m_tip->Deactivate();
            m_tip->Refresh();
        }
        return 1;
    case UIE_REPLAY_OPEN_PENDING: {
        const std::string path = TakeReplayFileToOpen();
        if (!path.empty()) LoadFile(path);
        break;
    }
    case EVT_REPLAY_BAR_DRAG:
        break;
    case EVT_REPLAY_BAR_RELEASE:
        // p1 is the address of a double holding the bar's share of the duration, and it is read
        // right here. A value of 0.25 in a recording of 120000 ms seeks to 30000 ms.
        if (m_image.IsLoaded() && ev->p1) {
            const double value = *reinterpret_cast<const double*>(ev->p1);
            SeekToTime(static_cast<uint32_t>(value * m_image.Duration()));
            UpdateButtons();
        }
        break;
    default:
        return VisualObject::HandleEvent(ev);
    }
    Draw();
    return 1;
}

// ---- loading ----

const uint8_t* CGameReplay::GetFileData(size_t* size) const {
    *size = m_image.Bytes().size();
    // Null until a file is loaded. The pointer leads into m_image, which LoadBuffer replaces, so
    // it must not be kept across a load.
    return m_image.IsLoaded() ? m_image.Bytes().data() : nullptr;
}

const uint8_t* CGameReplay::GetTableBlock(size_t* size) const {
    *size = m_image.IsLoaded() ? LayoutOf(m_kind).tableBlockBytes : 0;
    return m_image.TableBlock();
}

// Checks the data and makes it the current image with the cursor at the first record. It does not
// touch the table: the caller has to follow with Reset, as LoadFile does.
bool CGameReplay::LoadBuffer(const uint8_t* data, size_t size) {
    CGameApp* app = App();
    if (!app) return false;
    // A refused file leaves the replay that was playing as it was.
    ReplayImage image;
    std::string error, warning;
    const ReplayRefusal refusal = image.Load(m_kind, data, size, app->GetAppName(), app->GetVersionMajor(),
                                             app->GetVersionMinor(), &error, &warning);
    if (refusal != ReplayRefusal::None) {
        WriteDailyLog("replay refused: %s", error.c_str());
        app->MessageBox(EscapeRichText(error), BoxAction{}, BoxAction{}, 10, 0, nullptr);
        return false;
    }
    if (!warning.empty()) app->MessageBox(EscapeRichText(warning), BoxAction{}, BoxAction{}, 10, 0, nullptr);
    // The pending timer goes before the image is exchanged, or it would step through the new file
    // as if that were playing.
    CancelTick();
    m_playing = false;
    m_image = std::move(image);
    m_index = 0;
    m_lastTime = 0;
    // The app takes on the recorded user and chair here, ahead of the Prepare that seats the board
    // by them.
    app->Launch().userId = m_image.UserId();
    app->Launch().chair = m_image.Chair();
    return true;
}

bool CGameReplay::LoadFile(const std::string& path) {
    std::string error;
    const std::optional<std::string> file = plat::ReadWholeFile(path, kReplayMaxFileBytes, &error);
    if (!file) {
        WriteDailyLog("文件%s 打开失败!", path.c_str());
        // The board stays empty: the box says which file and why.
        if (CGameApp* app = App())
            app->MessageBox(EscapeRichText(ReplayOpenFailureText(path, error)), BoxAction{}, BoxAction{}, 10, 0,
                            nullptr);
        return false;
    }
    if (!LoadBuffer(reinterpret_cast<const uint8_t*>(file->data()), file->size())) {
        UpdateButtons();
        return false;
    }
    m_loadedPath = path;
    // Replay mode has to be on before Reset: Reset runs Prepare, and SeatBoard does its work only
    // in replay mode.
    if (CGameApp* app = App()) app->SetReplayMode(1);
    Reset();
    if (m_progress) m_progress->SetInteractive(true);
    return true;
}

namespace {

bool HoldsReplays(const std::string& folder) {
    const std::string ext = kReplayExtension;
    for (const plat::DirEntry& e : plat::ListDirectory(folder)) {
        // The length test also guards the subtraction below: for a name shorter than the extension
        // it would wrap around and substr would throw.
        if (e.isDirectory || e.name.size() < ext.size()) continue;
        std::string tail = e.name.substr(e.name.size() - ext.size());
        std::transform(tail.begin(), tail.end(), tail.begin(), plat::AsciiLower);
        if (tail == ext) return true;
    }
    return false;
}

// The first "<user>/<title>/" folder under root that holds replays, the given user's first.
std::string FirstReplayFolder(const std::string& root, const std::string& firstUser) {
    // The given user is tried first even when the listing of root does not show that folder, and
    // is left out of the listed ones so that it is not searched twice. The paths are joined
    // directly, so root must end in a slash.
    std::vector<std::string> users{firstUser};
    for (const plat::DirEntry& e : plat::ListDirectory(root))
        if (e.isDirectory && e.name != firstUser) users.push_back(e.name);
    for (const std::string& user : users)
        for (const plat::DirEntry& e : plat::ListDirectory(root + user + "/"))
            if (e.isDirectory && HoldsReplays(root + user + "/" + e.name + "/"))
                return root + user + "/" + e.name + "/";
    return {};
}

}  // namespace

std::string CGameReplay::ChooserFolder() const {
    CGameApp* app = App();
    const std::string root = GetHallDataDir() + "replays/";
    if (!app) return root;
    // The recorder's folder of the own user and game; a client started on a file knows neither
    // the game's title nor (until the file is read) the user: it lists the folder of the replay it
    // plays when that is one of the data folder's, else the first of them that holds replays.
    const std::string user = std::to_string(app->GetUserId());
    const std::string own = root + user + "/" + SafeReplayName(app->GetGameTitle());
    if (HoldsReplays(own)) return own;
    // Cuts the file name off at the last slash of either kind and keeps the slash: "a/b/x" gives
    // "a/b/". The result is used only when it begins with root.
    const size_t cut = m_loadedPath.find_last_of("/\\");
    const std::string played = cut == std::string::npos ? std::string() : m_loadedPath.substr(0, cut + 1);
    if (played.compare(0, root.size(), root) == 0 && HoldsReplays(played)) return played;
    const std::string found = FirstReplayFolder(root, user);
    return found.empty() ? root : found;
}

void CGameReplay::OpenFileDialog() {
    CGameApp* app = App();
    if (!app) return;
    const std::string folder = ChooserFolder();
    const uint32_t owner = app->GetMainFrame() ? app->GetMainFrame()->GetWindowId() : 0;
    const std::string path = plat::ChooseFile(owner, "选择录像", folder, kReplayExtension);
    // No chosen path leaves the current replay as it is.
    if (!path.empty()) LoadFile(path);
}

// ---- playing ----

void CGameReplay::CancelTick() {
    // Zero means that no timer is pending, so cancelling twice does no harm.
    if (m_tickAction) CancelAction(m_tickAction);
    m_tickAction = 0;
}

void CGameReplay::DispatchRecord(uint32_t id, const uint8_t* data, uint32_t length) {
    CGameApp* app = App();
    GameNotifyDispatch* dispatch = app ? app->GetNotifyDispatch() : nullptr;
    if (!dispatch) return;
    // An exception in a handler is logged and ends here, so one bad record does not stop the
    // playback; the cursor still moves past it.
    try {
        dispatch->OnNotify(id, data, length);
    } catch (...) {
        WriteDailyLog("replay: notification %u failed in its handler", id);
    }
}

// Moves the bar off an active result window that it overlaps. Step calls it after dispatching the
// round's end, so that a window opened by that record can be found.
void CGameReplay::KeepClearOfResult() {
    CGameApp* app = App();
    auto* board = app ? dynamic_cast<LayoutObject*>(app->GetGameBoard()) : nullptr;
    SceneEntity* result = board ? board->FindObjectByName(kResultWindowName) : nullptr;
    if (!result || !result->IsActive()) return;
    const double top = GetTop(), bottom = GetBottom(), height = bottom - top;
    if (top >= result->GetBottom() || bottom <= result->GetTop() || GetRight() <= result->GetLeft() ||
        GetLeft() >= result->GetRight())
        return;
    // Below the window when the board has room there, else above it.
    const EntityRect area = board->GetLayoutRect();
    constexpr double kGap = 4;
    // y is the bar's centre. With the window from 100 to 400 and a bar 60 high, below means 400 +
    // 4 + 30 = 434, which ends at 464. If the board ends at 450, above is tried: 100 - 4 - 30 =
    // 66, which starts at 36. When that is over the board's top as well, the bar stays where it
    // is.
    double y = result->GetBottom() + kGap + height / 2;
    if (y + height / 2 > area.bottom) y = result->GetTop() - kGap - height / 2;
    if (y - height / 2 < area.top) return;
    MoveTo(GetX(), y);
    Refresh();
}

void CGameReplay::StartScoreHistory() {
    CGameApp* app = App();
    if (!app) return;
    int round = 1;
    if (m_image.RecordCount() > 0) {
        const ReplayRecordView first = m_image.Record(0);
        // The record is read as 32-bit fields, so a field's byte offset is four times its index. A
        // record too short to hold the field leaves the round at 1, and the clamp below brings
        // zero or negative numbers up to 1.
        constexpr size_t at = 4 * static_cast<size_t>(kwzp_record::RI_ROUND);
        if (first.id == kReplayRoundStartId && first.length >= at + 4)
            round = static_cast<int32_t>(plat::LoadLe32(first.data + at));
    }
    // Only the recorded round is held, headed with its own number. Played again, it counts once.
    constexpr int kMostRounds = 1 << 20;
    const int32_t ring[8][kScoreRing] = {};
    const int32_t totals[8] = {};
    app->SetScoreHistory(ring, totals, 0);
    app->SetFirstScoreRound(std::clamp(round, 1, kMostRounds));
    if (SystemBarServices* bar = app->GetSystemBar()) {
        bar->RefreshAdvertScores();
        // The chat and the side panels start over with the file's table and players: the welcome
        // line names the file's table, a step back does not repeat the lines of the steps before
        // it, and the user list shows the figures the round started with.
        bar->StartOver();
    }
}

// Dispatches the record at the cursor and answers the time of the one after it. -1 means nothing
// is left to wait for: either there was no record to dispatch, or the one just dispatched was the
// last.
int64_t CGameReplay::Step() {
    if (!m_image.IsLoaded() || m_index >= m_image.RecordCount()) return -1;
    const ReplayRecordView r = m_image.Record(m_index);
    DispatchRecord(r.id, r.data, r.length);
    if (r.id == kReplayRoundEndId) KeepClearOfResult();
    m_lastTime = r.timeMs;
    // The snapshot is no record of its own in the count: it goes out right behind each round-start
    // record, so replaying from the start delivers it again.
    if (r.id == kReplayRoundStartId && m_image.HasSnapshot()) {
        const ReplayRecordView& s = m_image.Snapshot();
        DispatchRecord(s.id, s.data, s.length);
    }
    const uint32_t duration = m_image.Duration();
    // The cast makes this a floating-point division: 30000 of 120000 gives 0.25, where integers
    // would give 0. A zero duration is kept out by the test.
    if (duration != 0 && m_progress) m_progress->SetValue(static_cast<double>(r.timeMs) / duration);
    ++m_index;
    if (m_index >= m_image.RecordCount()) return -1;
    return m_image.Record(m_index).timeMs;
}

// Dispatches every record that is due and sets one timer for the next. With m_refTime at 1000, a
// next record at 1000 is played at once, and one at 1800 sets a timer of 800 ms.
void CGameReplay::Tick() {
    for (;;) {
        const int64_t next = Step();
        if (next < 0) return;  // the end: the playing flag stays as it is
        const auto t = static_cast<uint32_t>(next);
        // This test also keeps the unsigned t - m_refTime below from wrapping.
        if (t <= m_refTime) {
            m_refTime = t;
            continue;  // due now
        }
        CancelTick();
        // A long pause in the recording is cut to m_maxStepWait. m_refTime still takes the
        // record's full time, so the wait after it is measured from the record and not from the
        // shortened pause.
        const uint32_t wait = std::min(t - m_refTime, m_maxStepWait);
        const ObjectEvent tick = MakeObjectEvent(GetId(), UIE_REPLAY_TICK, 0, 0);
        m_tickAction = StartTimer(wait, &tick);
        m_refTime = t;
        return;
    }
}

// Starting dispatches the next record immediately, through Tick, and not after a first wait. As
// the flag stays set at the end of the recording, the next press there only switches back to the
// play picture.
void CGameReplay::PlayStop() {
    m_playing = !m_playing;
    if (!m_playing) {
        CancelTick();
        SetPlayPicture(kPlayPicture);
        return;
    }
    m_refTime = GetCurrentTime();
    SetPlayPicture(kStopPicture);
    Tick();
}

void CGameReplay::OnNextStep() {
    // Playing stops first, or the pending timer would add a step of its own after the user's.
    if (m_playing) PlayStop();
    Step();
    UpdateButtons();
}

void CGameReplay::OnPreviousStep() {
    if (m_playing) PlayStop();
    StepBack();
    UpdateButtons();
}

// One step back replays everything before it: at cursor 5 the table is set up anew and records 0
// to 3 are dispatched, leaving the cursor at 4. The sound is muted so that those steps are not
// heard.
void CGameReplay::StepBack() {
    if (m_index == 0) return;
    SetSoundMuted(true);
    SeekToRecord(m_index - 1);
    SetSoundMuted(false);
}

void CGameReplay::SeekToRecord(uint32_t n) {
    // Back: the table, the players' figures and the scores as the file starts, then forward again.
    if (n < m_index) Prepare();
    while (m_index < n)
        if (Step() < 0) break;
}

void CGameReplay::SeekToTime(uint32_t ms) {
    if (!m_image.IsLoaded()) return;
    // Past the last record there is no next record to compare with: the current time stands for
    // it, so a target at or before it starts over from the first record.
    const uint32_t atCursor = m_index < m_image.RecordCount() ? m_image.Record(m_index).timeMs : m_lastTime;
    SetSoundMuted(true);
    // Back: rebuilt from the file's start as a step back is, or the later steps' pieces stay.
    if (atCursor >= ms) Prepare();
    // Stops in front of the first record at or after ms. With records at 0, 500, 1200 and 2000 and
    // the cursor on the last, a seek to 1000 starts over, dispatches the first two and leaves the
    // cursor on 1200.
    while (m_index < m_image.RecordCount() && m_image.Record(m_index).timeMs < ms)
        if (Step() < 0) break;
    SetSoundMuted(false);
}

// Leaves the replay stopped with its first record already dispatched, so the cursor stands at 1
// and not at 0.
void CGameReplay::Reset() {
    CancelTick();
    m_playing = false;
    SetPlayPicture(kPlayPicture);
    Prepare();
    const int64_t t = Step();
    m_refTime = t < 0 ? m_lastTime : static_cast<uint32_t>(t);
    UpdateButtons();
}

// ---- the two layouts' table set-up ----

void CGameTableReplay::Prepare() {
    CGameApp* app = App();
    // Without an app or a loaded file nothing changes, the cursor included.
    if (!app || !m_image.IsLoaded()) return;
    const ReplayLayout& L = LayoutOf(m_kind);
    // The table block goes first: the seats filled below take their table number from it. Seats
    // with user id 0 get none.
    app->LoadReplayTable(m_image.TableBlock(), L.tableBlockBytes);
    for (uint32_t chair = 0; chair < m_image.PlayerCount(); ++chair)
        if (GameUserRecord* seat = app->SeatRecord(static_cast<int>(chair))) {
            app->LoadReplayPlayer(*seat, m_image.PlayerBlock(chair), L.playerBlockBytes);
            // The blocks keep no table: every player of the file sits at its table, and a recorded
            // departure names that table.
            if (seat->userId != 0) seat->table = app->Table().tableNo;
        }
    if (MainViewServices* view = app->GetMainView())
        if (GameBoardServices* board = view->GetGameBoard()) board->OnBoardEvent(kBoardReplayPrepared, 0);
    // Comes after the table and player blocks, because the board is seated from what they filled
    // in.
    SeatBoard();
    StartScoreHistory();
    // The cursor must be 0 before SeekToRecord(0): that method calls Prepare when the target lies
    // behind the cursor, and the two would call each other without end.
    m_index = 0;
    m_lastTime = 0;
    SeekToRecord(0);
}

void CGameReplay::SeatBoard() {
    // The board's replay start-up (own chair from the file, every plate at its chair's seat) ran
    // when the window opened, before any file was read: with the file's own user, chair and seats
    // in place, it runs again, or the round is seen from the chair the launch left.
    CGameApp* app = App();
    MainViewServices* view = app ? app->GetMainView() : nullptr;
    if (GameBoardServices* board = view ? view->GetGameBoard() : nullptr)
        if (app->IsReplayMode()) board->OnInitDone();
}
