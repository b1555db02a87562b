// Fakes for the protocol tests: screens that write one line per call into a shared log, an
// application with a visit set up by the test, and a connection that records every request it is
// asked to send and answers from a script.
#pragma once
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "app/requests/game_requests.h"
#include "app/core/kwzp_app.h"
#include "support/test_markup.h"

namespace prototest {

using CallLog = std::vector<std::string>;

// The 64-bit parameter takes both int and uint32_t without changing the value, so a chair of -1 is
// logged as -1 and a large unsigned code stays positive.
inline std::string Num(int64_t v) { return std::to_string(v); }

// A record built at the offsets the server uses.
struct Record {
    explicit Record(size_t n = 0) : b(n, 0) {}
    // Keeps the low 32 bits of v in the machine's own byte order, so -1 becomes four 0xFF bytes. A
    // record that is too short grows with zeros: Word(8, 5) on an empty one gives 12 bytes, the
    // first 8 of them zero. Returning the record lets calls be chained.
    Record& Word(size_t offset, int64_t v) {
        const auto w = static_cast<uint32_t>(v);
        if (b.size() < offset + 4) b.resize(offset + 4, 0);
        std::memcpy(b.data() + offset, &w, 4);
        return *this;
    }
    // Writes no terminating zero and grows the record only to the end of the text. For a
    // fixed-width field, give the record its full size first, so that the bytes after the text are
    // already zero. A shorter text written over a longer one leaves the old tail in place.
    Record& Text(size_t offset, const std::string& text) {
        if (b.size() < offset + text.size()) b.resize(offset + text.size(), 0);
        std::memcpy(b.data() + offset, text.data(), text.size());
        return *this;
    }
    Record& Raw(size_t offset, const void* data, size_t n) {
        if (b.size() < offset + n) b.resize(offset + n, 0);
        std::memcpy(b.data() + offset, data, n);
        return *this;
    }
    // The pointer goes stale when a later Word, Text or Raw makes the record grow, so take it
    // after the last write.
    const uint8_t* data() const { return b.data(); }
    uint32_t size() const { return static_cast<uint32_t>(b.size()); }
    std::vector<uint8_t> b;
};

// The "v" keeps the two kinds of event apart in the log: 12 bytes of data give "12", a plain value
// of 12 gives "v12".
inline std::string Payload(const GameUiEvent& e) { return e.data ? Num(e.length) : "v" + Num(e.value); }

// Turns each call it logs into one line, made of a name and its numbers, at the end of the shared
// log. It keeps only a reference, so the log has to outlive it. The handlers with empty bodies
// leave no trace, so a test can't tell from the log whether they were called.
class FakeBoard : public GameBoardServices {
public:
    explicit FakeBoard(CallLog& log) : m_log(log) {}
    void OnInitDone() override {}
    void ClearTable() override {}
    void HideTableControls() override {}
    void ScheduleEvent(uint32_t code, uint32_t ms) override { Put("board.schedule " + Num(code) + " " + Num(ms)); }
    void CancelPendingAction() override { Put("board.cancel"); }
    void OnUiEvent(const GameUiEvent& e) override { Put("board.ui " + Num(e.code) + " " + Payload(e)); }
    void OnPlayerStarted(int chair) override { Put("board.started " + Num(chair)); }
    void PlayQuickSpeakSound(int chair, int kind) override { Put("board.phrase " + Num(chair) + " " + Num(kind)); }
    void OnRoundInfo() override { Put("board.roundinfo"); }
    void OnReadyReset() override { Put("board.211300"); }
    // Handlers that get a record log only its length. A test that cares about the bytes has to
    // look at them elsewhere.
    void OnAskLookOn(const uint8_t*, uint32_t n) override { Put("board.asklookon " + Num(n)); }
    void OnAnswerLookOn(const uint8_t*, uint32_t n) override { Put("board.answerlookon " + Num(n)); }
    void OnCardsThrown(const uint8_t*, uint32_t n) override { Put("board.thrown " + Num(n)); }
    void OnCardCaught(const uint8_t*, uint32_t n) override { Put("board.caught " + Num(n)); }
    // Some lines carry a number where others have a word, so look for this call as board.229165
    // and not under the method's name.
    void OnClaimWait(const uint8_t*, uint32_t n) override { Put("board.229165 " + Num(n)); }
    void OnPeng(const uint8_t*, uint32_t n) override { Put("board.peng " + Num(n)); }
    void OnChi(const uint8_t*, uint32_t n) override { Put("board.chi " + Num(n)); }
    void OnGang(const uint8_t*, uint32_t n) override { Put("board.gang " + Num(n)); }
    void OnPengLaid(const uint8_t*, uint32_t n) override { Put("board.229185 " + Num(n)); }
    void OnChiLaid(const uint8_t*, uint32_t n) override { Put("board.229190 " + Num(n)); }
    void OnHua(const uint8_t*, uint32_t n) override { Put("board.hua " + Num(n)); }
    void OnGameMessageReply(const uint8_t*, uint32_t n) override { Put("board.229500 " + Num(n)); }
    void OnTilesShown(const uint8_t*, uint32_t n) override { Put("board.shown " + Num(n)); }
    // The id is logged in front of the length, so calls for different ids can be told apart;
    // "2291xx" itself is fixed text in every such line.
    void OnGangLaid(uint32_t id, const uint8_t*, uint32_t n) override { Put("board.2291xx " + Num(id) + " " + Num(n)); }
    void OnPlayerOffline(int chair) override { Put("board.offline " + Num(chair)); }
    void OnGameResult(const uint8_t*, uint32_t n) override { Put("board.result " + Num(n)); }
    void ResetSeats() override { Put("board.resetseats"); }
    void UpdatePlayerBoards() override { Put("board.updateboards"); }
    void OnWin(const uint8_t*, uint32_t n) override { Put("board.win " + Num(n)); }
    void OnTablePlayers(const uint8_t*, uint32_t n) override { Put("board.tableplayers " + Num(n)); }
    void OnTingResult(const uint8_t*, uint32_t n) override { Put("board.ting " + Num(n)); }
    void OnLotteryState(const uint8_t*, uint32_t n) override { Put("board.lotterystate " + Num(n)); }

private:
    void Put(const std::string& s) { m_log.push_back(s); }
    CallLog& m_log;
};

// Writes into the same log as the board, so the order of calls across both screens can be checked.
class FakeBar : public SystemBarServices {
public:
    explicit FakeBar(CallLog& log) : m_log(log) {}
    void OnInitDone() override {}
    void NavigateAdvert() override {}
    void RefreshMatchList() override { m_log.push_back("bar.matchlist"); }
    // Logged as bar.ranking; the line bar.matchlist belongs to RefreshMatchList.
    void OnMatchList() override { m_log.push_back("bar.ranking"); }
    void AppendChatText(const Markup& markup) override { m_log.push_back("bar.chat " + TestText(markup)); }
    void OnUiEvent(const GameUiEvent& e) override {
        std::string line = "bar.ui " + Num(e.code) + " " + Payload(e);
        // For this one code the data is also logged as text. It is taken by length, so it needs no
        // terminating zero: five bytes "hello" give "bar.ui 80000060 5 hello".
        if (e.code == 80000060 && e.data) line += " " + std::string(reinterpret_cast<const char*>(e.data), e.length);
        m_log.push_back(line);
    }
    void OnTableSnapshot() override { m_log.push_back("bar.snapshot"); }
    void OnMatchTableSnapshot() override { m_log.push_back("bar.matchsnapshot"); }

private:
    CallLog& m_log;
};

// Owns the fake board and bar and hands out plain pointers to them, which stay valid only as long
// as the view does.
class FakeView : public MainViewServices {
public:
    explicit FakeView(CallLog& log) : board(log), bar(log), m_log(log) {}
    GameBoardServices* GetGameBoard() override { return &board; }
    SystemBarServices* GetSystemBar() override { return &bar; }
    void OnInitDone() override {}
    // The two actions are dropped, so nothing that a button would start ever runs from here. A
    // null face is logged as "-", because a null pointer must not be appended to a string.
    void ShowMessageBox(const Markup& text, const BoxAction&, const BoxAction&, int seconds, int style,
                        const char* face) override {
        Put("view.box " + Num(seconds) + " " + Num(style) + " " + (face ? face : "-") + " " + TestText(text));
    }
    void ShowCloseNotice(const Markup& text, int seconds, int style, const char* face) override {
        Put("view.notice " + Num(seconds) + " " + Num(style) + " " + (face ? face : "-") + " " + TestText(text));
    }
    // The log holds the enumerator's number, so renumbering MatchBoard changes this line.
    void ShowMatchBoard(MatchBoard b) override { Put("view.matchboard " + Num(static_cast<int>(b))); }
    void PlaySound(const char* name) override { Put(std::string("view.sound ") + name); }
    void ShowExitRequest(const uint8_t*, uint32_t n) override { Put("view.exitrequest " + Num(n)); }
    void OnPlayerEntered(const GameUserRecord& r) override {
        Put("view.entered " + Num(r.userId) + " " + Num(r.chair));
    }
    void OnPlayerLeft(const GameUserRecord& r) override { Put("view.left " + Num(r.userId)); }
    void OnLookerLeft(const GameUserRecord& r) override { Put("view.lookerleft " + Num(r.userId)); }
    void OnRandomTableAssigned() override { Put("view.randomtable"); }
    void OnTableChanged() override { Put("view.tablechanged"); }
    void ShowEliminationRound() override { Put("view.elimination"); }
    void ShowMatchBegin(const uint8_t*, uint32_t n) override { Put("view.matchbegin " + Num(n)); }
    void ShowTablesLeft(const uint8_t*, uint32_t n) override { Put("view.tablesleft " + Num(n)); }
    void RefreshPlayerPanels(const uint8_t*, uint32_t n) override { Put("view.panels " + Num(n)); }
    void PostMatchEnd(const uint8_t*, uint32_t n) override { Put("view.matchend " + Num(n)); }
    void PostMatchResult(const uint8_t*, uint32_t n) override { Put("view.matchresult " + Num(n)); }
    void ShowSignUpSucceeded() override { Put("view.signedup"); }
    void ShowWithdrawn() override { Put("view.withdrawn"); }
    void ShowSystemBoard(const Markup& text, uint32_t colour, int size) override {
        Put("view.board " + Num(colour) + " " + Num(size) + " " + TestText(text));
    }
    void ShowResultBox(const std::string& first, const std::string& second, int a, int seconds, int b, int c,
                       const std::string& ok, const std::string& cancel) override {
        // The brackets keep an empty text visible, as in "[] [b]", and show where a text with
        // spaces ends.
        Put("view.resultbox [" + first + "] [" + second + "] " + Num(a) + " " + Num(seconds) + " " + Num(b) + " " +
            Num(c) + " " + ok + " " + cancel);
    }

    FakeBoard board;
    FakeBar bar;

private:
    void Put(const std::string& s) { m_log.push_back(s); }
    CallLog& m_log;
};

class FakeFrame : public GameFrameServices {
public:
    explicit FakeFrame(CallLog& log) : view(log), m_log(log) {}
    uint32_t GetWindowId() override { return 0; }
    MainViewServices* GetMainView() override { return hasView ? &view : nullptr; }
    void StartPulse() override {}
    void PostClose() override { m_log.push_back("frame.close"); }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    void ShowModalText(const std::string& text) override { m_log.push_back("frame.modal " + text); }
    void BringToFront() override { m_log.push_back("frame.front"); }
    void ClearPlayerLeftClose() override { m_log.push_back("frame.clearleftclose"); }

    // Set to false to have GetMainView answer null, as when the frame has no view; the view object
    // itself stays alive.
    bool hasView = true;
    FakeView view;

private:
    CallLog& m_log;
};

// The application with its screens faked; the test sets up the visit.
class TestApp : public CKwzpApp {
public:
    TestApp() : frame(log) {
        Launch().userId = 1001;
        Launch().gameId = 77;
        Launch().chair = 2;
        Launch().table = 5;
        std::strcpy(Launch().title, "快乐麻将");
        Room().roomId = 300;
        // The same number as Launch().table above. Seat copies it into each record, so a test that
        // changes the table should do so before it seats users.
        Table().tableNo = 5;
    }
    GameFrameServices* GetMainFrame() override { return hasFrame ? &frame : nullptr; }
    void SetMatchId(int id) { m_matchId = id; }
    // A seated user at the chair.
    GameUserRecord& Seat(int chair, int userId, const char* name, int silver = 0) {
        // The result is dereferenced at once, so the chair must be one that SeatRecord has a
        // record for.
        GameUserRecord& r = *SeatRecord(chair);
        // Clears whatever an earlier user left in this chair. It has to come before the name is
        // copied, because strncpy below writes at most all but the last byte and relies on that
        // byte being zero already.
        r = GameUserRecord{};
        r.userId = userId;
        r.chair = chair;
        r.table = Table().tableNo;
        r.silver = silver;
        std::strncpy(r.name, name, sizeof r.name - 1);
        return r;
    }
    // This and the overrides below put a log line in place of the application's own handling; only
    // ApplyPlayerEntries goes on to run the real code.
    void OnSilverTooLow(const uint8_t*, size_t n) override {
        log.push_back("app.toolow " + Num(static_cast<int64_t>(n)));
    }
    void OnSilverTooHigh(const uint8_t*, size_t n) override {
        log.push_back("app.toohigh " + Num(static_cast<int64_t>(n)));
    }
    void ShowTextAndClose(const std::string& text) override { log.push_back("app.textclose " + text); }
    // Answers 1 whatever the record holds, as the three table handlers below do, so a caller's
    // path for another answer needs a different fake.
    int OnMatchEntered(const uint8_t*, size_t n) override {
        log.push_back("app.matchentered " + Num(static_cast<int64_t>(n)));
        return 1;
    }
    int OnEnterTableRecord(const uint8_t*, size_t n) override {
        log.push_back("app.tablerecord " + Num(static_cast<int64_t>(n)));
        return 1;
    }
    int OnEnterTablePlayers(const uint8_t*, size_t n) override {
        log.push_back("app.tableplayers " + Num(static_cast<int64_t>(n)));
        return 1;
    }
    int OnEnterTableState(const uint8_t*, size_t n) override {
        log.push_back("app.tablestate " + Num(static_cast<int64_t>(n)));
        return 1;
    }
    int ApplyPlayerEntries(const uint8_t* r, size_t n) override {
        // Logged before the real code runs, so the lines that the entries cause come after this
        // one.
        log.push_back("app.entries " + Num(static_cast<int64_t>(n)));
        return CKwzpApp::ApplyPlayerEntries(r, n);
    }

    // Declared before frame, whose screens all refer to it: members are destroyed in reverse
    // order, so the log outlives them.
    CallLog log;
    bool hasFrame = true;
    FakeFrame frame;
};

// One request as the connection was asked to send it.
struct SentRequest {
    uint32_t id = 0;
    // A copy of the bytes, since the caller's buffer may be gone by the time the test looks.
    std::vector<uint8_t> payload;
    int replyWanted = 0;
};

// A scripted answer: ok from the request path, the result code and the reply bytes.
struct Answer {
    // The request path and the server's verdict are separate: ok 0 makes ProcessRequest return 0,
    // while a refusal by the server is ok 1 with an error code in result.
    int ok = 1;
    uint32_t result = RC_SUCCESS;
    std::vector<uint8_t> reply;
};

// Stands in for the network at ProcessRequest. A test queues answers with Reply or Fail, makes the
// call it wants to check, then compares sent with the requests it expects.
class RecordingConnection : public CKwzpConnection {
public:
    explicit RecordingConnection(CGameApp* app) : CKwzpConnection(app) {}
    // The MachineId helper at the end writes the same 12 characters into expected records, so the
    // two have to change together.
    std::string GetMachineId() override { return "0a1b2c3d4e5f"; }
    int ProcessRequest(std::string& error, uint32_t id, const void* payload, uint32_t length, uint32_t& result,
                       ServerReply& reply, int replyWanted) override {
        SentRequest r;
        r.id = id;
        r.replyWanted = replyWanted;
        const auto* p = static_cast<const uint8_t*>(payload);
        if (p) r.payload.assign(p, p + length);
        // Recorded before any answer is chosen, so requests that are scripted to fail appear in
        // sent too.
        sent.push_back(r);
        prototest::Answer a;
        // Answers are used up in the order they were queued, without regard to the request's id. A
        // request that wants no reply takes one as well, so a script has to count those too. With
        // nothing queued, a request that wants a reply succeeds with an empty one.
        if (!answers.empty()) {
            a = answers.front();
            answers.pop_front();
        } else if (!replyWanted) {
            a.result = 0;
        }
        result = a.result;
        // Emptied before the failure return, so a caller that reuses its reply object doesn't find
        // the previous answer in it.
        reply.Reset();
        if (!a.ok) {
            error = "请求发送失败。";
            return 0;
        }
        reply = ServerReply::CopyOf(a.reply.data(), a.reply.size());
        // The text depends on the code: some codes, RC_SUCCESS among them, leave error as the
        // caller set it. The return value is 1 even for an error code, because the request itself
        // went through.
        GetResultText(error, result);
        return 1;
    }
    // Queues one answer for one request. Without a record the reply is empty, which suits tests
    // where only the code matters.
    void Reply(uint32_t result, const Record& reply = Record()) {
        answers.push_back(prototest::Answer{1, result, reply.b});
    }
    void Fail() { answers.push_back(prototest::Answer{0, RC_REQUEST_NOT_DONE, {}}); }
    // Sets the counters directly, because ProcessRequest here measures no times and would leave
    // them as they were.
    void SetReplyTimes(uint32_t sum, uint32_t count, uint32_t max) {
        m_replyTimeSum = sum;
        m_replyCount = count;
        m_replyTimeMax = max;
    }

    std::vector<SentRequest> sent;
    std::deque<prototest::Answer> answers;
};

// The machine id field as the recording connection fills it.
inline Record& MachineId(Record& b, size_t at) { return b.Text(at, "0a1b2c3d4e5f"); }

}  // namespace prototest
