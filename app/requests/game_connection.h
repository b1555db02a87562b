// The connection to the game server, in three layers: CGameConnection (the frame: proxy settings,
// cipher key, connect with the greeting, the synchronous request with its time-outs and reply-time
// statistics, the version check and the result texts), CMahjongConnection and CKwzpConnection
// (the rule for table actions, ids above 220000). The request builders of the later layers call
// ProcessRequest.
// Thread: everything on the UI thread; notifications go to the event thread (the relay thread).
// Replies are handed out as ServerReply, which owns their bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/core/connection_key.h"
#include "app/requests/game_requests.h"
#include "app/requests/server_reply.h"
#include "app/notifications/visit_data.h"
#include "net/qfx_proxy_socket.h"
#include "net/qfx_socket.h"

class CGameApp;
class RequestRecord;

// The greeting, sent raw with its NUL right after connecting.
constexpr const char* kGameGreeting = "Hello! Quorvandelix.";

constexpr int kConnectTimeoutSeconds = 10;
constexpr int kMaxPieceBytes = 4000;

// [PROXY] of the hall's ini file.
struct GameProxySettings {
    uint32_t need = 0;  // non-zero: connect through the proxy
    uint32_t port = 0;
    uint32_t sock = 0;  // PROXY_SOCKS4 .. PROXY_HTTP
    char host[32] = {};
    char user[32] = {};
    char pwd[32] = {};  // never logged
};

// Copies a reply into a fixed-size record: min(length, size) bytes, the rest zeroed. False (record
// zeroed) when fewer than needed bytes came, needed being the bytes of the fields the caller reads.
bool CopyReplyRecord(const uint8_t* reply, uint32_t length, void* record, size_t size, size_t needed);

class CGameConnection : public QfxSocket {
public:
    explicit CGameConnection(CGameApp* app = nullptr);
    ~CGameConnection() override;

    // Sets the connection key from its settings file and makes AES the default codec. False (and
    // the reason in the log) when there is no usable key; the connect then fails.
    virtual bool InitCipher();
    // Uses this key (the settings file is not read).
    void SetConnectionKey(const ConnectionKey& key);
    virtual void Disconnect();
    // Connects to host:port, directly or through the proxy, and sends the greeting. name is unused.
    // *proxyFailed is 1 when the proxy could not be reached or refused (or its port is outside
    // 1..65535). A game-server port outside 1..65535 is refused on both paths.
    virtual int ConnectServer(const char* name, const char* host, int port, int& proxyFailed);
    virtual std::string GetProxyHost() { return m_proxy.host; }
    virtual void SetEventThread(plat::ThreadId thread) { m_eventThread = thread; }
    virtual void LoadProxySettings(const std::string& iniFile);
    const GameProxySettings& GetProxySettings() const { return m_proxy; }

    // The synchronous request: sends id with length bytes of payload and, when replyWanted is 1,
    // waits for the reply. On TRUE: reply holds the reply's bytes, result the reply's code, error
    // its text when the code has one. FALSE: not connected (1031), time-out (1030), send failed
    // (10100), or the server's own text (60031: error holds it); reply is then empty.
    virtual int ProcessRequest(std::string& error, uint32_t id, const void* payload, uint32_t length, uint32_t& result,
                               ServerReply& reply, int replyWanted);
    // Seconds the request id may wait for its reply.
    virtual int GetRequestTimeout(uint32_t id);
    virtual void GetResultText(std::string& text, uint32_t code);
    virtual void GetRoomResultText(std::string& text, uint32_t code);
    virtual void GetGeneralResultText(std::string& text, uint32_t code);
    virtual CGameApp* GetGameApp() { return m_app; }
    void SetGameApp(CGameApp* app) { m_app = app; }

    // Request 201001: TRUE when the server's version is this program's. On a refusal the text says
    // why and serverMajor / serverMinor take the server's newer version.
    virtual int CheckVersion(std::string& error, int& serverMajor, int& serverMinor);

    // ---- requests of the game frame (game_requests.cpp) ----
    // Every builder reads the visit data through the application; without one it sends nothing
    // and fails. A request that was not sent never answers success.
    // 200110: the enter record (and the own brief in rooms of type bit 0x40); stores the reply.
    virtual int EnterGame(std::string& error);
    // 201220: the match enter record; hands the outcome to the application.
    virtual int EnterMatch(std::string& error);
    // 201120 (no reply): leaves the table for the given user and chair.
    virtual int LeaveTable(int userId, int chair);
    // 201125: TRUE only when the server refused and error holds the reason.
    virtual int LeaveGame(std::string& error, int userId, int chair);
    // 201130: 1 only when a round runs; a reply's word 0 replaces the room options word.
    virtual int QueryGameRunning();
    // 1 a round runs, 0 none, -1 no answer (the request failed or timed out).
    virtual int QueryGameRunningState();
    // 201140: the reply replaces the table snapshot.
    virtual int QueryTableSnapshot();
    virtual int StartGame(std::string& error);
    virtual int StartGameChecked(std::string& error);
    virtual int StartGameCheckedInRoom(std::string& error);
    virtual int ChangeTable(std::string& error);
    virtual int CallPlayer(int userId);
    // 201211 / 201210: the text cut to 61 bytes on a character boundary.
    virtual int SendChat(const std::string& text);
    virtual int SendChatLine(const std::string& text);
    virtual int AskExit(const std::string& reason);
    virtual int AnswerExit(int userId, int agree);
    virtual int AnswerLookOn(int userId, int allow);
    virtual int MatchRoundDone(std::string& error);
    virtual int MatchBeginDone();
    virtual int MatchSignUp();
    virtual int MatchGiveUp();
    virtual int RequestPlayerDetail(int userId);
    virtual int SendIdentityValue(int value);
    // 214102, the lottery draw: TRUE once sent.
    virtual int RequestLotteryDraw();
    // 201020: average and maximum reply time since the last report (each at most 60000 ms).
    virtual int ReportLatency();
    // 201162: a notification whose handling failed, with the dispatcher's last record.
    virtual int ReportNotifyFailure(uint32_t id, const uint8_t* data, uint32_t length);
    // The records of the enter requests from the own user record; FALSE when there is none.
    virtual int BuildTablePlayerBrief(GamePlayerBrief& brief);
    virtual int BuildEnterTableRecord(GameEnterTableRecord& record);
    virtual int BuildEnterMatchRecord(GameEnterMatchRecord& record);
    // Replies copied into the table record (1096 bytes) and the table snapshot (7500 bytes): at
    // most the target's size, the rest zeroed.
    virtual void StoreTableRecord(const uint8_t* reply, uint32_t length);
    virtual void StoreTablePlayers(const uint8_t* reply, uint32_t length);
    virtual void StoreTableSnapshot(const uint8_t* reply, uint32_t length);

    // ---- safe box (safe_box_requests.cpp) ----
    // 200040: words 1 and 2 of out are the safe box's amounts (word 1 its silver).
    virtual int OpenSafeBox(std::string& error, uint32_t out[8]);
    // 200043: word 1 of out is the challenge; result 60000: no protection password.
    virtual int QueryProtectPassword(std::string& error, uint32_t out[6], uint32_t& result);
    // 200041: silver from the safe box into the game, with the keypad's proof; result: the server's
    // result code (0 when nothing was sent).
    virtual int TakeSilver(std::string& error, int amount, uint32_t proof, uint32_t& result);
    int TakeSilver(std::string& error, int amount, uint32_t proof) {
        uint32_t result = 0;
        return TakeSilver(error, amount, proof, result);
    }
    // 200042: silver from the game into the safe box; amount lowered to what may go (60092).
    virtual int SaveSilver(std::string& error, int& amount, uint32_t& result);

    // ---- subsidy and award (subsidy_requests.cpp) ----
    // 214010: the 31-word configuration.
    virtual int GetDibaoConfig(std::string& error, int value, uint32_t out[kDibaoConfigWords]);
    // 214000 / 214001: kind 0 or 1; output = reply word 0 on success.
    virtual int TakeDibao(std::string& error, int value, int kind, int& output);
    virtual int TakeDibaoEx(std::string& error, int value, int kind, int& output);
    // 201303: amount 0 or more.
    virtual int TakeSilverAward(std::string& error, int amount);

    // The machine id field of the requests (at most 31 characters).
    virtual std::string GetMachineId();

    // Reply-time statistics since the last reset (ms).
    uint32_t ReplyTimeSum() const { return m_replyTimeSum; }
    uint32_t ReplyCount() const { return m_replyCount; }
    uint32_t ReplyTimeMax() const { return m_replyTimeMax; }
    void ResetReplyTimes() { m_replyTimeSum = m_replyCount = m_replyTimeMax = 0; }

protected:
    // The wait of a request in ms; tests shorten it.
    virtual uint32_t RequestTimeoutMs(uint32_t id) { return static_cast<uint32_t>(GetRequestTimeout(id)) * 1000u; }
    // The frame's request; the layers decide about ids above 220000 around it.
    int FrameProcessRequest(std::string& error, uint32_t id, const void* payload, uint32_t length, uint32_t& result,
                            ServerReply& reply, int replyWanted);
    // A table action that failed: a send that did not happen is never success.
    int FinishTableAction(int ok, bool log, uint32_t id, uint32_t& result, int replyWanted);
    // One request with its payload. reply takes the reply, result its code; the answer is
    // ProcessRequest's.
    int Send(std::string& error, uint32_t id, const void* payload, uint32_t payloadLength, int replyWanted,
             uint32_t& result, ServerReply& reply);
    // The same for a request whose reply is not read.
    int SendOnly(std::string& error, uint32_t id, const void* payload, uint32_t payloadLength, int replyWanted,
                 uint32_t& result);
    // A request whose reply is not waited for; its error text is not wanted either.
    int SendNotice(uint32_t id, const RequestRecord& record);
    // What became of a request whose reply record is copied.
    enum class RecordReply { NotSent, Refused, Copied };
    // A request that wants a reply: on RC_SUCCESS with at least needed reply bytes, the first size
    // bytes go into out (zeros for bytes the reply lacks); on any other code out is not touched.
    RecordReply SendForRecord(std::string& error, uint32_t id, const void* payload, uint32_t payloadLength,
                              uint32_t& result, void* out, size_t size, size_t needed);
    // 214000 / 214001 with their record: output = reply word 0 on success.
    int SendTakeDibao(std::string& error, uint32_t id, const void* payload, uint32_t size, int& output);
    // The head of most requests from the visit data (zeros without an application).
    GameRequestIdentity Identity();
    void BeginWaitCursor();
    void EndWaitCursor();

    CGameApp* m_app;
    GameProxySettings m_proxy;
    plat::ThreadId m_eventThread = 0;
    QfxSyncProxySocket m_proxySocket;
    uint32_t m_replyTimeSum = 0;
    uint32_t m_replyCount = 0;
    uint32_t m_replyTimeMax = 0;
    ConnectionKey m_key{};
    bool m_keySet = false;

private:
    // A safe box request: 1 when its reply record was copied; a refusal's text goes into error.
    int SafeBoxReply(std::string& error, uint32_t id, const RequestRecord& record, uint32_t& result, void* out,
                     size_t size, size_t needed);
};

class CMahjongConnection : public CGameConnection {
public:
    using CGameConnection::CGameConnection;
    // The mahjong layer reports the message type of a failed 229500 notification in word 6.
    int ReportNotifyFailure(uint32_t id, const uint8_t* data, uint32_t length) override;

    // ---- table actions (game_actions.cpp); the board builds the records ----
    // 229550 (no reply).
    virtual int AskLookOn();
    // 222080: result out (10100 when not sent); FALSE only when the send failed.
    virtual int ThrowCards(std::string& error, const ThrowCardsRecord& record, uint32_t& result);
    // 229000: on success the first 8 reply words; 229101 sets out word 1 to -1.
    virtual int CatchCard(std::string& error, const GameTableActionHead& record, uint32_t out[8]);
    // 229005, 229010, 229020 (no reply): BOOL of the send.
    virtual int RequestPass(std::string& error, const int32_t record[10]);
    virtual int RequestPeng(std::string& error, const int32_t record[16]);
    virtual int RequestChi(std::string& error, const int32_t record[16]);
    // 229015: on success the first 12 reply words.
    virtual int RequestGang(std::string& error, const int32_t record[16], uint32_t out[12]);
    virtual int RequestMakePeng(std::string& error, uint32_t& result, const int32_t record[16]);
    virtual int RequestMakeChi(std::string& error, const int32_t record[16], uint32_t& result);
    // A 64-byte table request of the caller's id; on success the first 8 reply words.
    virtual int SendTableRequest(std::string& error, uint32_t id, const int32_t record[16], uint32_t out[8],
                                 uint32_t& result);
    // 229060 (44 bytes): as CatchCard.
    virtual int RequestFlower(std::string& error, const int32_t record[11], uint32_t out[8]);
    // 229080 (48 bytes): the result code, 10100 when the send failed.
    virtual uint32_t RequestHu(std::string& error, const int32_t record[12]);
    // 229510: the header and the payload in one buffer; the result code, 10100 when not sent.
    uint32_t SendGameMsg(int type, uint32_t length, const void* payload, int replyWanted);
    // The same with a reply: the reply (empty, with result 10100, when the send failed).
    ServerReply SendGameMsgForReply(int type, uint32_t& result, const void* payload, uint32_t payloadLength);
    // Ids above 220000: a failure with a reply wanted is logged; a request without a reply whose
    // send did not happen fails with 10100 (1031 when not connected).
    int ProcessRequest(std::string& error, uint32_t id, const void* payload, uint32_t length, uint32_t& result,
                       ServerReply& reply, int replyWanted) override;
    int GetRequestTimeout(uint32_t id) override;

private:
    // 229000 and 229060: on success the first 8 reply words; 229101 sets out word 1 to -1.
    int SendForTile(std::string& error, uint32_t id, const void* record, uint32_t bytes, uint32_t out[8]);
};

class CKwzpConnection : public CMahjongConnection {
public:
    using CMahjongConnection::CMahjongConnection;
    // Schedules the allowance event for the board 5 s ahead, then enters.
    int EnterGame(std::string& error) override;
    // 222080 as the mahjong layer; the long form (616 bytes) for operation types 6 and 10.
    int ThrowCards(std::string& error, const ThrowCardsRecord& record, uint32_t& result) override;
    // 222080: the result code, 10100 when the send failed.
    virtual uint32_t ThrowCardsCode(std::string& error, const ThrowCardsRecord& record);
    // 229811 (no reply): 0 once sent, 1031 when not connected, 10100 when the send failed.
    virtual uint32_t RequestTiaowuThrow(std::string& error, const ThrowCardsRecord& record);
    // An 80-byte request of the caller's id: on success the first 12 reply words to out and reply
    // words 4-7 into record words 16-19.
    virtual int Query80(std::string& error, uint32_t id, int32_t record[20], uint32_t out[12], uint32_t& result);
    // A 64-byte request of the caller's id: on success the first 16 reply words.
    virtual int Query64(std::string& error, uint32_t id, const int32_t record[16], uint32_t out[16], uint32_t& result);
    // 229812 and 229816 (no reply): TRUE once sent.
    int TakeAllowance(int value);
    int SendRechargeNotice(int source);
    // The mahjong layer's rule without its log line.
    int ProcessRequest(std::string& error, uint32_t id, const void* payload, uint32_t length, uint32_t& result,
                       ServerReply& reply, int replyWanted) override;
};
