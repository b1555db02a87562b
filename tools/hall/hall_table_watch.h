// The stand-in hall's link to the local server: as the platform tells the real hall who sits and
// who looks on at its table, the hall asks the local server to tell it (the server's own watch
// records, read here with the hall's code), and is told as they come and go, with their accounts.
// The changes arrive on the owner window's message loop; all calls on that window's thread.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/msgloop.h"
#include "tools/hall/hall_records.h"

class QfxSocket;

namespace halltool {

struct TableMemberChange {
    enum Kind : uint32_t { Joined = 1, Left = 2, Figures = 3, Own = 4 } kind = Joined;
    HallUser user;  // the name, figures, table, chair (an onlooker's: the chair he watches), lookOn
};

// Reads a members record (the watch's reply or a change); false, leaving *out alone, for one that
// is cut short or names an unknown change.
bool ParseTableMembers(const uint8_t* data, size_t size, std::vector<TableMemberChange>* out);

// The table a match player's hall asks for: none; the server only names the account.
constexpr int32_t kWatchNoTable = -1;

class HallTableWatch {
public:
    explicit HallTableWatch(const std::array<uint8_t, 16>& serverKey);
    ~HallTableWatch();
    HallTableWatch(const HallTableWatch&) = delete;
    HallTableWatch& operator=(const HallTableWatch&) = delete;

    // Connects, gives the user's name (GBK; empty: none) and asks to follow the table: *now gets
    // the user's own account and whoever is at the table. False with the reason in *error.
    bool Start(const std::string& host, int port, plat::WindowId owner, int32_t userId, int32_t table,
               const std::string& name, std::vector<TableMemberChange>* now, std::string* error);
    // Takes the owner's WM_QFX_NETEVENT (and frees it): false when the message is not one;
    // *changes gets what it tells, *ended is set when the server's connection ended.
    bool Take(uint32_t msg, plat::WParam w, plat::LParam l, std::vector<TableMemberChange>* changes, bool* ended);
    void Close();

private:
    std::array<uint8_t, 16> m_key;  // outlives the socket, which keeps a pointer to it
    std::unique_ptr<QfxSocket> m_socket;
};

}  // namespace halltool
