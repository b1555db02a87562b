// The connection to the game server, in three layers: CGameConnection (the frame: proxy settings,
// cipher key, connect with the greeting, the synchronous request with its time-outs and reply-time
// statistics, the version check and the result texts), CMahjongConnection and CKwzpConnection
// (the rule for table actions, ids above 220000). The request builders of the later layers call
// ProcessRequest.
// Thread: everything on the UI thread; notifications go to the event thread (the relay thread).
// Reply buffers handed out are new[] arrays that the caller frees with FreeReply.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/connection_key.h"
#include "net/qfx_proxy_socket.h"
#include "net/qfx_socket.h"

class CGameApp;

// The greeting, sent raw with its NUL right after connecting.
constexpr const char* kGameGreeting = "Hello! Quorvandelix.";

constexpr int kConnectTimeoutSeconds = 10;
constexpr int kMaxPieceBytes = 4000;

// [PROXY] of the hall's ini file.
struct GameProxySettings {
    uint32_t need = 0;          // non-zero: connect through the proxy
    uint32_t port = 0;
    uint32_t sock = 0;          // PROXY_SOCKS4 .. PROXY_HTTP
    char host[32] = {};
    char user[32] = {};
    char pwd[32] = {};          // never logged
};

// Copies a reply into a fixed-size record: min(length, size) bytes, the rest zeroed. False (record
// zeroed) when fewer than needed bytes came, needed being the bytes of the fields the caller reads.
bool CopyReplyRecord(const uint8_t* reply, uint32_t length, void* record, size_t size, size_t needed);
void FreeReply(uint8_t*& reply);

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
    // *proxyFailed is 1 when the proxy could not be reached or refused.
    virtual int ConnectServer(const char* name, const char* host, int port, int& proxyFailed);
    virtual std::string GetProxyHost() { return m_proxy.host; }
    virtual void SetEventThread(plat::ThreadId thread) { m_eventThread = thread; }
    virtual void LoadProxySettings(const std::string& iniFile);
    const GameProxySettings& GetProxySettings() const { return m_proxy; }

    // The synchronous request: sends id with the payload and, when replyWanted is 1, waits for the
    // reply. On TRUE: length and reply are the reply's (reply freed by the caller), result the
    // reply's code, error its text when the code has one. FALSE: not connected (1031), time-out
    // (1030), send failed (10100), or the server's own text (60031: error holds it, no reply).
    virtual int ProcessRequest(std::string& error, uint32_t id, uint32_t& length, const void* payload,
                               uint32_t& result, uint8_t*& reply, int replyWanted);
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

    // Requests of the game frame that the application's start-up and exit send. The builders come
    // with the request set; until then they send nothing and answer failure with a text.
    virtual int EnterGame(std::string& error);
    virtual int EnterMatch(std::string& error);
    virtual int LeaveTable(int userId, int chair);

    // Reply-time statistics since the last reset (ms).
    uint32_t ReplyTimeSum() const { return m_replyTimeSum; }
    uint32_t ReplyCount() const { return m_replyCount; }
    uint32_t ReplyTimeMax() const { return m_replyTimeMax; }
    void ResetReplyTimes() { m_replyTimeSum = m_replyCount = m_replyTimeMax = 0; }

protected:
    // The wait of a request in ms; tests shorten it.
    virtual uint32_t RequestTimeoutMs(uint32_t id) { return static_cast<uint32_t>(GetRequestTimeout(id)) * 1000u; }
    // The frame's request; the layers decide about ids above 220000 around it.
    int FrameProcessRequest(std::string& error, uint32_t id, uint32_t& length, const void* payload,
                            uint32_t& result, uint8_t*& reply, int replyWanted);
    // A table action that failed: a send that did not happen is never success.
    int FinishTableAction(int ok, bool log, uint32_t id, uint32_t& result, int replyWanted);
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
};

class CMahjongConnection : public CGameConnection {
public:
    using CGameConnection::CGameConnection;
    // Ids above 220000: a failure with a reply wanted is logged; a request without a reply whose
    // send did not happen fails with 10100 (1031 when not connected).
    int ProcessRequest(std::string& error, uint32_t id, uint32_t& length, const void* payload, uint32_t& result,
                       uint8_t*& reply, int replyWanted) override;
    int GetRequestTimeout(uint32_t id) override;
};

class CKwzpConnection : public CMahjongConnection {
public:
    using CMahjongConnection::CMahjongConnection;
    // The mahjong layer's rule without its log line.
    int ProcessRequest(std::string& error, uint32_t id, uint32_t& length, const void* payload, uint32_t& result,
                       uint8_t*& reply, int replyWanted) override;
};
