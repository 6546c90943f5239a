#pragma once
// Stops this process at a chosen write, as a station that dies (power cut, killed task)
// would stop: the test binary that links WriteCutter.cpp puts its own `pwrite` and
// `rename` in front of the C library's, counts every write and every rename made
// through them (a file put in place by a rename is a step a station may die after,
// like a write) and ends the process with _exit right after the chosen one, or right
// before it, before anything else reaches the files. A program that loads the ERP
// libraries at run time exports its `pwrite`, `pwrite64` and `rename` so that they call
// these. Only for test programs made for it; unarmed it only counts.

#include <string>

namespace erptest {

// Ends the process (exit code 0) right after the n-th write (or rename) from now on;
// 0 disarms.
void dieAfterWrites(long n);
// Ends the process (exit code 0) right before the n-th write (or rename) from now on,
// so that nothing of it is done; 0 disarms.
void dieBeforeWrites(long n);
// Counts only the writes into files below `folder` and the renames into it (the files
// of one ERP company, say), leaving the others (a store's database) alone; empty:
// every one.
void countOnlyBelow(const std::string& folder);
// Writes made through pwrite, and renames, since the process started (those counted).
long writesMade();

}  // namespace erptest
