/*
 * Answers a player's requests about the safe box, its protection password and the subsidy. A
 * request must first name the connection's own user; then come its size and values, the state of
 * the table, and last the change to the stored account. A take from a protected safe box needs two
 * requests: the query hands out a random challenge, remembered per user, and the take must bring
 * the proof computed from it and the password. After a change the requester gets the reply first,
 * and TellSeatSilver then passes the new silver to the table.
 */
#include "tools/server/server_safe_box.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/profile.h"
#include "platform/sysinfo.h"
#include "tools/server/server_key.h"
#include "tools/server/server_tables.h"

namespace srv {

namespace {

// Accepts 8 to 16 ASCII digits. ProtectProof relies on this: std::stoi can then not throw on a
// group, and four groups add up to 39996 at most.
bool ProtectDigits(const std::string& s) {
    if (s.size() < 8 || s.size() > 16) return false;
    for (char ch : s)
        if (ch < '0' || ch > '9') return false;
    return true;
}

}  // namespace

// Tells three cases apart, and *password is written only for Set. Callers must keep None and
// Unreadable separate: None lets a take through without proof, while Unreadable refuses it.
ProtectSetting ReadProtectPassword(const std::string& file, uint32_t userId, std::string* password) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return ProtectSetting::None;  // no file: nobody has one
    // The file has to be a regular one, owned by the user the server runs as and closed to group
    // and others. Mode 0600 passes; 0640 leaves 040 after the mask and is refused.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) return ProtectSetting::Unreadable;
    const std::string value = plat::ReadProfileString(kProtectSection, std::to_string(userId), "none", file);
    if (value == "none" || value.empty()) return ProtectSetting::None;
    // A malformed value counts as Unreadable and not as None, so a typing error in the file blocks
    // takes instead of lifting the protection.
    if (!ProtectDigits(value)) return ProtectSetting::Unreadable;
    *password = value;
    return ProtectSetting::Set;
}

// Adds the password's groups of four digits to the two parts of the challenge. With password
// 12345678 and challenge 123456789 that is 1234 + 5678 + 12345 + 6789 = 26046. A length that is no
// multiple of four ends in a shorter group, so 1234567890 gives 1234 + 5678 + 90. For a negative
// challenge both parts are negative or zero, as C++ division truncates toward zero.
bool ProtectProof(const std::string& password, int32_t challenge, int32_t* proof) {
    if (!ProtectDigits(password)) return false;
    int32_t sum = 0;
    for (size_t at = 0; at < password.size(); at += 4) sum += std::stoi(password.substr(at, 4));
    *proof = sum + challenge / 10000 + challenge % 10000;
    return true;
}

// Serves opening, the password query, taking and saving. An id that is none of the first three is
// handled as a save, so the caller must route only these requests here.
void GameServer::SafeBox(Event& e) {
    Conn& c = *e.conn;
    const Bytes& d = e.data;
    if (GetWord(d, safebox::USER) != c.userId) {
        Reply(c, e, RC_INVALID_PARAM);
        return;
    }
    Account a;
    if (!m_store.Get(c.userId, &a)) {
        Reply(c, e, RC_OBJECT_NOT_EXIST);
        return;
    }
    if (e.id == REQ_OPEN_SAFEBOX) {
        if (d.size() < safebox::QUERY_BYTES || c.lookOn) {
            Reply(c, e, RC_INVALID_PARAM);
            return;
        }
        Bytes out(safebox::OPEN_REPLY_WORDS * 4, 0);
        // The account keeps 64-bit amounts but the reply has 32-bit words, so larger ones are
        // capped: 3000000000 is sent as 2147483647. The stored account is not changed by this.
        PutWord(out, 4, uint32_t(std::min<int64_t>(a.safeBox, INT32_MAX)));
        PutWord(out, 8, uint32_t(std::min<int64_t>(a.silver, INT32_MAX)));
        Reply(c, e, RC_SUCCESS, out);
        return;
    }
    std::string home = m_options.home.empty() ? HomeFolder() : m_options.home;
    if (!home.empty() && home.back() != '/') home += '/';
    std::string password;
    // Read again for each request that gets this far, so an edited password file takes effect
    // without a restart.
    const ProtectSetting protect = ReadProtectPassword(home + kProtectFile, c.userId, &password);
    if (e.id == REQ_QUERY_PROTECT_PWD) {
        if (protect == ProtectSetting::None) {
            Reply(c, e, RC_PROTECT_NONE);  // no protection password: the take needs no proof
        } else if (protect == ProtectSetting::Unreadable) {
            Reply(c, e, RC_REQUEST_FAILED);
        } else {
            int32_t challenge = 0;
            if (!plat::RandomBytes(&challenge, sizeof challenge)) {
                Reply(c, e, RC_REQUEST_FAILED);
                return;
            }
            // One challenge is kept per user, so a second query replaces the first and only the
            // latest one can be answered.
            m_protectChallenges[c.userId] = challenge;
            Bytes out(6 * 4, 0);
            PutWord(out, 4, uint32_t(challenge));
            Reply(c, e, RC_SUCCESS, out);
        }
        return;
    }
    const bool take = e.id == REQ_TAKE_SILVER;
    const int32_t amount = GetInt(d, safebox::AMOUNT);
    const uint32_t direction = GetWord(d, safebox::DIRECTION);
    // The sign of the amount never carries the direction: it must be positive, and the direction
    // word has to agree with the request id.
    if (d.size() < safebox::TRANSFER_BYTES || amount <= 0 || c.lookOn ||
        direction != (take ? safebox::DIRECTION_TAKE : safebox::DIRECTION_SAVE)) {
        Reply(c, e, RC_INVALID_PARAM);
        return;
    }
    if (take && protect != ProtectSetting::None) {
        // A challenge answers one take; a wrong or missing proof takes nothing.
        const auto handed = m_protectChallenges.find(c.userId);
        int32_t expected = 0;
        // The order of the tests matters: the iterator is compared with end() before
        // handed->second is read, and expected holds a proof only once ProtectProof has returned
        // true.
        const bool ok = protect == ProtectSetting::Set && handed != m_protectChallenges.end() &&
                        ProtectProof(password, handed->second, &expected) && GetInt(d, safebox::PROOF) == expected;
        // Erased before the result is looked at, so a wrong proof uses the challenge up. So does a
        // right one whose take is then refused because of a running round, a ready player or too
        // little silver; the next try needs a new query.
        if (handed != m_protectChallenges.end()) m_protectChallenges.erase(handed);
        if (!ok) {
            Reply(c, e, RC_INVALID_PARAM);
            return;
        }
    }
    Table& t = *m_tables[size_t(c.table)];
    Seat& s = t.seats[c.chair];
    if (t.playing) {
        Reply(c, e, RC_PLAYING_NO_TRANSFER);
        return;
    }
    if (s.ready) {
        Reply(c, e, RC_READY_NO_TRANSFER);
        return;
    }
    Account after;
    // Every result but Done returns from the switch, so the code below may rely on after holding
    // the account as the transfer left it.
    switch (m_store.Transfer(c.userId, amount, take, &after)) {
    case TransferResult::Done:
        break;
    case TransferResult::NotEnough:
        Reply(c, e, RC_NOT_ENOUGH_SILVER);
        return;
    case TransferResult::NoAccount:
        Reply(c, e, RC_OBJECT_NOT_EXIST);
        return;
    default:
        Reply(c, e, RC_REQUEST_FAILED);
        return;
    }
    Reply(c, e, RC_SUCCESS);
    TellSeatSilver(t, c.chair, after.silver,
                   SeatSilverRecord(c.userId, c.chair, take ? seat_silver::KIND_TAKEN : seat_silver::KIND_SAVED, amount,
                                    after.silver));
}

// Updates the silver remembered for the seated user and sends the record to the table. The record
// goes out as given, so the caller must build it with the same silver it passes here.
void GameServer::TellSeatSilver(Table& t, int chair, int64_t silver, const Bytes& record, int exceptChair) {
    // Counted before the early return, so match tables and calls without a chair raise it too.
    ++t.figureChanges;
    // A match chair's figure is its match figure, which the account's silver does not move.
    if (t.match || chair < 0) return;
    if (t.seats[chair].user) t.seats[chair].user->silver = SilverWord(silver);
    NotifyTable(t, NTF_SEAT_SILVER, record, exceptChair);
}

// Words not set here stay zero. The amount carries no direction; the kind word says whether silver
// was taken, saved or received as a subsidy.
Bytes SeatSilverRecord(uint32_t userId, int chair, uint32_t kind, int64_t amount, int64_t silver,
                       uint32_t destination) {
    Bytes out(seat_silver::BYTES, 0);
    PutWord(out, seat_silver::USER, userId);
    PutWord(out, seat_silver::CHAIR, uint32_t(chair));
    PutWord(out, seat_silver::KIND, kind);
    PutWord(out, seat_silver::AMOUNT, uint32_t(amount));
    PutWord(out, seat_silver::SILVER, uint32_t(SilverWord(silver)));
    PutWord(out, seat_silver::DESTINATION, destination);
    return out;
}

Bytes SubsidyConfigRecord() {
    Bytes out(subsidy::CONFIG_REPLY_WORDS * 4, 0);
    PutWord(out, subsidy::CONFIG_STATUS, 0);
    PutWord(out, subsidy::CONFIG_STATE, subsidy::CONFIG_STATE_OPEN);
    PutWord(out, subsidy::CONFIG_DAILY, uint32_t(kSubsidyDaily));
    PutWord(out, subsidy::CONFIG_LIMIT, uint32_t(kSubsidyLimit));
    return out;
}

// Names the daily limit both as the number already taken and as the number allowed, which holds
// because Subsidy sends it only when the limit is reached. The added zero byte ends the text as a
// C string.
Bytes SubsidyDailyLimitText() {
    const std::string text = "今天的低保已领取" + std::to_string(kSubsidyDaily) + "次，每天限领" +
                             std::to_string(kSubsidyDaily) + "次，请明天再来！";
    Bytes out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

// Serves the award, the subsidy's configuration and the two forms of claiming it. Only a claim
// looks at the table, and only a running round blocks it; unlike a safe box transfer, a player who
// is ready may still claim.
void GameServer::Subsidy(Event& e) {
    Conn& c = *e.conn;
    const Bytes& d = e.data;
    if (e.id == REQ_TAKE_SILVER_AWARD) {
        // Awards come from the platform's campaigns, which a local server does not run.
        if (d.size() < subsidy::AWARD_BYTES || GetWord(d, subsidy::AWARD_USER) != c.userId ||
            GetInt(d, subsidy::AWARD_AMOUNT) < 0) {
            Reply(c, e, RC_INVALID_PARAM);
            return;
        }
        Reply(c, e, RC_FEATURE_UNSUPPORTED);
        return;
    }
    if (GetWord(d, identity::USER) != c.userId) {
        Reply(c, e, RC_INVALID_PARAM);
        return;
    }
    if (e.id == REQ_GET_DIBAO_CONFIG) {
        Reply(c, e, RC_SUCCESS, SubsidyConfigRecord());
        return;
    }
    const uint32_t kind = GetWord(d, subsidy::TAKE_KIND);
    // The two claim requests differ here only in the size they must have. The kind, 0 or 1, is
    // passed on as the destination word of the table's notice.
    const size_t need = e.id == REQ_TAKE_DIBAO ? subsidy::TAKE_BYTES : subsidy::TAKE_EX_BYTES;
    if (d.size() < need || kind > 1 || c.lookOn) {
        Reply(c, e, RC_INVALID_PARAM);
        return;
    }
    Table& t = *m_tables[size_t(c.table)];
    if (t.playing) {
        Reply(c, e, RC_PLAYING_NO_TRANSFER);
        return;
    }
    int64_t silver = 0;
    // The day, the limits and the amount go in together and one result comes back; silver is used
    // only after Paid.
    switch (m_subsidy.Claim(c.userId, LocalDay(), kSubsidyLimit, kSubsidyDaily, kSubsidyAmount, &silver)) {
    case SubsidyClaim::Paid:
        break;
    case SubsidyClaim::DailyLimit:
        // The client shows the server's text as it is.
        Reply(c, e, RC_SERVER_TEXT, SubsidyDailyLimitText());
        return;
    default:
        Reply(c, e, RC_REQUEST_FAILED);
        return;
    }
    Reply(c, e, RC_SUCCESS, Words({uint32_t(kSubsidyAmount)}));
    // Everyone at the table (the claimer's user list too) shows the silver the account now holds.
    TellSeatSilver(t, c.chair, silver,
                   SeatSilverRecord(c.userId, c.chair, seat_silver::KIND_SUBSIDY, kSubsidyAmount, silver, kind));
}

}  // namespace srv
