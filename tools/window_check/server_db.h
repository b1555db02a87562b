// The window check's reads of the local server's SQLite database: one query runner and the user's
// rounds rows, so that every comparison reads the database the same way.
#pragma once
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "tools/window_check/play_scenarios.h"

struct sqlite3_stmt;

namespace wcheck {

// One result row of a query, read by column (0 the first).
class DbRow {
public:
    explicit DbRow(sqlite3_stmt* st) : m_st(st) {}
    int Int(int column) const;
    long long Int64(int column) const;
    std::string Bytes(int column) const;  // a text or blob as stored; "" for NULL

private:
    sqlite3_stmt* m_st;
};

// Runs `sql` on the database opened read-only (waiting up to 2 s while the server writes), with
// `ints` bound to its parameters in order, calling `row` for each result row. False (with the
// database and what failed in `error`, when given) when it cannot be opened or the query fails;
// no row is no failure.
bool QueryServerDb(const std::string& db, const char* sql, std::initializer_list<int> ints,
                   const std::function<void(const DbRow&)>& row, std::string* error);

// The first column of the query's first row, `noRow` when it gives none; -1 when the database
// cannot be read (for figures that are never below 0: counts).
int QueryServerCount(const std::string& db, const char* sql, std::initializer_list<int> ints, int noRow);

enum class RoundsOrder { OldestFirst, NewestFirst };

// The user's rows of the rounds table in `order`, at most `limit` (below 0: all) after skipping
// `offset`; false (with the reason) when the database cannot be read.
bool ReadRoundsRows(const std::string& db, int user, RoundsOrder order, int limit, int offset,
                    std::vector<SettledRow>* out, std::string* error);

}  // namespace wcheck
