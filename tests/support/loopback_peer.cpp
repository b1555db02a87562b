/*
 * Serves one client at a time on a loopback port. Run accepts, Serve checks the client's frames
 * and joins them into requests, and DecodeMessage peels off the cipher, compression and record
 * layers that EncodeRecord puts on for the way back. A frame that fails a check makes Serve
 * return, which closes the connection and leaves Run waiting for the next. Requests are stored
 * before the handler runs, so a test can answer from the handler or poll with the WaitFor methods.
 * Where both locks are needed, m_sendLock is taken before m_lock.
 */
#include "support/loopback_peer.h"

#include <openssl/evp.h>

#include <cstring>
#include <map>

namespace peer {

namespace {

// Low byte first whatever the host's order: 0x100 goes out as 00 01 00 00.
void Put(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t Get(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Padding is off, so the input must be whole 16-byte blocks or the final step fails. EVP reads 16
// bytes from the key, so callers keep an empty key away from here.
bool Aes(const Bytes& key, const Bytes& in, Bytes* out, bool encrypt) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx) return false;
    // EVP may write up to a block beyond the input's length, hence the spare 16 bytes; the resize
    // below trims to what was written.
    out->assign(in.size() + 16, 0);
    int n1 = 0, n2 = 0;
    bool ok = EVP_CipherInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key.data(), nullptr, encrypt ? 1 : 0) == 1 &&
              EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
              EVP_CipherUpdate(ctx, out->data(), &n1, in.data(), static_cast<int>(in.size())) == 1 &&
              EVP_CipherFinal_ex(ctx, out->data() + n1, &n2) == 1;
    EVP_CIPHER_CTX_free(ctx);
    out->resize(static_cast<size_t>(n1 + n2));
    return ok;
}

}  // namespace

uint32_t Crc32(const uint8_t* p, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        // The subtraction turns the low bit into a mask of all ones or zero, so the polynomial is
        // applied only when a one is shifted out.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

LoopbackPeer::LoopbackPeer(Bytes key, bool expectGreeting) : m_key(std::move(key)), m_expectGreeting(expectGreeting) {}

LoopbackPeer::~LoopbackPeer() { Stop(); }

bool LoopbackPeer::Start() {
    m_listener = plat::CreateTcpSocket();
    // Port 0 lets the system pick a free one; LocalAddress reads it back before the thread starts.
    plat::SocketAddress a{0x7F000001, 0};
    if (!plat::BindSocket(m_listener, a) || !plat::ListenSocket(m_listener, 8) || !plat::LocalAddress(m_listener, &a))
        return false;
    m_port = a.port;
    return m_thread.Start([this] { Run(); });
}

void LoopbackPeer::Stop() {
    // The flag comes first, since Run and ReadExact look at it between waits of 20 ms; the
    // listener is closed only after the join because Run still waits on it.
    m_stop = true;
    if (m_thread.IsStarted()) m_thread.Join();
    plat::CloseSocket(m_listener);
    m_listener = plat::kInvalidSocket;
}

void LoopbackPeer::SetHandler(Handler handler) {
    std::lock_guard<std::mutex> g(m_lock);
    m_handler = std::move(handler);
}

void LoopbackPeer::Run() {
    while (!m_stop) {
        if (!plat::WaitSocket(m_listener, true, 20)) continue;
        plat::SocketHandle c = plat::AcceptSocket(m_listener);
        if (c == plat::kInvalidSocket) continue;
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_conn = c;
        }
        // Counted once m_conn is set, so a test that waited for the connection finds a handle to
        // send on.
        ++m_connections;
        // Read without a lock, so the first words must be set before Start.
        if (!m_firstWords.empty()) SendBytes(m_firstWords);
        Serve(c);
        {
            // Waits out a send in progress, so the handle is not closed while SendBytes uses it.
            std::lock_guard<std::mutex> s(m_sendLock);
            std::lock_guard<std::mutex> g(m_lock);
            plat::CloseSocket(c);
            m_conn = plat::kInvalidSocket;
        }
        ++m_disconnects;
    }
}

bool LoopbackPeer::ReadExact(plat::SocketHandle c, uint8_t* out, size_t n) {
    size_t got = 0;
    while (got < n) {
        if (m_stop) return false;
        if (!plat::WaitSocket(c, true, 20)) continue;
        // A read may bring less than asked, so it goes on from got; zero (the client closed) and
        // errors both end the connection.
        int r = plat::ReceiveBytes(c, out + got, n - got);
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

void LoopbackPeer::Serve(plat::SocketHandle c) {
    if (m_expectGreeting) {
        uint8_t len[4];
        if (!ReadExact(c, len, 4)) return;
        uint32_t n = Get(len);
        if (n > 65536) return;
        Bytes g(n);
        if (n && !ReadExact(c, g.data(), n)) return;
        std::lock_guard<std::mutex> lk(m_lock);
        m_greetings.push_back(std::move(g));
    }
    std::map<uint32_t, Bytes> partial;  // message serial -> joined piece bytes
    std::map<uint32_t, uint32_t> nextIndex;
    for (;;) {
        uint8_t lenWord[4];
        if (!ReadExact(c, lenWord, 4)) return;
        uint32_t L = Get(lenWord);
        // The 56 bytes are thirteen header words and the piece's length word, leaving 1 to 4000
        // bytes for the piece.
        if (L < 57 || L > 4000 + 56) return;  // the client never sends anything else
        Bytes frame(4 + L);
        std::memcpy(frame.data(), lenWord, 4);
        if (!ReadExact(c, frame.data() + 4, L)) return;
        const uint8_t* h = frame.data() + 4;
        uint32_t w[13];
        for (int i = 0; i < 13; ++i) w[i] = Get(h + 4 * i);
        if (w[2] == 1) {
            Bytes copy = frame;
            // The sum was taken with its flag and value (w2 and w3, bytes 12 to 19) at zero, so
            // they are blanked in a copy first.
            std::memset(copy.data() + 12, 0, 8);
            if (Crc32(copy.data(), copy.size()) != w[3]) return;
        }
        uint32_t P = Get(frame.data() + 56);
        if (P != L - 56 || w[0] != 1) return;
        uint32_t serial = w[6];
        // Index 1 starts the serial's message afresh and later pieces must follow without a gap:
        // 1, 2, 4 ends the connection. Pieces of different serials may alternate.
        if (w[7] == 1) {
            partial[serial].clear();
            nextIndex[serial] = 1;
        }
        if (nextIndex[serial] != w[7]) return;
        nextIndex[serial] = w[7] + 1;
        Bytes& joined = partial[serial];
        joined.insert(joined.end(), frame.begin() + 60, frame.end());
        if (w[8] != 1) continue;
        Request req;
        req.messageSerial = serial;
        req.replyWanted = w[10];
        bool ok = DecodeMessage(joined, &req);
        partial.erase(serial);
        nextIndex.erase(serial);
        if (!ok) return;
        // Copied out and called with no lock held, so the handler may send, read Requests or
        // replace itself without a deadlock.
        Handler handler;
        {
            std::lock_guard<std::mutex> lk(m_lock);
            m_requests.push_back(req);
            handler = m_handler;
        }
        if (handler) handler(*this, req);
    }
}

bool LoopbackPeer::DecodeMessage(const Bytes& joined, Request* out) const {
    if (joined.size() < 20) return false;
    uint32_t flags = Get(joined.data()), source = Get(joined.data() + 4), payload = Get(joined.data() + 16);
    // The envelope is 20 bytes: flags, length before enciphering, two words not looked at, and the
    // length that follows, which must match exactly.
    if (payload != joined.size() - 20) return false;
    Bytes stage(joined.begin() + 20, joined.end());
    if (flags & 0x100) {
        Bytes plain;
        if (m_key.empty() || payload % 16 != 0 || !Aes(m_key, stage, &plain, false) || source > plain.size())
            return false;
        // Cuts the block padding: 64 deciphered bytes with a source length of 50 leave 50.
        plain.resize(source);
        stage = plain;
    } else if (flags != 0) {
        return false;
    }
    if (stage.size() < 20 || Get(stage.data()) != 0) return false;  // compression stays off here
    Bytes record(stage.begin() + 20, stage.end());
    if (record.size() < 28) return false;
    for (int i = 0; i < 6; ++i) out->header[i] = Get(record.data() + 4 * i);
    uint32_t n = Get(record.data() + 24);
    if (n > record.size() - 28) return false;
    out->data.assign(record.begin() + 28, record.begin() + 28 + n);
    return true;
}

Bytes LoopbackPeer::EncodeRecord(uint32_t id, const Bytes& data) const {
    Bytes record;
    Put(record, 0);
    Put(record, id);
    for (int i = 0; i < 4; ++i) Put(record, 0);
    Put(record, static_cast<uint32_t>(data.size()));
    record.insert(record.end(), data.begin(), data.end());

    Bytes stage;  // compression stage, off
    uint32_t n = static_cast<uint32_t>(record.size());
    for (uint32_t v : {0u, n, 0u, 0u, n}) Put(stage, v);
    stage.insert(stage.end(), record.begin(), record.end());

    Bytes out;
    uint32_t m = static_cast<uint32_t>(stage.size());
    if (m_key.empty()) {
        for (uint32_t v : {0u, m, 0u, 0u, m}) Put(out, v);
        out.insert(out.end(), stage.begin(), stage.end());
        return out;
    }
    Bytes padded = stage;
    // One to sixteen zero bytes are added, a whole block even when the size already fits: 48
    // becomes 64, and so does 50. The true size m travels in the envelope.
    padded.resize(m - m % 16 + 16, 0);
    Bytes enc;
    Aes(m_key, padded, &enc, true);
    for (uint32_t v : {0x100u, m, 0u, 0u, static_cast<uint32_t>(enc.size())}) Put(out, v);
    out.insert(out.end(), enc.begin(), enc.end());
    return out;
}

// Cuts 9000 bytes at 4000 into pieces of 4000, 4000 and 1000 with indices 1, 2, 3, the last one
// marked in w8. An empty message gives no frames; maxPiece must be above zero or the loop never
// advances.
std::vector<Bytes> LoopbackPeer::BuildFrames(uint32_t type, uint32_t messageSerial, const Bytes& encoded,
                                             size_t maxPiece, bool withCrc) {
    std::vector<Bytes> frames;
    size_t off = 0;
    uint32_t index = 0;
    while (off < encoded.size()) {
        size_t p = std::min(maxPiece, encoded.size() - off);
        Bytes f;
        Put(f, static_cast<uint32_t>(p + 56));
        uint32_t w[13] = {};
        w[0] = type;
        w[1] = ++m_pieceSerial;
        w[6] = messageSerial;
        w[7] = ++index;
        w[8] = off + p == encoded.size() ? 1 : 0;
        for (uint32_t v : w) Put(f, v);
        Put(f, static_cast<uint32_t>(p));
        f.insert(f.end(), encoded.begin() + off, encoded.begin() + off + p);
        if (withCrc) {
            // Must come before the flag and sum are written, as the sum covers them as zeros.
            uint32_t crc = Crc32(f.data(), f.size());
            for (int i = 0; i < 4; ++i) {
                f[12 + i] = i == 0 ? 1 : 0;
                f[16 + i] = static_cast<uint8_t>(crc >> (8 * i));
            }
        }
        frames.push_back(std::move(f));
        off += p;
    }
    return frames;
}

bool LoopbackPeer::SendBytes(const Bytes& bytes) {
    // Held for the whole buffer, so frames sent by the handler and by a test thread never mix
    // their bytes.
    std::lock_guard<std::mutex> s(m_sendLock);
    plat::SocketHandle c;
    {
        std::lock_guard<std::mutex> g(m_lock);
        c = m_conn;
    }
    if (c == plat::kInvalidSocket) return false;
    size_t sent = 0;
    while (sent < bytes.size()) {
        int r = plat::SendBytes(c, bytes.data() + sent, bytes.size() - sent);
        if (r <= 0) return false;
        sent += static_cast<size_t>(r);
    }
    return true;
}

bool LoopbackPeer::SendFrames(const std::vector<Bytes>& frames) {
    for (const Bytes& f : frames)
        if (!SendBytes(f)) return false;
    return true;
}

// The result code takes the header word where a request carries its id; the serial should be the
// request's own.
bool LoopbackPeer::SendReply(uint32_t messageSerial, uint32_t resultCode, const Bytes& data) {
    return SendFrames(BuildFrames(2, messageSerial, EncodeRecord(resultCode, data)));
}

bool LoopbackPeer::SendNotification(uint32_t id, const Bytes& data) {
    return SendFrames(BuildFrames(1, ++m_notifySerial, EncodeRecord(id, data)));
}

// Takes m_lock alone, so it can cut off a send that is blocked while holding m_sendLock.
void LoopbackPeer::CloseConnection() {
    // Shut only: the serving thread sees the end and closes the handle itself, so the number is never
    // reused under its feet.
    std::lock_guard<std::mutex> g(m_lock);
    if (m_conn != plat::kInvalidSocket) plat::ShutdownSocket(m_conn, 2);
}

std::vector<Bytes> LoopbackPeer::Greetings() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_greetings;
}

std::vector<Request> LoopbackPeer::Requests() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_requests;
}

// Counts requests since construction, not since the call. Nothing sets the event; it only paces
// the polling at 2 ms, and the last check catches a request that came during the final nap.
bool LoopbackPeer::WaitForRequests(size_t count, uint32_t ms) {
    plat::Deadline d(ms);
    plat::Event nap(true);
    while (!d.Passed()) {
        if (Requests().size() >= count) return true;
        nap.Wait(2);
    }
    return Requests().size() >= count;
}

bool LoopbackPeer::WaitForConnections(int count, uint32_t ms) {
    plat::Deadline d(ms);
    plat::Event nap(true);
    while (!d.Passed() && m_connections < count) nap.Wait(2);
    return m_connections >= count;
}

// The count rises after the handle is closed, and also when the peer itself ended the connection.
bool LoopbackPeer::WaitForDisconnects(int count, uint32_t ms) {
    plat::Deadline d(ms);
    plat::Event nap(true);
    while (!d.Passed() && m_disconnects < count) nap.Wait(2);
    return m_disconnects >= count;
}

}  // namespace peer
