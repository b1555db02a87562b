// The match records the screenshot programs feed a match visit: the enter-match reply and a
// ranking of ten players (the own user 1001 first).
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/core/kwzp_app.h"
#include "platform/bytes.h"

namespace shot {

inline void PutWord(std::vector<uint8_t>& r, size_t at, int32_t v) {
    plat::StoreLe32(r.data() + at, static_cast<uint32_t>(v));
}
inline void PutText(std::vector<uint8_t>& r, size_t at, const char* text) {
    std::memcpy(r.data() + at, text, std::strlen(text));
}

// The match visit: its name, page and a sign-up fee of 2000 silver.
inline void SetUpMatch(CKwzpApp* app, const char* name = "周末麻将公开赛") {
    std::snprintf(app->Match().name, sizeof app->Match().name, "%s", name);
    std::strcpy(app->Match().text, "http://match.example/page?id=7");
    const int32_t feeKind = 1, fee = 2000;
    std::memcpy(reinterpret_cast<uint8_t*>(&app->Match()) + 1232, &feeKind, 4);
    std::memcpy(reinterpret_cast<uint8_t*>(&app->Match()) + 1236, &fee, 4);
}

// The enter-match reply: the own record and the state block (state, seconds to the start).
inline void EnterMatch(CKwzpApp* app, int32_t state, int32_t seconds) {
    std::vector<uint8_t> reply(260 + 68, 0);
    PutWord(reply, 0, 1001);
    PutText(reply, 20, "东风不败");
    PutWord(reply, 96, 3);
    PutWord(reply, 100, 120);
    PutWord(reply, 260 + 8, state);
    PutWord(reply, 260 + 32, seconds);
    PutWord(reply, 260 + 36, 300);
    PutWord(reply, 260 + 44, 37);
    app->OnMatchEntered(reply.data(), reply.size());
}

// `second`: the second player's name.
inline void FillRanking(CKwzpApp* app, const char* second = "南山隐士") {
    const char* const names[] = {"东风不败", second,     "西门吹雪", "北方的狼", "中原一点红",
                                 "发财树",   "白板先生", "红中小姐", "九莲宝灯", "清一色"};
    std::vector<uint8_t> r(24 + 64 * 10, 0);
    PutWord(r, 4, 10);
    PutWord(r, 8, 4);
    PutWord(r, 12, 16);
    PutWord(r, 20, 1);
    for (int i = 0; i < 10; ++i) {
        const size_t e = 24 + 64 * static_cast<size_t>(i);
        PutWord(r, e, i == 0 ? 1001 : 2000 + i);
        PutWord(r, e + 4, 500 - 37 * i);
        PutWord(r, e + 12, i + 1);
        PutWord(r, e + 20, i >= 8 ? 1 : 0);
        std::snprintf(reinterpret_cast<char*>(r.data() + e + 32), 32, "%s", names[i]);
    }
    app->Notify().OnNotify(211170, r.data(), static_cast<uint32_t>(r.size()));
}

// The match result: third place with its prize.
// `exchange`: as the local server sends fifth of eight (段位分 only, no award: the exchange button).
inline void ShowMatchResult(CKwzpApp* app, bool exchange = false) {
    std::vector<uint8_t> r(224, 0);
    PutWord(r, 12, 1001);
    if (exchange) {
        PutWord(r, 20, 5);
        PutWord(r, 24, 20);
    } else {
        PutWord(r, 20, 3);
        PutWord(r, 24, 25);
        PutWord(r, 28, 5);
        PutWord(r, 32, 3000);
        PutWord(r, 36, 12);
        PutText(r, 44, "季军奖杯一座");
    }
    PutWord(r, 180, 4);
    PutWord(r, 184, 20);
    PutWord(r, 188, 500);
    app->Notify().OnNotify(211191, r.data(), static_cast<uint32_t>(r.size()));
}

// The user of the card below, fourth in the ranking.
constexpr int32_t kCardUser = 2003;

// A player's match record as the server sends it (the card docks beside the side panel): level 5,
// 80 of 200 level points, 47 won, 31 lost, 6 drawn; in this match 2 won, 1 lost and draws.
inline void ShowMatchCard(CKwzpApp* app, int32_t drawsHere, const char* name = "西门吹雪") {
    std::vector<uint8_t> c(160, 0);
    PutWord(c, 0, kCardUser);
    std::snprintf(reinterpret_cast<char*>(c.data() + 20), 32, "%s", name);
    PutWord(c, 68, 5);
    PutWord(c, 72, 80);
    PutWord(c, 76, 200);
    PutWord(c, 80, 47);
    PutWord(c, 84, 31);
    PutWord(c, 88, 6);
    PutWord(c, 116, 2);
    PutWord(c, 120, 1);
    PutWord(c, 124, drawsHere);
    app->Notify().OnNotify(211241, c.data(), static_cast<uint32_t>(c.size()));
}

}  // namespace shot
