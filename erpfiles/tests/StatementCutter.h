#pragma once
// Stops this process right after a chosen statement, as a station that dies (power
// cut, killed task) between two statements would stop: the test binary that links
// StatementCutter.cpp puts its own `SQLExecute` (every statement the engine runs on a
// server goes through it) and `sqlite3_step` (each step of a folder's writes) in
// front of the libraries' ones, counts them while armed, and ends the process with
// _Exit right after the chosen one, before anything else reaches the database.
// Unarmed it only passes the calls on.

namespace erptest {

// Ends the process (exit code 0) right after the n-th statement step from now on
// (serverOnly: counting only the statements run on a server); 0 disarms.
void dieAfterStatements(long n, bool serverOnly = false);
// Statement steps made since dieAfterStatements armed the count.
long statementsMade();

}  // namespace erptest
