/*
 * Stands in front of the libraries' SQLExecute and sqlite3_step for tests that end the process at
 * a chosen statement. Both wrappers run the real function first and count afterwards, so the
 * chosen statement has already taken effect when the process ends. Arming stores the limit last,
 * after the count and the filter are reset.
 */
#include "StatementCutter.h"

#include <dlfcn.h>
#include <sql.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<long> g_made{0};
std::atomic<long> g_dieAt{0};
std::atomic<bool> g_serverOnly{false};

template <typename Fn>
Fn next(const char* name) {
    auto found = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
    if (found == nullptr)
        std::abort();
    return found;
}

void counted(bool server) {
    const long dieAt = g_dieAt.load();
    if (dieAt == 0 || (!server && g_serverOnly.load()))
        return;
    // With dieAt 3, the third counted call makes g_made 3 and exits without destructors.
    if (++g_made >= dieAt)
        std::_Exit(0);
}

}  // namespace

namespace erptest {

void dieAfterStatements(long n, bool serverOnly) {
    g_made = 0;
    g_serverOnly = serverOnly;
    g_dieAt = n;
}

long statementsMade() {
    return g_made.load();
}

}  // namespace erptest

extern "C" SQLRETURN SQL_API SQLExecute(SQLHSTMT statement) {
    static const auto real = next<SQLRETURN(SQL_API*)(SQLHSTMT)>("SQLExecute");
    const SQLRETURN rc = real(statement);
    counted(true);
    return rc;
}

extern "C" int sqlite3_step(sqlite3_stmt* statement) {
    static const auto real = next<int (*)(sqlite3_stmt*)>("sqlite3_step");
    const int rc = real(statement);
    // A folder's writes: the steps of statements that change the file.
    if (!sqlite3_stmt_readonly(statement))
        counted(false);
    return rc;
}
